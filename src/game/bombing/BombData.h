// One entry of the bomb catalogue: what the player sees in the popup and what a drop releases.
#pragma once

#include <memory>
#include <string>

#include "platform/core.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace ct {

// A plain record authored inside BombUIManager.bombs. The reward calendars find an entry by
// `bombName` and write `stock` directly, so the field layout is part of the contract.
struct BombData {
    std::string bombName;
    std::shared_ptr<Texture2D> icon;
    int stock = 5;                 // may be authored as anything, negative included
    Template linkedPlane;          // bomber plane carrying an AirplaneBomber
    Template bombPrefab;           // the munition itself
    int rewardAmount = 5;          // added by one watched rewarded advertisement
    bool usePlane = true;          // plane delivery when linkedPlane is set too
    Ref<Button> button;            // the entry's button in the popup (optional)
    Ref<Image> iconImage;          // shows `icon` on that button (optional)
    Ref<Text> countText;           // shows `stock` (optional)
    Ref<Button> watchAdsButton;    // offered while the stock is below 1 (optional)

    static void Describe(Schema<BombData>& s);
};

}  // namespace ct
