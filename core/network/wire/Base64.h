#pragma once
// Standard Base64 (RFC 4648, no line breaks) of 8-bit strings: Basic proxy credentials and
// the stored form of protected passwords.
#include <stdexcept>
#include <string>
#include <string_view>

class EBase64Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string StrToBase64(std::string_view S);

// Raises EBase64Error "Invalid Base64 length" when the length is not a multiple of four and
// "#<code>: Invalid char in Base64" for a character outside the alphabet; "=" is taken only as
// the one or two pad characters that end the text.
std::string Base64ToStr(std::string_view S);
