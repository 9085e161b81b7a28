#include "JoystickPad.h"

namespace ct {

void JoystickPad::Describe(Schema<JoystickPad>& s) {
    s.Field("background", &JoystickPad::background);
    s.Field("thumb", &JoystickPad::thumb);
    s.Field("cameraTransform", &JoystickPad::cameraTransform);
    s.Private("inputVector", &JoystickPad::inputVector);
}

void JoystickPad::OnDrag(PointerEventData& e) {
    RectTransform* pad = background.get();
    Vec2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(pad, e.position, e.pressEventCamera, local)) return;
    Rect r = pad->rect();
    Vec2 size = r.size();
    if (size.x == 0 || size.y == 0) return;  // a pad without size cannot deflect
    // Measured from the pad's centre, not its pivot: the knob is anchored at the centre, so that is
    // where the neutral position is, whatever pivot the layout gives the pad.
    Vec2 c = r.center();
    Vec2 v{(local.x - c.x) / size.x * 2, (local.y - c.y) / size.y * 2};
    if (v.Magnitude() > 1) v = v.Normalized();
    inputVector = v;
    if (RectTransform* knob = thumb.get()) knob->anchoredPosition = {v.x * size.x * 0.5f, v.y * size.y * 0.5f};
}

void JoystickPad::OnPointerUp(PointerEventData&) {
    inputVector = {};
    if (RectTransform* knob = thumb.get()) knob->anchoredPosition = {};
}

}  // namespace ct
