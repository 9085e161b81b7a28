// Sanitizer settings built into the sanitized test programs, so that they hold however the
// programs are started.
#include <dlfcn.h>

#include <initializer_list>

extern "C" const char* __lsan_default_suppressions() {
    // System libraries that keep process-wide caches until exit.
    return "leak:libfontconfig.so\nleak:libfreetype.so\nleak:libSDL2\nleak:libdbus\nleak:libGLX_mesa\nleak:libEGL_mesa\n"
           "leak:libgallium\nleak:swrast_dri\nleak:libLLVM\nleak:libopenal\nleak:libX11\n";
}

extern "C" const char* __asan_default_options() {
#ifdef CT_NO_LEAK_CHECK
    return "detect_leaks=0";
#else
    return "";
#endif
}

namespace {
// Mesa's software driver is unloaded when the last context closes, and the leak check at exit
// then cannot name the module of its caches, so they would be reported as ours. Kept loaded,
// they fall under the suppressions above.
const bool driverKept = [] {
    for (const char* lib : {"libEGL_mesa.so.0", "libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
                            "/usr/lib/x86_64-linux-gnu/dri/kms_swrast_dri.so"})
        dlopen(lib, RTLD_LAZY | RTLD_NODELETE);
    return true;
}();
}  // namespace
