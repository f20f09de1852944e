#pragma once
// The version library's three exports (libQuillon.so). Texts are zero-terminated GBK strings; an
// output text is cut to the given number of bytes and always ends with a zero, so a buffer holds
// that number plus one. Every failure answers false; no exception leaves the library.
#include <cstdint>

extern "C" {

bool HD_ChangeVersion(const char* AFile, const char* ANewVersion, const char* ANewVersionDate);
bool HD_GetVersion(const char* AFile, char* AVerBuff, int32_t AVerBuffLen);
bool HD_GetProxyConfig(const char* AFile, int32_t* AProxyType, char* AProxyHost, int32_t AProxyHostLen,
                       uint16_t* AProxyPort, bool* AProxyAuth, char* AProxyUser, int32_t AProxyUserLen,
                       char* AProxyPswd, int32_t AProxyPswdLen);
}

// The shapes the callers look the exports up with.
using TFnVerUpdate = bool (*)(const char*, const char*, const char*);
using TFnVerGet = bool (*)(const char*, char*, int32_t);
using TFnGetProxyConfig = bool (*)(const char*, int32_t*, char*, int32_t, uint16_t*, bool*, char*, int32_t,
                                   char*, int32_t);
