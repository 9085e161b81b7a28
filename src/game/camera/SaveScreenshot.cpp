#include "SaveScreenshot.h"

#include <filesystem>

#include "platform/input.h"
#include "platform/render.h"

namespace ct {

void SaveScreenshot::Describe(Schema<SaveScreenshot>& s) {
    s.Field("screenFilePrefix", &SaveScreenshot::screenFilePrefix);
    s.Private("screenshotId", &SaveScreenshot::screenshotId);
}

void SaveScreenshot::Update() {
    if (!world().GetService<Input>().GetKeyDown(Key::C)) return;
    std::filesystem::path file = screenFilePrefix + std::to_string(screenshotId) + ".png";
    // A relative name goes into the player's screenshot folder when one was given.
    std::string dir = world().Setting("screenshot-dir");
    if (!dir.empty() && file.is_relative()) {
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        file = std::filesystem::path(dir) / file;
    }
    ScreenCapture::CaptureScreenshot(world(), file.string());
    ++screenshotId;
}

CT_COMPONENT(SaveScreenshot)

}  // namespace ct
