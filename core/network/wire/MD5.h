#pragma once
// MD5 digest (RFC 1321): names of the reply cache files and the digest carried by SQL requests.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

std::array<uint8_t, 16> MD5Digest(std::string_view Data);
// The digest as 32 lower-case hexadecimal digits.
std::string MD5Hex(std::string_view Data);
// True when Text is such a digest (exactly 32 characters 0-9, a-f): the only names a reply-cache
// file may have.
bool IsMD5Hex(std::string_view Text) noexcept;
