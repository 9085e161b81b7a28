// Routing of touches (the mouse is touch 0) to the interface's elements.
#include <algorithm>

#include "FontLibrary.h"
#include "UIDrawer.h"
#include "platform/input.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace ct {

// State that outlives a frame, with the maps keyed by finger id.
struct EventSystem::DrawState {
    ui::FontLibrary fonts;
    std::unique_ptr<ui::UIDrawer> drawer;
    // The objects each pointer is over (the hit and its parents), for enter and exit.
    std::map<int, std::vector<Ref<GameObject>>> enterChains;
    // What a touch landed on when it began. Swallowed marks a touch that was used up closing an
    // option list, so its later phases send no drag, up or click.
    struct Press {
        Ref<GameObject> press, drag;
        bool swallowed = false;
    };
    std::map<int, Press> presses;
};

std::unique_ptr<EventSystem> EventSystem::CreateService(World& w) { return std::make_unique<EventSystem>(w); }

// The overlay pass captures this object, so drawing is driven by the render service and not by
// BeginFrame.
EventSystem::EventSystem(World& w) : world_(w), draw_(std::make_unique<DrawState>()) {
    w.GetService<Input>();
    w.GetService<RenderService>().AddOverlayPass([this](int width, int height) { Draw(width, height); });
    overlayRegistered_ = true;
}

// Defined here because DrawState is a complete type at this point, which destroying it through a
// unique_ptr requires.
EventSystem::~EventSystem() = default;

ui::FontLibrary& EventSystem::fonts() { return draw_->fonts; }

// Takes the stored size if both sides are positive, then the render service's size, then a fixed
// fallback, so callers always get a size they can divide by.
Vec2 EventSystem::screenSize() const {
    if (screenSize_.x > 0 && screenSize_.y > 0) return screenSize_;
    if (RenderService* r = world_.FindService<RenderService>())
        if (r->width() > 0 && r->height() > 0) return {static_cast<float>(r->width()), static_cast<float>(r->height())};
    return {1280, 720};
}

// Returns enabled root canvases, lowest sortingOrder first. A canvas with another canvas anywhere
// above it is left out, because CollectGraphics reaches its graphics through the root; listing it
// too would collect them twice.
std::vector<Canvas*> EventSystem::SortedCanvases() const {
    std::vector<Canvas*> roots;
    for (Canvas* c : world_.FindObjectsOfType<Canvas>()) {
        if (!c->enabled()) continue;
        bool nested = false;
        for (Transform* t = c->gameObject()->transform.parent(); t && !nested; t = t->parent())
            nested = t->gameObject()->GetComponent<Canvas>() != nullptr;
        if (!nested) roots.push_back(c);
    }
    // The stable sort keeps canvases of equal sortingOrder in the order the world returned them.
    std::stable_sort(roots.begin(), roots.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return roots;
}

namespace {

// Lists a parent's graphics before its children's and earlier siblings before later ones, so later
// entries count as being on top. An inactive object drops its whole subtree.
void CollectGraphics(GameObject* go, std::vector<Graphic*>& out) {
    if (!go->activeInHierarchy()) return;
    for (auto& c : go->components())
        if (auto* g = dynamic_cast<Graphic*>(c.get()))
            if (!g->IsDestroying() && g->enabled()) out.push_back(g);
    for (Transform* ch : go->transform.children()) CollectGraphics(ch->gameObject(), out);
}

// Runs a hook on every component of the nearest object (from `go` up) that has one; returns that
// object.
template <class H, class Fn>
GameObject* ExecuteHierarchy(World& w, GameObject* go, const char* hook, Fn&& fn) {
    // Climbs until an object has at least one live, enabled handler, and stops there even if that
    // handler does nothing.
    for (Transform* t = go ? &go->transform : nullptr; t; t = t->parent()) {
        GameObject* g = t->gameObject();
        // Gathered before any hook runs, because a hook may add or remove components while the
        // list is being walked.
        std::vector<Component*> handlers;
        for (auto& c : g->components())
            if (!c->IsDestroying() && c->isActiveAndEnabled() && dynamic_cast<H*>(c.get())) handlers.push_back(c.get());
        if (handlers.empty()) continue;
        for (Component* c : handlers) {
            // An earlier handler may have destroyed this component, so it is looked up again
            // through the reference just before the call.
            Ref<Component> ref(c);
            w.RunHook(c, hook, [&] {
                if (Component* live = ref.get()) fn(*dynamic_cast<H*>(live));
            });
        }
        return g;
    }
    return nullptr;
}

// Like ExecuteHierarchy, but stays on the given object: if it has no handler, nothing is called
// and its parents are not tried.
template <class H, class Fn>
void ExecuteOn(World& w, GameObject* go, const char* hook, Fn&& fn) {
    if (!go) return;
    std::vector<Component*> handlers;
    for (auto& c : go->components())
        if (!c->IsDestroying() && c->isActiveAndEnabled() && dynamic_cast<H*>(c.get())) handlers.push_back(c.get());
    for (Component* c : handlers) {
        Ref<Component> ref(c);
        w.RunHook(c, hook, [&] {
            if (Component* live = ref.get()) fn(*dynamic_cast<H*>(live));
        });
    }
}

}  // namespace

// Returns hits front to back, so the first entry is the topmost one. An object can appear more
// than once, for example when it carries two graphics.
std::vector<GameObject*> EventSystem::RaycastAll(Vec2 p) const {
    std::vector<GameObject*> hits;
    // The open option list comes before every canvas, and a hit on it counts as a hit on the
    // dropdown's object.
    if (Dropdown* d = openDropdown.get()) {
        int n = static_cast<int>(d->options.size());
        if (n > 0) {
            Rect a = d->OptionScreenRect(0), b = d->OptionScreenRect(n - 1);
            // The first and last rows span the whole list: rows covering 80 to 100 and 40 to 60
            // give 40 to 100.
            Rect list{a.x, std::min(a.y, b.y), a.width, std::max(a.yMax(), b.yMax()) - std::min(a.y, b.y)};
            if (list.Contains(p)) hits.push_back(d->gameObject());
        }
    }
    std::vector<Canvas*> canvases = SortedCanvases();
    // Both loops run backwards, since the canvas and the graphic that come last lie on top.
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        std::vector<Graphic*> gs;
        CollectGraphics((*it)->gameObject(), gs);
        for (auto g = gs.rbegin(); g != gs.rend(); ++g) {
            if (!(*g)->raycastTarget) continue;
            RectTransform* rt = (*g)->GetComponent<RectTransform>();
            if (rt && rt->screenRect().Contains(p)) hits.push_back((*g)->gameObject());
        }
    }
    return hits;
}

GameObject* EventSystem::RaycastTop(Vec2 p) const {
    auto all = RaycastAll(p);
    return all.empty() ? nullptr : all.front();
}

bool EventSystem::IsPointerOverGameObject(int fingerId) const {
    for (const Pointer& p : pointers_)
        if (p.fingerId == fingerId) return p.overUi;
    // With no matching pointer, ids of 0 or below fall back to the chain of pointer 0, which the
    // hovering mouse keeps up to date.
    if (fingerId <= 0) {
        auto it = draw_->enterChains.find(0);
        if (it != draw_->enterChains.end()) return !it->second.empty() && it->second.front();
    }
    return false;
}

void EventSystem::BeginFrame() { Process(); }

namespace {
// Runs from the hit object up to its root. No hit gives an empty chain, which makes updateEnter
// send exits to everything entered before.
std::vector<Ref<GameObject>> ChainOf(GameObject* hit) {
    std::vector<Ref<GameObject>> chain;
    for (Transform* t = hit ? &hit->transform : nullptr; t; t = t->parent()) chain.emplace_back(t->gameObject());
    return chain;
}
}  // namespace

// Runs each touch through hover, press, drag and release, carrying its state over from the last
// frame. Pointers whose touch is no longer listed are dropped.
void EventSystem::Process() {
    Input& in = world_.GetService<Input>();
    in.EnsureSampled();

    // Compares the old and new chains and tells only the objects that differ. Moving from a child
    // B to its sibling C exits B and enters C, while their shared parent hears nothing. Exits run
    // from the innermost object outwards, enters from the outermost inwards.
    auto updateEnter = [this](int id, GameObject* hit, PointerEventData& data) {
        auto& old = draw_->enterChains[id];
        std::vector<Ref<GameObject>> now = ChainOf(hit);
        data.pointerEnter = hit;
        for (auto& o : old)
            if (GameObject* g = o.get())
                if (std::find(now.begin(), now.end(), o) == now.end())
                    ExecuteOn<IPointerExitHandler>(world_, g, "OnPointerExit", [&](IPointerExitHandler& h) { h.OnPointerExit(data); });
        for (auto it = now.rbegin(); it != now.rend(); ++it)
            if (GameObject* g = it->get())
                if (std::find(old.begin(), old.end(), *it) == old.end())
                    ExecuteOn<IPointerEnterHandler>(world_, g, "OnPointerEnter", [&](IPointerEnterHandler& h) { h.OnPointerEnter(data); });
        old = std::move(now);
    };

    std::vector<Pointer> next;
    bool finger0Active = false;
    for (int i = 0; i < in.touchCount(); ++i) {
        Touch t = in.GetTouch(i);
        if (t.fingerId == 0) finger0Active = true;
        Pointer p;
        for (const Pointer& q : pointers_)
            if (q.fingerId == t.fingerId) p = q;
        // A new touch may reuse a finger id, so nothing from the earlier one may carry over.
        if (t.phase == TouchPhase::Began) p = Pointer{};
        p.fingerId = t.fingerId;
        PointerEventData& e = p.data;
        e.pointerId = t.fingerId;
        e.position = t.position;
        e.delta = t.deltaPosition;
        GameObject* hit = RaycastTop(t.position);
        auto& press = draw_->presses[t.fingerId];

        switch (t.phase) {
            case TouchPhase::Began: {
                press = {};
                e.pressPosition = t.position;
                e.dragging = false;
                e.clickCount = 1;
                p.overUi = hit != nullptr;
                p.pressed = true;
                // A press outside an open option list closes it and goes no further.
                if (Dropdown* d = openDropdown.get(); d && hit != d->gameObject()) {
                    d->Hide();
                    // Kept until the touch ends, so closing the list does not also click or drag
                    // what lies under the finger.
                    press.swallowed = true;
                    updateEnter(t.fingerId, hit, e);
                    break;
                }
                // A press outside the selected input field ends its editing. Walking up the
                // parents makes a press on one of the field's children count as inside.
                if (auto* field = dynamic_cast<InputField*>(selected.get())) {
                    bool inside = false;
                    for (Transform* tr = hit ? &hit->transform : nullptr; tr && !inside; tr = tr->parent())
                        inside = tr->gameObject() == field->gameObject();
                    if (!inside) field->DeactivateInputField();
                }
                updateEnter(t.fingerId, hit, e);
                GameObject* target = ExecuteHierarchy<IPointerDownHandler>(world_, hit, "OnPointerDown",
                                                                           [&](IPointerDownHandler& h) { h.OnPointerDown(e); });
                if (!target)
                    if (auto* c = FindHandler<IPointerClickHandler>(hit)) target = dynamic_cast<Component*>(c)->gameObject();
                // This is the object that took the down event or, failing that, the one that
                // handles clicks. The release is checked against it.
                press.press = target;
                e.pointerPress = target;
                // Looked up apart from the press target, so one touch can press one object and
                // drag another.
                if (auto* d = FindHandler<IDragHandler>(hit)) press.drag = dynamic_cast<Component*>(d)->gameObject();
                break;
            }
            case TouchPhase::Moved:
            case TouchPhase::Stationary: {
                p.overUi = hit != nullptr;
                updateEnter(t.fingerId, hit, e);
                // Hover has already been updated by now; only dragging is withheld from a
                // swallowed touch.
                if (press.swallowed) break;
                if (t.phase == TouchPhase::Moved)
                    if (GameObject* d = press.drag.get(); d && d->activeInHierarchy()) {
                        // The first Moved phase begins the drag, with no minimum distance, and the
                        // same phase also sends OnDrag.
                        if (!e.dragging) {
                            e.dragging = true;
                            ExecuteOn<IBeginDragHandler>(world_, d, "OnBeginDrag", [&](IBeginDragHandler& h) { h.OnBeginDrag(e); });
                        }
                        ExecuteOn<IDragHandler>(world_, d, "OnDrag", [&](IDragHandler& h) { h.OnDrag(e); });
                    }
                break;
            }
            case TouchPhase::Ended:
            case TouchPhase::Canceled: {
                p.overUi = hit != nullptr;
                if (!press.swallowed) {
                    GameObject* pressed = press.press.get();
                    // The up event starts from the object that was pressed, even if the pointer
                    // has since moved off it.
                    if (pressed)
                        ExecuteHierarchy<IPointerUpHandler>(world_, pressed, "OnPointerUp", [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
                    // A click needs a touch that ended rather than was canceled, a pressed object
                    // still active after the up event, and a release whose click handler sits on
                    // that same object.
                    if (t.phase == TouchPhase::Ended && pressed && pressed->activeInHierarchy()) {
                        GameObject* clickTarget = nullptr;
                        if (auto* c = FindHandler<IPointerClickHandler>(hit)) clickTarget = dynamic_cast<Component*>(c)->gameObject();
                        if (clickTarget == pressed)
                            ExecuteOn<IPointerClickHandler>(world_, pressed, "OnPointerClick", [&](IPointerClickHandler& h) { h.OnPointerClick(e); });
                    }
                    // Sent for canceled touches too, so each drag that began is closed while its
                    // object still exists.
                    if (e.dragging)
                        if (GameObject* d = press.drag.get())
                            ExecuteOn<IEndDragHandler>(world_, d, "OnEndDrag", [&](IEndDragHandler& h) { h.OnEndDrag(e); });
                }
                e.dragging = false;
                p.pressed = false;
                // A mouse stays where it is, so its hover goes on; a lifted finger leaves.
                if (!(t.fingerId == 0 && in.mousePresent())) updateEnter(t.fingerId, nullptr, e);
                // This ends the life of the record that press refers to, so press must not be used
                // after it.
                draw_->presses.erase(t.fingerId);
                break;
            }
        }
        // An ended touch is kept as well, so IsPointerOverGameObject can still answer for it until
        // the next Process.
        next.push_back(p);
    }
    pointers_ = std::move(next);

    // The mouse hovering with no button held.
    if (!finger0Active && in.mousePresent()) {
        PointerEventData e;
        e.pointerId = 0;
        e.position = in.mousePosition();
        // Uses the same chain as touch 0, so pressing the button over an object already hovered
        // sends no second enter.
        updateEnter(0, RaycastTop(e.position), e);
    }
}

// Sends down, up and click straight to an object without a raycast, so it works even when
// something else covers the object. Returns false with a warning if the object is null, inactive
// or has no click handler.
bool EventSystem::Click(GameObject* go) {
    if (!go || !go->activeInHierarchy()) {
        world_.log.Warning("click: " + (go ? world_.PathOf(go) : std::string("nothing")) + " is not present");
        return false;
    }
    if (!FindHandler<IPointerClickHandler>(go)) {
        world_.log.Warning("click: nothing on " + world_.PathOf(go) + " takes clicks");
        return false;
    }
    PointerEventData e;
    e.pointerId = 0;
    // Handlers that read the position see the centre of the object; without a RectTransform it
    // stays at its default.
    if (auto* rt = go->GetComponent<RectTransform>()) e.position = e.pressPosition = rt->screenRect().center();
    e.pointerPress = go;
    e.clickCount = 1;
    GameObject* pressed = ExecuteHierarchy<IPointerDownHandler>(world_, go, "OnPointerDown", [&](IPointerDownHandler& h) { h.OnPointerDown(e); });
    if (pressed) ExecuteHierarchy<IPointerUpHandler>(world_, pressed, "OnPointerUp", [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
    ExecuteHierarchy<IPointerClickHandler>(world_, go, "OnPointerClick", [&](IPointerClickHandler& h) { h.OnPointerClick(e); });
    return true;
}

void EventSystem::Draw(int width, int height) {
    // The drawer is created on the first draw and kept for later ones.
    if (!draw_->drawer) draw_->drawer = std::make_unique<ui::UIDrawer>();
    draw_->drawer->Draw(*this, draw_->fonts, width, height);
}

}  // namespace ct
