/*
 * Turns a pointer click, or a direct Press call, into an onClick event while the button is
 * interactable.
 */
#include "platform/ui.h"

namespace ct {

void Button::Describe(Schema<Button>& s) {
    s.Inherit<Selectable>();
    s.Field("onClick", &Button::onClick);
    s.Operation("Press", &Button::Press);
}

void Button::OnPointerClick(PointerEventData&) { Press(); }

void Button::Press() {
    if (!IsInteractable()) return;
    onClick.Invoke(world());
}

CT_COMPONENT(Button)

}  // namespace ct
