/*
 * Puts the picture with the given index into the background image, if the index is in range.
 */
#include "app/flow/BackgroundSwitcher.h"

namespace ct {

void BackgroundSwitcher::Describe(Schema<BackgroundSwitcher>& s) {
    s.Field("backgroundImage", &BackgroundSwitcher::backgroundImage);
    s.Field("backgroundSprites", &BackgroundSwitcher::backgroundSprites);
    s.Operation("ChangeBackground", &BackgroundSwitcher::ChangeBackground);
}

void BackgroundSwitcher::ChangeBackground(int index) {
    // The size is cast to int to keep the comparison signed. With three pictures 0 to 2 pass and 3
    // is refused; an empty list refuses any index.
    if (index < 0 || index >= static_cast<int>(backgroundSprites.size())) {
        log().Warning("Index background tidak valid!");
        return;
    }
    if (backgroundImage) backgroundImage->sprite = backgroundSprites[static_cast<size_t>(index)];
}

CT_COMPONENT(BackgroundSwitcher)

}  // namespace ct
