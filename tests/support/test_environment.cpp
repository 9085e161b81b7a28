// Every test and benchmark program draws off screen and plays into OpenAL Soft's silent device, however it is
// started (from CTest, by hand, under a debugger). Values already set are kept.
#include <cstdlib>

namespace {
const bool environmentSet = [] {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    return true;
}();
}  // namespace
