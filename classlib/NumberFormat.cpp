#include "classlib/NumberFormat.h"

#include <QLocale>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <limits>

namespace {

bool IsBlank(char C)
{
    return C == ' ' || C == '\t';
}

bool IsDigit(char C)
{
    return C >= '0' && C <= '9';
}

std::string_view TrimBlanks(std::string_view Text)
{
    while (!Text.empty() && IsBlank(Text.front()))
        Text.remove_prefix(1);
    while (!Text.empty() && IsBlank(Text.back()))
        Text.remove_suffix(1);
    return Text;
}

// Exponents beyond this make any non-zero mantissa overflow or vanish, so
// reading stops growing them there.
constexpr long long ExponentLimit = 100000;

} // namespace

char LocaleDecimalSeparator()
{
    const QString point = QLocale::system().decimalPoint();
    return point.size() == 1 && point.at(0).unicode() < 0x80 ? char(point.at(0).unicode()) : '.';
}

std::string FloatToStr(long double Value, char DecimalSeparator)
{
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), Value, std::chars_format::general, 15);
    std::string text(buffer.data(), result.ptr);
    std::replace(text.begin(), text.end(), '.', DecimalSeparator);
    return text;
}

std::string MillisecondsToSecondsText(std::int32_t Milliseconds, char DecimalSeparator)
{
    return FloatToStr(static_cast<long double>(Milliseconds) / 1000.0L, DecimalSeparator);
}

std::optional<std::int32_t> SecondsTextToMilliseconds(std::string_view Text, char DecimalSeparator)
{
    std::string_view rest = TrimBlanks(Text);
    bool negative = false;
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    // The mantissa's digits, and how many of them stand before the separator.
    std::string digits;
    long long integerDigits = 0;
    while (!rest.empty() && IsDigit(rest.front())) {
        digits += rest.front();
        ++integerDigits;
        rest.remove_prefix(1);
    }
    if (!rest.empty() && rest.front() == DecimalSeparator) {
        rest.remove_prefix(1);
        while (!rest.empty() && IsDigit(rest.front())) {
            digits += rest.front();
            rest.remove_prefix(1);
        }
    }
    if (digits.empty())
        return std::nullopt;
    long long exponent = 0;
    if (!rest.empty() && (rest.front() == 'e' || rest.front() == 'E')) {
        rest.remove_prefix(1);
        bool negativeExponent = false;
        if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
            negativeExponent = rest.front() == '-';
            rest.remove_prefix(1);
        }
        if (rest.empty() || !IsDigit(rest.front()))
            return std::nullopt;
        while (!rest.empty() && IsDigit(rest.front())) {
            exponent = std::min(ExponentLimit, exponent * 10 + (rest.front() - '0'));
            rest.remove_prefix(1);
        }
        if (negativeExponent)
            exponent = -exponent;
    }
    if (!rest.empty())
        return std::nullopt;

    // Seconds to milliseconds moves the separator three places right; the
    // digits left of it then are the truncated milliseconds.
    const long long wholeDigits = integerDigits + exponent + 3;
    if (wholeDigits <= 0)
        return 0;
    std::string whole = digits.substr(0, std::size_t(std::min<long long>(wholeDigits, (long long)digits.size())));
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
    const long long padding = wholeDigits - (long long)std::min<long long>(wholeDigits, (long long)digits.size());
    if (whole.empty())
        return 0;
    if ((long long)whole.size() + padding > 10)
        return std::nullopt;
    whole.append(std::size_t(padding), '0');
    long long magnitude = 0;
    std::from_chars(whole.data(), whole.data() + whole.size(), magnitude);
    const long long milliseconds = negative ? -magnitude : magnitude;
    if (milliseconds < std::numeric_limits<std::int32_t>::min() || milliseconds > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return std::int32_t(milliseconds);
}
