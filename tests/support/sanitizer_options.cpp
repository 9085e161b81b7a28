// Sanitizer settings built into the sanitized test programs, so that they hold however the
// programs are started.

extern "C" const char* __lsan_default_suppressions() {
    // System libraries that keep process-wide caches until exit.
    return "leak:libfontconfig.so\nleak:libfreetype.so\nleak:libSDL2\nleak:libdbus\nleak:libGLX_mesa\n"
           "leak:libgallium\nleak:swrast_dri\nleak:libLLVM\nleak:libopenal\nleak:libX11\n";
}

extern "C" const char* __asan_default_options() {
#ifdef CT_NO_LEAK_CHECK
    return "detect_leaks=0";
#else
    return "";
#endif
}
