#include <cmath>

#include "platform/ui.h"

namespace ct {

void Canvas::Describe(Schema<Canvas>& s) {
    s.Field("renderMode", &Canvas::renderMode);
    s.Field("sortingOrder", &Canvas::sortingOrder);
    s.Header("Scaler");
    s.Field("scaleWithScreenSize", &Canvas::scaleWithScreenSize);
    s.Field("referenceResolution", &Canvas::referenceResolution).Range(1, 16384);
    s.Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight);
    s.Field("constantScaleFactor", &Canvas::constantScaleFactor).Positive();
}

void Canvas::Awake() {
    if (!GetComponent<RectTransform>()) gameObject()->AddComponent<RectTransform>();
    world().GetService<EventSystem>();  // routes pointers and draws from now on
}

float Canvas::scaleFactor() const {
    if (!scaleWithScreenSize) return constantScaleFactor > 0 ? constantScaleFactor : 1.0f;
    Vec2 screen = world().GetService<EventSystem>().screenSize();
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1.0f;
    // Blend width and height matching in log space, so that halving one and doubling the other
    // cancels out whatever the blend.
    float logW = std::log2(screen.x / referenceResolution.x);
    float logH = std::log2(screen.y / referenceResolution.y);
    float m = Mathf::Clamp01(matchWidthOrHeight);
    return std::exp2(logW + (logH - logW) * m);
}

Vec2 Canvas::size() const {
    Vec2 screen = world().GetService<EventSystem>().screenSize();
    return screen / scaleFactor();
}

CT_COMPONENT(Canvas)

}  // namespace ct
