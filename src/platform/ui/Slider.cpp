/*
 * Maps a number in a range to the anchors of a fill and a handle, and pointer positions back to
 * that number. Pointer events go through SetFromPointer to SetValue, which clamps, refreshes the
 * visuals and notifies listeners. LateUpdate recomputes the anchors from value(), so changes to
 * the range or the direction made elsewhere show up too.
 */
#include <cmath>

#include "platform/ui.h"

namespace ct {

void Slider::Describe(Schema<Slider>& s) {
    s.Inherit<Selectable>();
    s.Field("minValue", &Slider::minValue);
    s.Field("maxValue", &Slider::maxValue);
    s.Field("wholeNumbers", &Slider::wholeNumbers);
    s.Field("value", &Slider::value_);
    s.Field("direction", &Slider::direction);
    s.Field("fillRect", &Slider::fillRect);
    s.Field("handleRect", &Slider::handleRect);
    s.Field("onValueChanged", &Slider::onValueChanged);
    s.Operation("SetValue", &Slider::SetValue);
    s.Operation("SetValueWithoutNotify", &Slider::SetValueWithoutNotify);
}

float Slider::Clamp(float v) const {
    // The limits may be given in either order.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = Mathf::Clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    return v;
}

// Clamped again on reading, because value_ can be loaded from the schema or the range can change
// after it was set.
float Slider::value() const { return Clamp(value_); }

// Listeners run only when the clamped value changes: with a range of 0 to 10 and a value of 10,
// setting 15 stays silent. The visuals are updated first, so listeners see them current.
void Slider::SetValue(float v) {
    float before = value();
    value_ = Clamp(v);
    LateUpdate();
    if (value_ != before) onValueChanged.Invoke(world(), value_);
}

void Slider::SetValueWithoutNotify(float v) {
    value_ = Clamp(v);
    LateUpdate();
}

float Slider::normalizedValue() const {
    // An empty range has no meaningful fraction, so it counts as 0.
    if (maxValue == minValue) return 0;
    return Mathf::InverseLerp(minValue, maxValue, value());
}

void Slider::SetNormalizedValue(float t) { SetValue(Mathf::LerpUnclamped(minValue, maxValue, Mathf::Clamp01(t))); }

Image* Slider::fillImage() const {
    return fillRect ? fillRect->GetComponent<Image>() : nullptr;
}

void Slider::Start() { LateUpdate(); }

void Slider::LateUpdate() {
    Selectable::LateUpdate();
    float t = normalizedValue();
    bool vertical = direction == SliderDirection::BottomToTop || direction == SliderDirection::TopToBottom;
    bool reversed = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
    if (RectTransform* f = fillRect.get()) {
        Vec2 mn{0, 0}, mx{1, 1};
        float& lo = vertical ? mn.y : mn.x;
        float& hi = vertical ? mx.y : mx.x;
        // The fill grows from the start edge. At t = 0.25 it spans 0 to 0.25 normally and 0.75 to
        // 1 when reversed.
        if (reversed) lo = 1 - t; else hi = t;
        f->anchorMin = mn;
        f->anchorMax = mx;
    }
    if (RectTransform* h = handleRect.get()) {
        Vec2 mn{0, 0}, mx{1, 1};
        float pos = reversed ? 1 - t : t;
        // Both anchors take the same value along the slide axis, pinning the handle to a point
        // while it still stretches across the track.
        if (vertical) mn.y = mx.y = pos; else mn.x = mx.x = pos;
        h->anchorMin = mn;
        h->anchorMax = mx;
    }
}

void Slider::SetFromPointer(const PointerEventData& e) {
    if (!IsInteractable()) return;
    // The track is the area the fill or the handle moves in: their parent, else the slider.
    RectTransform* track = nullptr;
    if (handleRect) track = handleRect->parentRect();
    if (!track && fillRect) track = fillRect->parentRect();
    if (!track) track = GetComponent<RectTransform>();
    if (!track) return;
    Vec2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(track, e.position, e.pressEventCamera, local)) return;
    Rect r = track->rect();
    bool vertical = direction == SliderDirection::BottomToTop || direction == SliderDirection::TopToBottom;
    bool reversed = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
    float t = vertical ? (r.height > 0 ? (local.y - r.y) / r.height : 0) : (r.width > 0 ? (local.x - r.x) / r.width : 0);
    t = Mathf::Clamp01(t);
    // Mirrors the reversal in LateUpdate: right to left, a press a quarter from the left gives
    // 0.75, and the handle is then placed at 1 - 0.75 = 0.25, under the pointer.
    if (reversed) t = 1 - t;
    SetNormalizedValue(t);
}

void Slider::OnPointerDown(PointerEventData& e) {
    Selectable::OnPointerDown(e);
    SetFromPointer(e);
}

void Slider::OnDrag(PointerEventData& e) { SetFromPointer(e); }

CT_COMPONENT(Slider)

}  // namespace ct
