/*
 * Converts the prefix to GBK before the eight-digit day is appended, since MD5 works on bytes.
 */
#include "WebKey.h"

#include <cstdio>

#include "MD5.h"
#include "gbkText.h"

std::string WebKeyOfDay(std::string_view APrefix, uint32_t AYyyymmdd) {
    char day[16];
    std::snprintf(day, sizeof day, "%08u", static_cast<unsigned>(AYyyymmdd));
    return MD5Hex(platform::utf8ToGbk(APrefix) + day);
}
