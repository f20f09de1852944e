// Sanitizer defaults of the test programs that load Qt WebEngine (linked into them in place of the
// weak defaults of the test support).
// Chromium inside Qt WebEngine frees some objects through a base without a virtual destructor
// and keeps caches for the life of the process: neither is ours to fix, and our own code is
// still checked for every other fault.
extern "C" const char* __asan_default_options() {
    return "new_delete_type_mismatch=0";
}
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libQt6WebEngineCore.so\n";
}
