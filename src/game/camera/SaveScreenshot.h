// Saves a picture of the screen each time the C key goes down: screenshot_0.png, screenshot_1.png…
// in the capture service's folder. The numbering goes on after the highest number already in the
// folder, so a new run never overwrites an earlier run's pictures.
#pragma once

#include "platform/core.h"

namespace ct {

class SaveScreenshot : public Component {
public:
    std::string screenFilePrefix = "screenshot_";
    int screenshotId = 0;
    static void Describe(Schema<SaveScreenshot>& s);
    void Update() override;
};

}  // namespace ct
