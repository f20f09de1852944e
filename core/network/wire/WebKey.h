#pragma once
// The daily web token: pages of the information site that need it carry it as the query value
// "pwd". One unit makes it for the terminal, which sends it, and for the substitute information
// site, which checks it, so both always agree.
#include <cstdint>
#include <string>
#include <string_view>

// The fixed text the token starts from when the setting gives none.
inline constexpr const char* C_DEFAULT_WEB_KEY_PREFIX = "jmw";

// 32 lower-case hexadecimal digits: the MD5 digest of APrefix (UTF-8, hashed as GBK) followed by
// the day as "yyyymmdd" (AYyyymmdd, e.g. 20240105).
std::string WebKeyOfDay(std::string_view APrefix, uint32_t AYyyymmdd);
