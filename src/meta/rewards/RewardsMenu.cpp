/*
 * Shows and hides a panel from two optional buttons. The panel's own active flag is the state that
 * Toggle reads, so it stays right when the panel was hidden by other means.
 */
#include "meta/rewards/RewardsMenu.h"

namespace ct {

void RewardsMenu::Describe(Schema<RewardsMenu>& s) {
    s.Field("rewardsPanel", &RewardsMenu::rewardsPanel);
    s.Field("openButton", &RewardsMenu::openButton);
    s.Field("closeButton", &RewardsMenu::closeButton);
    s.Operation("Open", &RewardsMenu::Open);
    s.Operation("Close", &RewardsMenu::Close);
    s.Operation("Toggle", &RewardsMenu::Toggle);
}

void RewardsMenu::Start() {
    Ref<RewardsMenu> self(this);
    if (openButton) openButton->onClick.AddListener([self] { if (self) self->Toggle(); });
    if (closeButton) closeButton->onClick.AddListener([self] { if (self) self->Close(); });
    // Hides the panel however the scene was authored, so that the first press of openButton opens
    // it.
    Close();
}

void RewardsMenu::Open() {
    if (rewardsPanel) rewardsPanel->SetActive(true);
}

void RewardsMenu::Close() {
    if (rewardsPanel) rewardsPanel->SetActive(false);
}

void RewardsMenu::Toggle() {
    if (rewardsPanel) rewardsPanel->SetActive(!rewardsPanel->activeSelf());
}

CT_COMPONENT(RewardsMenu)

}  // namespace ct
