#pragma once
// Small conversions applied to market times, dates and number texts.
#include <cstdint>
#include <string>
#include <string_view>

#include "stkType.h"

namespace stkUtils {

// ---- number texts --------------------------------------------------------------------------

// A decimal integer: optional leading blanks, an optional sign, digits; nothing after them.
bool TryStrToInt64(std::string_view AText, int64_t& AValue) noexcept;
bool TryStrToInt(std::string_view AText, int32_t& AValue) noexcept;
int32_t StrToIntDef(std::string_view AText, int32_t ADefault) noexcept;
// EConvertError "'<text>' is not a valid integer value".
int32_t StrToInt(std::string_view AText);

// A floating-point number: blanks around it, an optional sign, digits with at most one decimal
// separator (at least one digit), an optional exponent. No hexadecimal, infinities or NaN.
bool TryTextToFloat(std::string_view AText, double& AValue, char ADecimalSeparator = '.') noexcept;

// AText without its surrounding blanks when that is a number other than 0 (decimal separator of
// the current number format settings); ADefault otherwise.
std::string GetValidFloatStr(std::string_view AText, std::string_view ADefault);

}  // namespace stkUtils

using stkUtils::GetValidFloatStr;
