// Every test and benchmark program draws off screen and plays into OpenAL Soft's silent device, however it is
// started (from CTest, by hand, under a debugger). Values already set are kept.
//
// The user's data folder is never touched: a world without a "data-dir" setting keeps its
// preferences in a folder of this process, removed when it exits.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {
std::string& DataHome() {
    static std::string path;
    return path;
}

const bool environmentSet = [] {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    DataHome() = (std::filesystem::temp_directory_path() / ("cratertown-test-home-" + std::to_string(::getpid()))).string();
    setenv("XDG_DATA_HOME", DataHome().c_str(), 1);
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(DataHome(), ec);
    });
    return true;
}();
}  // namespace
