#pragma once
// Numbers and truth values as the system's configuration files spell them (the conversions of
// its original runtime): an optionally signed decimal, or "$" / "0x" hexadecimal, integer with
// blanks or tabs around it; "True"/"False" in any case, or an integer (0 is false).
#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

// The value, from -2^31 to 2^32-1 (colours and flags are written unsigned as well); nothing
// for other text.
std::optional<int64_t> parseInteger(std::string_view text);
std::optional<bool> parseBoolean(std::string_view text);

}  // namespace platform
