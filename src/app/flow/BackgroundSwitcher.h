// Shows one of its pictures in the background image, by index (bound to buttons).
#pragma once

#include <memory>
#include <vector>

#include "platform/render.h"
#include "platform/ui.h"

namespace ct {

class BackgroundSwitcher : public Component {
public:
    Ref<Image> backgroundImage;
    std::vector<std::shared_ptr<Texture2D>> backgroundSprites;

    // Out of range: the warning "Index background tidak valid!" and no change.
    void ChangeBackground(int index);
    static void Describe(Schema<BackgroundSwitcher>& s);
};

}  // namespace ct
