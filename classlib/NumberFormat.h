// Numbers as the user reads and types them: the decimal separator of the
// user's locale, general float format, and durations in seconds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The decimal separator of the user's locale (LC_ALL, LC_NUMERIC, LANG).
char LocaleDecimalSeparator();

// General format with up to 15 significant digits: no trailing zeros, an
// exponent only for very large or small values.
std::string FloatToStr(long double Value, char DecimalSeparator);

// A duration in milliseconds as seconds in general format: 2500 is "2.5".
std::string MillisecondsToSecondsText(std::int32_t Milliseconds, char DecimalSeparator);

// Seconds as typed, to milliseconds: the decimal value times 1000, truncated
// toward zero, computed exactly from the digits. Blanks around the number, a
// sign and an exponent are allowed; thousands separators are not. Nothing
// for text that is not such a number or whose milliseconds do not fit a
// signed 32-bit integer.
std::optional<std::int32_t> SecondsTextToMilliseconds(std::string_view Text, char DecimalSeparator);
