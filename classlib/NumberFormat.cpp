#include "classlib/NumberFormat.h"

#include <QChar>
#include <QLocale>
#include <QString>

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

namespace {

// The code points of UTF-8 text; what is no valid UTF-8 becomes the
// replacement character, which no number holds.
std::u32string CodePoints(std::string_view Text)
{
    const QList<uint> points = QString::fromUtf8(Text.data(), qsizetype(Text.size())).toUcs4();
    return std::u32string(points.begin(), points.end());
}

std::string Utf8(std::u32string_view Text)
{
    return QString::fromUcs4(Text.data(), qsizetype(Text.size())).toStdString();
}

// White space (line ends and the no-break spaces included) and the
// invisible format characters (direction marks, zero-width spaces, the
// byte-order mark) that copying from a terminal or a right-to-left text
// leaves around a number.
bool IsBlankOrInvisible(char32_t C)
{
    return QChar::isSpace(C) || QChar::category(C) == QChar::Other_Format;
}

std::u32string_view TrimBlanksAndInvisibles(std::u32string_view Text)
{
    while (!Text.empty() && IsBlankOrInvisible(Text.front()))
        Text.remove_prefix(1);
    while (!Text.empty() && IsBlankOrInvisible(Text.back()))
        Text.remove_suffix(1);
    return Text;
}

constexpr char32_t ArabicIndicZero = U'\u0660';
constexpr char32_t ExtendedArabicIndicZero = U'\u06F0';

// The value of a digit the user may type: ASCII, the locale's own, and in
// Arabic script both forms of Arabic-Indic digits, which keyboards of the
// region give either of.
std::optional<int> DigitValue(char32_t C, char32_t LocaleZero)
{
    std::array<char32_t, 3> zeros{U'0', LocaleZero, LocaleZero};
    if (LocaleZero == ArabicIndicZero || LocaleZero == ExtendedArabicIndicZero)
        zeros = {U'0', ArabicIndicZero, ExtendedArabicIndicZero};
    for (const char32_t zero : zeros)
        if (C >= zero && C <= zero + 9)
            return int(C - zero);
    return std::nullopt;
}

// The text without its invisible format characters: a locale's signs carry
// direction marks, which trimming has taken off the entry.
std::u32string WithoutInvisibles(std::u32string_view Text)
{
    std::u32string visible;
    for (const char32_t c : Text)
        if (QChar::category(c) != QChar::Other_Format)
            visible += c;
    return visible;
}

bool TakePrefix(std::u32string_view& Text, std::u32string_view Prefix)
{
    if (Prefix.empty() || !Text.starts_with(Prefix))
        return false;
    Text.remove_prefix(Prefix.size());
    return true;
}

// Takes a sign off the front of the text; true when it is a minus.
bool TakeSign(std::u32string_view& Text, std::u32string_view LocaleMinus)
{
    if (TakePrefix(Text, U"+"))
        return false;
    return TakePrefix(Text, U"-") || TakePrefix(Text, U"\u2212") || TakePrefix(Text, LocaleMinus);
}

// Exponents beyond this make any non-zero mantissa overflow or vanish, so
// reading stops growing them there.
constexpr long long ExponentLimit = 100000;

// The number read so far: its mantissa's digits, how many of them stand
// before the separator, and the exponent.
struct TDecimal {
    bool Negative = false;
    std::string Digits;
    long long IntegerDigits = 0;
    long long Exponent = 0;
};

std::optional<TDecimal> ReadDecimal(std::u32string_view Rest, const TFormatSettings& Settings)
{
    const std::u32string separator = CodePoints(Settings.DecimalSeparator);
    const bool pointToo = separator.size() != 1 || separator.front() >= 0x80;
    const auto takeDigits = [&](auto&& Take) {
        while (!Rest.empty()) {
            const auto digit = DigitValue(Rest.front(), Settings.ZeroDigit);
            if (!digit)
                break;
            Take(*digit);
            Rest.remove_prefix(1);
        }
    };
    TDecimal number;
    number.Negative = TakeSign(Rest, WithoutInvisibles(CodePoints(Settings.NegativeSign)));
    takeDigits([&](int Digit) {
        number.Digits += char('0' + Digit);
        ++number.IntegerDigits;
    });
    if (TakePrefix(Rest, separator) || (pointToo && TakePrefix(Rest, U".")))
        takeDigits([&](int Digit) { number.Digits += char('0' + Digit); });
    if (number.Digits.empty())
        return std::nullopt;
    if (TakePrefix(Rest, U"e") || TakePrefix(Rest, U"E")) {
        const bool negativeExponent = TakeSign(Rest, U"");
        if (Rest.empty() || !DigitValue(Rest.front(), Settings.ZeroDigit))
            return std::nullopt;
        takeDigits([&](int Digit) { number.Exponent = std::min(ExponentLimit, number.Exponent * 10 + Digit); });
        if (negativeExponent)
            number.Exponent = -number.Exponent;
    }
    if (!Rest.empty())
        return std::nullopt;
    return number;
}

// Seconds to milliseconds moves the separator three places right; the
// digits left of it then are the truncated milliseconds.
std::optional<std::int32_t> TruncatedMilliseconds(const TDecimal& Number)
{
    const std::string& digits = Number.Digits;
    const long long wholeDigits = Number.IntegerDigits + Number.Exponent + 3;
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
    const long long milliseconds = Number.Negative ? -magnitude : magnitude;
    if (milliseconds < std::numeric_limits<std::int32_t>::min() || milliseconds > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return std::int32_t(milliseconds);
}

} // namespace

TFormatSettings LocaleFormatSettings()
{
    const QLocale locale = QLocale::system();
    const QList<uint> zero = locale.zeroDigit().toUcs4();
    return {locale.decimalPoint().toStdString(), locale.negativeSign().toStdString(),
        zero.size() == 1 ? char32_t(zero.front()) : U'0'};
}

std::string FloatToStr(long double Value, const TFormatSettings& Settings)
{
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), Value, std::chars_format::general, 15);
    std::string text;
    for (const char c : std::string_view(buffer.data(), result.ptr)) {
        if (c >= '0' && c <= '9')
            text += Utf8(std::u32string(1, Settings.ZeroDigit + char32_t(c - '0')));
        else if (c == '.')
            text += Settings.DecimalSeparator;
        else if (c == '-' && text.empty())
            text += Settings.NegativeSign;
        else
            text += c;
    }
    return text;
}

std::string MillisecondsToSecondsText(std::int32_t Milliseconds, const TFormatSettings& Settings)
{
    return FloatToStr(static_cast<long double>(Milliseconds) / 1000.0L, Settings);
}

std::optional<std::int32_t> SecondsTextToMilliseconds(std::string_view Text, const TFormatSettings& Settings)
{
    // Counted as the edit line counts its length.
    if (std::size_t(QString::fromUtf8(Text.data(), qsizetype(Text.size())).size()) > MaxDurationTextLength)
        return std::nullopt;
    const std::u32string text = CodePoints(Text);
    const auto number = ReadDecimal(TrimBlanksAndInvisibles(text), Settings);
    return number ? TruncatedMilliseconds(*number) : std::nullopt;
}
