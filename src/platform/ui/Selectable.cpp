/*
 * Tracks how the pointer relates to a control and colours its graphic to match. The pointer
 * handlers only set or clear two flags; state() derives the current state from them and from
 * whether the control is usable, and LateUpdate applies the colour of that state each time it
 * runs.
 */
#include "platform/ui.h"

namespace ct {

void Selectable::Describe(Schema<Selectable>& s) {
    s.Field("interactable", &Selectable::interactable);
    s.Field("targetGraphic", &Selectable::targetGraphic);
    s.Header("Colours");
    s.Field("normalColor", &Selectable::normalColor);
    s.Field("highlightedColor", &Selectable::highlightedColor);
    s.Field("pressedColor", &Selectable::pressedColor);
    s.Field("disabledColor", &Selectable::disabledColor);
}

void Selectable::Awake() {
    // An explicitly assigned graphic wins; the object's own one is just the fallback.
    if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
}

bool Selectable::IsInteractable() const { return interactable && isActiveAndEnabled(); }

// The order is the priority: disabled hides a press, and a press hides hovering.
SelectableState Selectable::state() const {
    if (!IsInteractable()) return SelectableState::Disabled;
    if (pressed_) return SelectableState::Pressed;
    if (hovered_) return SelectableState::Highlighted;
    return SelectableState::Normal;
}

void Selectable::LateUpdate() {
    if (!targetGraphic) return;
    Color c = normalColor;
    switch (state()) {
        case SelectableState::Normal: c = normalColor; break;
        case SelectableState::Highlighted: c = highlightedColor; break;
        case SelectableState::Pressed: c = pressedColor; break;
        case SelectableState::Disabled: c = disabledColor; break;
    }
    targetGraphic->CrossFadeColor(c);
}

// Clears both flags, so a control disabled under the pointer does not come back pressed or
// highlighted.
void Selectable::OnDisable() {
    pressed_ = false;
    hovered_ = false;
}

void Selectable::OnPointerDown(PointerEventData&) {
    if (IsInteractable()) pressed_ = true;
}
void Selectable::OnPointerUp(PointerEventData&) { pressed_ = false; }
void Selectable::OnPointerEnter(PointerEventData&) { hovered_ = true; }
// pressed_ stays set, so a control keeps its pressed colour when the pointer slides off before
// release.
void Selectable::OnPointerExit(PointerEventData&) {
    hovered_ = false;
}

}  // namespace ct
