// Fontconfig, under Qt's font database, keeps caches for the life of the process; those are
// not leaks of ours. LeakSanitizer reads this list at start.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
