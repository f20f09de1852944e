#pragma once
// URL helpers of the update program's HTTP client.
#include <cstdint>
#include <string>
#include <string_view>

// The text after the last "/" of the URL; empty when there is none or the URL ends with one.
std::string UrlFileName(std::string_view URL);

// Splits "http://host[:port]/path?query" (the scheme may be left out). A port written in the URL
// is used, 80 otherwise; a URL without a path gets "/". An IPv6 address stands in brackets.
// False for another scheme, an empty host or a port that is not 1 to 65535.
bool SplitUrl(std::string_view URL, std::string& host, uint16_t& port, std::string& path);
