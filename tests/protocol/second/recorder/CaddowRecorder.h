#pragma once
// Commands of the recording plug-ins (libCaddowRecorder.so), shared with the tests that load
// them: each plug-in reports every call that reaches it to the test's recorder.

// What reached a plug-in: its class, command (true) or data (false), the number, the data and
// its length argument as they arrived.
using TRecordProc = void (*)(const char* cls, bool isSend, int cmd, const void* data, int len);

enum : int {
    C_CMD_SET_RECORDER = 9001,  // AData: TRecordProc (shared by every class of the library)
    C_CMD_THROW_ON = 9002,      // ALen: the number on which this plug-in raises from now on
};
