// A hover sound of its own, not restarted while it still plays.
#pragma once

#include "platform/audio.h"
#include "platform/ui.h"

namespace ct {

class TouchHoverSound : public Component, public IPointerEnterHandler {
public:
    Ref<AudioSource> audioSource;

    void OnPointerEnter(PointerEventData& e) override;
    static void Describe(Schema<TouchHoverSound>& s);
};

}  // namespace ct
