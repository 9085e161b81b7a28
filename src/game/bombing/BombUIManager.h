// The bomb catalogue of the game scene: the active bomb on the main button, the popup in which
// the player picks another one (confirmed with OK), and the stock that drops spend and watched
// advertisements refill. Stock lives only as long as the scene: nothing here is saved.
#pragma once

#include <vector>

#include "game/bombing/BombData.h"
#include "platform/core.h"
#include "platform/ui.h"

namespace ct {

class BombUIManager : public Component {
public:
    Ref<Button> mainSelectButton;   // opens the popup; required
    Ref<Image> mainIcon;            // the active bomb's icon; required
    Ref<Text> mainCountText;        // the active bomb's stock; required
    Ref<GameObject> popupPanel;     // entry buttons and OK; required
    Ref<Button> okButton;           // confirms the pending choice (optional)
    std::vector<BombData> bombs;    // display order; the index names a bomb type everywhere

    // Entry buttons install OnBombClicked(i), watch-ads buttons OnWatchAdsClicked(i), OK installs
    // OnOkClicked, the main button opens the popup; all on the first frame.
    void Start() override;

    // Marks entry `index` as chosen; nothing visible changes until OK.
    void OnBombClicked(int index);
    // Activates the pending choice, if any, and closes the popup either way.
    void OnOkClicked();
    void ApplySelection(int index);
    // Takes one unit from the active bomb; refused (logged) at 0 or less. The position is not used.
    void UseBomb(Vec3 markerPosition);
    // Adds the entry's rewardAmount; an index outside the catalogue is ignored.
    void GiveRewardForBomb(int index);
    void OnWatchAdsClicked(int index);
    // The active entry, or null while none is active. Valid until `bombs` is resized.
    BombData* GetSelectedBomb();
    void ShowPopup();

    static void Describe(Schema<BombUIManager>& s);

private:
    void ShowStock(const Ref<Text>& label, int stock);

    int selectedIndex = -1;
    int pendingIndex = -1;
};

}  // namespace ct
