// The rewards button of the game scene: it opens the panel that holds the weekly calendar and the
// daily claim, and the panel's close button hides it again. The panel starts hidden.
#pragma once

#include "platform/core.h"
#include "platform/ui.h"

namespace ct {

class RewardsMenu : public Component {
public:
    Ref<GameObject> rewardsPanel;
    Ref<Button> openButton;    // optional; toggles the panel
    Ref<Button> closeButton;   // optional

    void Start() override;
    void Open();
    void Close();
    void Toggle();

    static void Describe(Schema<RewardsMenu>& s);
};

}  // namespace ct
