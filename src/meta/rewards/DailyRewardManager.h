// The once-a-day claim panel: the player picks a bomb in a drop-down, may type an amount, and
// presses Claim; the amount goes to that bomb's stock and the panel stays closed for the rest of
// the local date. Days count 1 to 7 and round again; the number is only shown.
//
// Kept in the preferences store, written only by a claim: "DailyReward_Day" (the day of the last
// claim) and "DailyReward_LastDate" (the local date of that claim at midnight, as date text).
#pragma once

#include "game/bombing/BombUIManager.h"
#include "platform/core.h"
#include "platform/ui.h"

namespace ct {

class DailyRewardManager : public Component {
public:
    static constexpr int totalDays = 7;
    static constexpr const char* PREF_DAY = "DailyReward_Day";
    static constexpr const char* PREF_DATE = "DailyReward_LastDate";

    Ref<BombUIManager> bombUIManager;
    Ref<Dropdown> bombDropdown;       // option index = catalogue index
    Ref<InputField> addAmountField;   // a signed whole number; anything else counts as 1
    Ref<Button> claimButton;          // its interactable state is the only guard against a second claim
    Ref<Text> infoText;

    // LoadProgress, SetupUI, then the claim button's listener.
    void Start() override;
    void LoadProgress();
    void SetupUI();
    void UpdateInfoText();
    void OnClaimClicked();
    void SaveProgress();

    static void Describe(Schema<DailyRewardManager>& s);

private:
    int currentDay = 1;
    bool claimedToday_ = false;  // LoadProgress found the last claim on today's date
};

}  // namespace ct
