// Leak reports from system libraries that keep caches for the life of the process (fontconfig
// under Qt's font database) are not ours to fix; LeakSanitizer reads this list at start.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
