/*
 * Prints timestamped start-up marks when the environment asks for them.
 */
#include "StartPhases.h"

#include <cstdio>
#include <cstdlib>

bool StartPhasesWanted() {
    // Read once, so later changes to the environment have no effect; an empty value counts as
    // unset.
    static const bool wanted = [] {
        const char* v = std::getenv("VELMORA_START_PHASES");
        return v && *v;
    }();
    return wanted;
}

std::string StartPhaseLine(const char* AName, std::chrono::steady_clock::time_point AAt) {
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(AAt.time_since_epoch()).count();
    return std::string("phase ") + AName + ' ' + std::to_string(us);
}

void MarkStartPhase(const char* AName) {
    if (!StartPhasesWanted()) return;
    const std::string line = StartPhaseLine(AName, std::chrono::steady_clock::now());
    std::fprintf(stdout, "%s\n", line.c_str());
    // Flushed at once, since output to a pipe would otherwise wait in the buffer.
    std::fflush(stdout);
}
