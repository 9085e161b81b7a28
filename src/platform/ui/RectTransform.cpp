// Rectangles of the interface, laid out from the canvas down.
#include "platform/ui.h"

namespace ct {

void Rect::Describe(Schema<Rect>& s) {
    s.Field("x", &Rect::x);
    s.Field("y", &Rect::y);
    s.Field("width", &Rect::width);
    s.Field("height", &Rect::height);
}

void RectTransform::Describe(Schema<RectTransform>& s) {
    s.Field("anchorMin", &RectTransform::anchorMin);
    s.Field("anchorMax", &RectTransform::anchorMax);
    s.Field("pivot", &RectTransform::pivot);
    s.Field("anchoredPosition", &RectTransform::anchoredPosition);
    s.Field("sizeDelta", &RectTransform::sizeDelta);
}

namespace {

// Where an element sits in canvas units: its pivot point, its size in its own units and the
// scale from its units to canvas units.
struct Placement {
    Vec2 pivotPoint{};
    Vec2 size{};
    // Product of the local scales of this element and its enclosing rectangles; the root canvas
    // contributes 1.
    Vec2 scale{1, 1};
    Vec2 pivot{0.5f, 0.5f};
    Rect canvasRect() const {
        Vec2 s{size.x * scale.x, size.y * scale.y};
        return {pivotPoint.x - pivot.x * s.x, pivotPoint.y - pivot.y * s.y, s.x, s.y};
    }
};

// Only the outermost canvas counts as root. A canvas nested under another is laid out from its
// anchors like an ordinary rectangle.
bool IsRootCanvas(const GameObject* go) {
    Canvas* c = go->GetComponent<Canvas>();
    if (!c) return false;
    for (Transform* t = go->transform.parent(); t; t = t->parent())
        if (t->gameObject()->GetComponent<Canvas>()) return false;
    return true;
}

// Declared ahead because it and ParentPlacement call each other, climbing one rectangle at a time
// until a root canvas or the top of the hierarchy ends the recursion. Nothing is cached, so each
// query walks the whole chain again.
Placement PlacementOf(const RectTransform* rt);

// The placement of the nearest ancestor with a rectangle, or the whole canvas (screen) when none.
Placement ParentPlacement(const RectTransform* rt) {
    for (Transform* t = rt->gameObject()->transform.parent(); t; t = t->parent())
        if (auto* p = t->gameObject()->GetComponent<RectTransform>()) return PlacementOf(p);
    // No rectangle above: the screen in canvas units of the nearest canvas (or pixels).
    Placement screen;
    Vec2 sz = rt->world().GetService<EventSystem>().screenSize();
    float f = 1;
    if (Canvas* c = rt->canvas()) f = c->scaleFactor();
    // A 1920x1080 screen at scale factor 2 becomes 960x540 units with its pivot point at (480,
    // 270), so its lower left corner is the origin.
    screen.size = sz / f;
    screen.pivotPoint = screen.size * 0.5f;
    return screen;
}

// Example: in an 800x600 root canvas with a central pivot, an element has both anchors and pivot
// at (1, 1), anchoredPosition (-10, -10) and sizeDelta (100, 50). The anchors meet at (400, 300)
// from the parent's pivot, local is (390, 290), and the pivot point lands at (400 + 390, 300 +
// 290) = (790, 590).
Placement PlacementOf(const RectTransform* rt) {
    const GameObject* go = rt->gameObject();
    // The root canvas takes its size from the Canvas and ignores its own anchors, sizeDelta and
    // local scale.
    if (IsRootCanvas(go)) {
        Placement p;
        p.size = go->GetComponent<Canvas>()->size();
        p.pivot = rt->pivot;
        p.pivotPoint = {p.size.x * rt->pivot.x, p.size.y * rt->pivot.y};
        return p;
    }
    Placement parent = ParentPlacement(rt);
    // The parent's rectangle measured from its own pivot, the frame in which the anchors are
    // resolved.
    Rect pr{-parent.pivot.x * parent.size.x, -parent.pivot.y * parent.size.y, parent.size.x, parent.size.y};
    Vec2 aMin{pr.x + pr.width * rt->anchorMin.x, pr.y + pr.height * rt->anchorMin.y};
    Vec2 aMax{pr.x + pr.width * rt->anchorMax.x, pr.y + pr.height * rt->anchorMax.y};
    Placement p;
    p.pivot = rt->pivot;
    // With anchors together the size is sizeDelta itself; with anchors apart sizeDelta is added to
    // the span, so an 800 wide span and -20 give 780.
    p.size = (aMax - aMin) + rt->sizeDelta;
    Vec2 anchorRef{aMin.x + (aMax.x - aMin.x) * rt->pivot.x, aMin.y + (aMax.y - aMin.y) * rt->pivot.y};
    Vec2 local = anchorRef + rt->anchoredPosition;  // in the parent's units, from its pivot
    p.pivotPoint = parent.pivotPoint + Vec2{local.x * parent.scale.x, local.y * parent.scale.y};
    // The element's own scale changes its extent around the pivot but not the pivot's position,
    // which used the parent's scale above.
    Vec3 ls = go->transform.localScale();
    p.scale = {parent.scale.x * ls.x, parent.scale.y * ls.y};
    return p;
}

}  // namespace

// In the element's own units with the pivot at the origin, so neither position nor scale shows
// here.
Rect RectTransform::rect() const {
    Placement p = PlacementOf(this);
    return {-pivot.x * p.size.x, -pivot.y * p.size.y, p.size.x, p.size.y};
}

Rect RectTransform::canvasRect() const { return PlacementOf(this).canvasRect(); }

float RectTransform::screenScale() const {
    Canvas* c = canvas();
    return c ? c->scaleFactor() : 1.0f;
}

Rect RectTransform::screenRect() const {
    Rect r = canvasRect();
    float f = screenScale();
    return {r.x * f, r.y * f, r.width * f, r.height * f};
}

// The lower left corner relative to the anchors' lower left. With anchoredPosition (10, 0),
// sizeDelta (100, 50) and a central pivot it is (-40, -25), and offsetMax is (60, 25).
Vec2 RectTransform::offsetMin() const {
    Vec2 size = sizeDelta;
    return anchoredPosition - Vec2{size.x * pivot.x, size.y * pivot.y};
}

Vec2 RectTransform::offsetMax() const {
    Vec2 size = sizeDelta;
    return anchoredPosition + Vec2{size.x * (1 - pivot.x), size.y * (1 - pivot.y)};
}

// Inverse of offsetMin and offsetMax. sizeDelta must be set first because the position is derived
// from it.
void RectTransform::SetOffsets(Vec2 oMin, Vec2 oMax) {
    sizeDelta = oMax - oMin;
    anchoredPosition = oMin + Vec2{sizeDelta.x * pivot.x, sizeDelta.y * pivot.y};
}

// Solves the size formula of PlacementOf for sizeDelta: a width of 500 between anchors 0.25 and
// 0.75 of an 800 wide parent needs 500 - 400 = 100. Axis 0 is the width, any other value the
// height.
void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
    Placement parent = ParentPlacement(this);
    float parentSize = axis == 0 ? parent.size.x : parent.size.y;
    float anchorSpan = axis == 0 ? anchorMax.x - anchorMin.x : anchorMax.y - anchorMin.y;
    (axis == 0 ? sizeDelta.x : sizeDelta.y) = size - parentSize * anchorSpan;
}

Canvas* RectTransform::canvas() const {
    Canvas* found = nullptr;
    for (const Transform* t = &gameObject()->transform; t; t = t->parent())
        if (Canvas* c = t->gameObject()->GetComponent<Canvas>()) found = c;  // the root canvas scales
    return found;
}

RectTransform* RectTransform::parentRect() const {
    for (Transform* t = gameObject()->transform.parent(); t; t = t->parent())
        if (auto* p = t->gameObject()->GetComponent<RectTransform>()) return p;
    return nullptr;
}

namespace RectTransformUtility {

// Undoes the layout: pixels to canvas units, then relative to the pivot, then divided by the
// accumulated scale. The result is in the same frame as rect(). On false localPoint is left
// untouched, and the camera is not used.
bool ScreenPointToLocalPointInRectangle(const RectTransform* rect, Vec2 screenPoint, const Camera*, Vec2& localPoint) {
    if (!rect) return false;
    Placement p = PlacementOf(rect);
    // An element scaled to nothing has no inverse mapping, and the division below would blow up.
    if (std::fabs(p.scale.x) < 1e-9f || std::fabs(p.scale.y) < 1e-9f) return false;
    float f = rect->screenScale();
    if (f <= 0) return false;
    Vec2 canvasPoint = screenPoint / f;
    Vec2 d = canvasPoint - p.pivotPoint;
    localPoint = {d.x / p.scale.x, d.y / p.scale.y};
    return true;
}

bool RectangleContainsScreenPoint(const RectTransform* rect, Vec2 screenPoint, const Camera*) {
    return rect && rect->screenRect().Contains(screenPoint);
}

}  // namespace RectTransformUtility

CT_COMPONENT(RectTransform)

}  // namespace ct
