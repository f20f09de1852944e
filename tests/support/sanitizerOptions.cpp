// LeakSanitizer's list of leaks that are not ours, read at start by every test program (a
// program that needs more, such as the embedded browser's, defines its own list, which wins over
// this weak one). Fontconfig, under Qt's font database, keeps caches for the life of the process.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
