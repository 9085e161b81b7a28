// The pad mechanics shared by the camera joysticks: a finger on the pad becomes a deflection of
// length at most 1, and the knob follows the finger inside the ellipse inscribed in the pad.
#pragma once

#include "platform/core.h"
#include "platform/ui.h"

namespace ct {

class JoystickPad : public Component, public IPointerDownHandler, public IDragHandler, public IPointerUpHandler {
public:
    Ref<RectTransform> background;  // the pad; its width and height are full deflection
    Ref<RectTransform> thumb;       // the knob, anchored at the pad's centre
    Ref<Transform> cameraTransform;
    Vec2 inputVector{};             // x right, y up on the pad; length at most 1

    static void Describe(Schema<JoystickPad>& s);

    void OnPointerDown(PointerEventData& e) override { OnDrag(e); }
    void OnDrag(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
};

}  // namespace ct
