#pragma once
// The one scratch file a store fuzz target rewrites on every input: per process, under the
// temporary folder, and removed at exit with the copy a damaged file is set aside as.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

inline const std::string& fuzzScratchFile(const char* AStem) {
    // Allocated once and never freed, so the exit handler can still use it.
    static const std::string& p = *new std::string(
        (std::filesystem::temp_directory_path() / (std::string(AStem) + std::to_string(::getpid()) + ".dat"))
            .string());
    static const bool cleanup = (std::atexit([] {
                                     std::filesystem::remove(p);
                                     std::filesystem::remove(p + ".bad");
                                 }),
                                 true);
    (void)cleanup;
    return p;
}
