#pragma once
// Marks of the start-up's phases, read by the start-up benchmark. With VELMORA_START_PHASES set in
// the environment each mark prints "phase NAME MICROSECONDS" on standard output, MICROSECONDS read
// from the monotonic clock (the clock of std::chrono::steady_clock), so that the process that
// started the program places every phase on its own time line. Without it a mark does nothing:
// neither the daily log nor a user ever sees them.
#include <chrono>
#include <string>

bool StartPhasesWanted();
void MarkStartPhase(const char* AName);
// The line a mark prints (without its line end), for a mark at AAt.
std::string StartPhaseLine(const char* AName, std::chrono::steady_clock::time_point AAt);
