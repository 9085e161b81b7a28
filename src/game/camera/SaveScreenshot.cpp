#include "SaveScreenshot.h"

#include <algorithm>
#include <filesystem>

#include "platform/input.h"
#include "platform/render.h"

namespace ct {

void SaveScreenshot::Describe(Schema<SaveScreenshot>& s) {
    s.Field("screenFilePrefix", &SaveScreenshot::screenFilePrefix);
    s.Private("screenshotId", &SaveScreenshot::screenshotId);
}

namespace {

// One past the highest number of the pictures `stem`N.png already in `folder` (0 for none), so that
// a new run adds pictures instead of overwriting the last run's.
int NextFreeNumber(const std::filesystem::path& folder, const std::string& stem) {
    int next = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.size() <= stem.size() + 4 || name.compare(0, stem.size(), stem) != 0 || !name.ends_with(".png")) continue;
        std::string digits = name.substr(stem.size(), name.size() - stem.size() - 4);
        if (digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        next = std::max(next, std::stoi(digits) + 1);
    }
    return next;
}

}  // namespace

void SaveScreenshot::Update() {
    if (!world().GetService<Input>().GetKeyDown(Key::C)) return;
    std::filesystem::path base = screenFilePrefix;
    // A relative name goes into the player's screenshot folder when one was given.
    std::string dir = world().Setting("screenshot-dir");
    if (!dir.empty() && base.is_relative()) {
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        base = std::filesystem::path(dir) / base;
    }
    std::filesystem::path folder = base.has_parent_path() ? base.parent_path() : std::filesystem::path(".");
    std::string stem = base.filename().string();
    screenshotId = std::max(screenshotId, NextFreeNumber(folder, stem));
    std::filesystem::path file = folder / (stem + std::to_string(screenshotId) + ".png");
    ScreenCapture::CaptureScreenshot(world(), file.string());
    ++screenshotId;
}

CT_COMPONENT(SaveScreenshot)

}  // namespace ct
