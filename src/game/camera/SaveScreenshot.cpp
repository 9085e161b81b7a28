#include "SaveScreenshot.h"

#include "platform/input.h"
#include "platform/render.h"

namespace ct {

void SaveScreenshot::Describe(Schema<SaveScreenshot>& s) {
    s.Field("screenFilePrefix", &SaveScreenshot::screenFilePrefix);
    s.Private("screenshotId", &SaveScreenshot::screenshotId);
}

void SaveScreenshot::Update() {
    if (!world().GetService<Input>().GetKeyDown(Key::C)) return;
    ScreenCapture::CaptureScreenshot(world(), screenFilePrefix + std::to_string(screenshotId) + ".png");
    ++screenshotId;
}

CT_COMPONENT(SaveScreenshot)

}  // namespace ct
