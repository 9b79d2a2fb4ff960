// Numbers as the user reads and types them: the decimal separator, digits
// and minus sign of the user's locale, general float format, and durations
// in seconds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// How a locale writes a number: its decimal separator and minus sign as
// UTF-8 text, and the code point of its digit zero (the other nine follow
// it, as in every decimal script Unicode has).
struct TFormatSettings {
    std::string DecimalSeparator = ".";
    std::string NegativeSign = "-";
    char32_t ZeroDigit = U'0';
};

// How the user's locale (LC_ALL, LC_NUMERIC, LANG) writes numbers.
TFormatSettings LocaleFormatSettings();

// General format with up to 15 significant digits: no trailing zeros, an
// exponent only for very large or small values; in the settings' digits,
// separator and minus sign.
std::string FloatToStr(long double Value, const TFormatSettings& Settings);

// A duration in milliseconds as seconds in general format: 2500 is "2.5".
std::string MillisecondsToSecondsText(std::int32_t Milliseconds, const TFormatSettings& Settings);

// The most characters a duration entry holds; a longer one is refused
// whole, never read cut.
inline constexpr std::size_t MaxDurationTextLength = 255;

// Seconds as typed, to milliseconds: the decimal value times 1000, truncated
// toward zero, computed exactly from the digits. White space and invisible
// format characters (such as direction marks) around the number, a sign and
// an exponent are allowed; thousands separators are not. Digits are ASCII or
// the locale's (in Arabic script either form of Arabic-Indic digits). The
// separator is the locale's, or also '.' where the locale's is not ASCII and
// so cannot be mistaken for it. Nothing for text that is not such a number,
// that is longer than MaxDurationTextLength characters, or whose
// milliseconds do not fit a signed 32-bit integer.
std::optional<std::int32_t> SecondsTextToMilliseconds(std::string_view Text, const TFormatSettings& Settings);
