#pragma once
// The recording plug-in of the Brasko tests: it writes every delivery it receives into a
// journal the test hands it.
#include <string>

// One delivery: the request id, the text up to its zero, and the length it was given.
using TRecordProc = void (*)(int ID, const std::string& Text, int Len);

enum : int {
    C_CMD_SET_RECORDER = 1,  // AData: TRecordProc
};
