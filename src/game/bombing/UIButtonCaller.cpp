/*
 * Start adds a click listener to the Button on the same object, and a click reaches the
 * controller's DropBomb only while isDropButton is set.
 */
#include "game/bombing/UIButtonCaller.h"

#include "platform/ui.h"

namespace ct {

void UIButtonCaller::Describe(Schema<UIButtonCaller>& s) {
    s.Header("Target Controller");
    s.Field("controller", &UIButtonCaller::controller);
    s.Header("Settings");
    s.Field("isDropButton", &UIButtonCaller::isDropButton);
    s.Operation("OnButtonClicked", &UIButtonCaller::OnButtonClicked);
}

void UIButtonCaller::Start() {
    Button* button = GetComponent<Button>();
    // The controller has to be set before Start, as no listener is added without it.
    if (!button || !controller) return;
    Ref<UIButtonCaller> self(this);
    button->onClick.AddListener([self] { if (self) self->OnButtonClicked(); });
}

void UIButtonCaller::OnButtonClicked() {
    if (isDropButton && controller) controller->DropBomb();
}

CT_COMPONENT(UIButtonCaller)

}  // namespace ct
