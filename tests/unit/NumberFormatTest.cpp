// Durations as the user types and reads them, in seconds, as the locales
// write numbers: '.' or ',' with ASCII digits, and the Persian and Arabic
// separator with their digits.
#include "classlib/NumberFormat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

// The members are the decimal separator, the minus sign and the zero digit. The first two are
// strings because one sign may take several bytes in UTF-8 or carry a mark before it; the other
// digits follow from the zero by adding 1 to 9.
const TFormatSettings Point{".", "-", U'0'};
const TFormatSettings Comma{",", "-", U'0'};
// As Persian (fa_IR) and Arabic (ar_EG) locales write numbers: the Arabic
// decimal separator, a minus sign that carries its direction mark, and
// Extended Arabic-Indic or Arabic-Indic digits.
const TFormatSettings Persian{"\u066B", "\u200E\u2212", U'\u06F0'};
const TFormatSettings Arabic{"\u066B", "\u061C-", U'\u0660'};

// Each entry copies the settings above, so this vector must stay below them: objects of one source
// file are initialised in the order of their definitions. The names serve only in failure
// messages.
const std::vector<std::pair<const char*, TFormatSettings>> Locales{
    {"point", Point}, {"comma", Comma}, {"Persian", Persian}, {"Arabic", Arabic}};

// Writes a text given with ASCII digits and '.' as the separator in the
// locale's digits and separator.
std::string InLocale(const std::string& Text, const TFormatSettings& Locale)
{
    // The text is walked byte by byte, which works because digits, '.' and '-' are ASCII. Bytes of
    // the non-ASCII cases, such as a no-break space, fall to the last branch and pass through
    // unchanged, and so do the exponent's 'e' and the signs.
    std::string local;
    for (const char c : Text) {
        if (c >= '0' && c <= '9') {
            // A digit from U+0080 on is written as two bytes of UTF-8, which reaches only to
            // U+07FF; a locale with a higher zero digit would need a longer form. For '5' in
            // Persian, 0x6F0 + 5 = 0x6F5 gives 0xC0 | 0x1B = 0xDB and 0x80 | 0x35 = 0xB5.
            const char32_t digit = Locale.ZeroDigit + char32_t(c - '0');
            local += digit < 0x80 ? std::string(1, char(digit))
                                  : std::string{char(0xC0 | (digit >> 6)), char(0x80 | (digit & 0x3F))};
        } else if (c == '.') {
            local += Locale.DecimalSeparator;
        } else {
            local += c;
        }
    }
    return local;
}

struct ParseCase {
    std::string Text; // With '.' standing for the locale's separator.
    // Empty where the text must be refused, which keeps a refusal apart from a valid duration of
    // 0.
    std::optional<std::int32_t> Milliseconds;
};

TEST(SecondsTextToMilliseconds, ReadsTheLocalesNumbersExactly)
{
    // Digits beyond the millisecond are cut off towards zero, not rounded: 1.9999 gives 1999,
    // -1.9999 gives -1999, and 1.5E-3 s, which is 1.5 ms, gives 1. Results outside 32 bits are
    // refused, but a zero before a huge exponent is still 0. The length limit counts characters,
    // not bytes: in Persian the accepted entry of 255 characters takes 510 bytes. White space
    // counts towards it too, so 254 spaces and "12" are one character too long.
    const std::vector<ParseCase> cases{
        {"0", 0},
        {"-1", -1000},
        {"2.5", 2500},
        {"1.9999", 1999},
        {"-1.9999", -1999},
        {"0.001", 1},
        {"0.0009", 0},
        {"-0.0009", 0},
        {"  3.25  ", 3250},
        {"\t4\t", 4000},
        {"+7", 7000},
        {"1e3", 1000000},
        {"1.5E-3", 1},
        {"25e-1", 2500},
        {".5", 500},
        {"5.", 5000},
        {"2147483.647", 2147483647},
        {"-2147483.648", -2147483647 - 1},
        {"2147483.648", std::nullopt},
        {"-2147483.649", std::nullopt},
        {"1e10", std::nullopt},
        {"1e999999999999", std::nullopt},
        {"0e999999999999", 0},
        {"1e-999999999999", 0},
        {"000000000000000001.5", 1500},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {".", std::nullopt},
        {"-", std::nullopt},
        {"1e", std::nullopt},
        {"1e+", std::nullopt},
        {"1 000", std::nullopt},
        {"1.5.5", std::nullopt},
        {"nan", std::nullopt},
        {"inf", std::nullopt},
        {"-inf", std::nullopt},
        {"0x10", std::nullopt},
        {"12s", std::nullopt},
        {std::string(255, '9'), std::nullopt},
        {"0." + std::string(253, '0'), 0},
        // The field holds 255 characters: a longer entry is refused whole,
        // not read as the 0 ms its first 255 characters would give.
        {"0." + std::string(254, '0'), std::nullopt},
        {std::string(300, '0') + "2.5", std::nullopt},
        {std::string(254, ' ') + "12", std::nullopt},
        // White space and invisible format characters around the number, as
        // pasted from a terminal or a right-to-left text.
        {"2\n", 2000},
        {"\r\n2.5\r\n", 2500},
        {"\v\f3\u0085", 3000},
        {"\u00A02\u00A0", 2000},
        {"\u2007\u202F\u30004\u2028\u2029", 4000},
        {"\u200F2.5\u200E", 2500},
        {"\u061C-1\u200B", -1000},
        {"\uFEFF6\u2060", 6000},
        {"\u202B\u20661.5\u2069\u202C", 1500},
        // Inside the number they are no part of it.
        {"1\u00A0000", std::nullopt},
        {"1\u200E.5", std::nullopt},
        {"-\u00A01", std::nullopt},
        {"\u00AD1", 1000}, // the soft hyphen is an invisible format character too
        {"\u20131", std::nullopt},
    };
    for (const auto& [name, locale] : Locales) {
        for (const ParseCase& entry : cases) {
            // In every locale the same table must give the same results, so a case added to it has
            // to hold for all four. The minus stays an ASCII '-' here, which the Persian and
            // Arabic settings must therefore accept beside their own sign.
            const std::string text = InLocale(entry.Text, locale);
            SCOPED_TRACE(std::string(name) + " '" + text + "'");
            EXPECT_EQ(SecondsTextToMilliseconds(text, locale), entry.Milliseconds);
        }
    }
}

TEST(SecondsTextToMilliseconds, ReadsAsciiDigitsAndTheLocales)
{
    struct Case {
        std::string Text;
        // A reference, so the settings must outlive the table; the constants at the top of the
        // file do.
        const TFormatSettings& Locale;
        std::optional<std::int32_t> Milliseconds;
    };
    // With Persian or Arabic settings, ASCII, Persian and Arabic digits are all read, even mixed
    // in one number, and the minus may come without its direction mark. With ASCII settings the
    // other digits are refused: Persian 1.5 is no number to Point.
    const std::vector<Case> cases{
        {"1\u066B5", Persian, 1500},
        {"\u06F1\u066B\u06F5", Persian, 1500},
        {"\u0662\u066B\u0665", Persian, 2500},
        {"\u0662\u066B\u0665", Arabic, 2500},
        {"\u06F1\u066B\u06F5", Arabic, 1500},
        {"1\u066B\u06F5", Persian, 1500},
        {"\u200E\u2212\u06F2", Persian, -2000},
        {"\u2212\u06F2", Persian, -2000},
        {"\u061C-\u0662", Arabic, -2000},
        {"\u06F1e\u06F3", Persian, 1000000},
        {"\u06F1\u066B\u06F5", Point, std::nullopt},
        {"\u0661\u0665", Comma, std::nullopt},
        {"\u0967", Persian, std::nullopt}, // Devanagari one: no digit of the locale
        {"\uFF11", Point, std::nullopt},   // full-width one
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.Text);
        EXPECT_EQ(SecondsTextToMilliseconds(entry.Text, entry.Locale), entry.Milliseconds);
    }
}

TEST(SecondsTextToMilliseconds, OnlyTheLocalesSeparatorCounts)
{
    // The other locale's separator is refused rather than skipped as a thousands mark, since "1,5"
    // read as 15 would make the duration ten times too long.
    EXPECT_EQ(SecondsTextToMilliseconds("1,5", Point), std::nullopt);
    EXPECT_EQ(SecondsTextToMilliseconds("1.5", Comma), std::nullopt);
    EXPECT_EQ(SecondsTextToMilliseconds("1,5", Comma), 1500);
    EXPECT_EQ(SecondsTextToMilliseconds("1\u066B5", Point), std::nullopt);
    // Where the locale's separator is no ASCII character, '.' cannot stand
    // for anything else and is read as the separator too.
    EXPECT_EQ(SecondsTextToMilliseconds("1.5", Persian), 1500);
    EXPECT_EQ(SecondsTextToMilliseconds("\u0661.\u0665", Arabic), 1500);
    EXPECT_EQ(SecondsTextToMilliseconds("1,5", Persian), std::nullopt);
    // U+066C is the Arabic thousands separator. Grouping is refused here as well, so the text is
    // not taken for 1500 s.
    EXPECT_EQ(SecondsTextToMilliseconds("1\u066C500", Persian), std::nullopt);
}

TEST(MillisecondsToSecondsText, GeneralFormatInTheLocale)
{
    const std::vector<std::pair<std::int32_t, std::string>> cases{
        {2500, "2.5"}, {1000, "1"}, {1, "0.001"}, {0, "0"}, {-1000, "-1"}, {-1, "-0.001"},
        {2147483647, "2147483.647"}, {-2147483647 - 1, "-2147483.648"}, {1999, "1.999"},
    };
    for (const auto& [name, locale] : Locales) {
        for (const auto& [milliseconds, text] : cases) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(milliseconds));
            const std::string local = InLocale(text, locale);
            EXPECT_EQ(MillisecondsToSecondsText(milliseconds, locale),
                text.starts_with('-') ? locale.NegativeSign + local.substr(1) : local);
        }
    }
    EXPECT_EQ(MillisecondsToSecondsText(2500, Persian), "\u06F2\u066B\u06F5");
    EXPECT_EQ(MillisecondsToSecondsText(-1500, Arabic), "\u061C-\u0661\u066B\u0665");
}

TEST(MillisecondsToSecondsText, EveryDurationComesBackFromItsOwnText)
{
    // The fixed seed makes each run draw the same values, so a failure can be repeated.
    std::mt19937 random(20261215);
    std::uniform_int_distribution<std::int32_t> any(INT32_MIN, INT32_MAX);
    std::vector<std::int32_t> values{INT32_MIN, INT32_MAX, 0, 1, -1, 999, 1001, 4095};
    // Small durations are tried without gaps because reading cuts off instead of rounding: if 1001
    // passed through a binary fraction slightly under 1.001 s, it would come back as 1000.
    for (std::int32_t small = -3000; small <= 3000; ++small)
        values.push_back(small);
    for (int count = 0; count < 100000; ++count)
        values.push_back(any(random));
    // The assertion ends the test at the first mismatch. There are 106009 values for each of the
    // four locales, and one fault in the conversion could otherwise print hundreds of thousands of
    // failures.
    for (const auto& [name, locale] : Locales)
        for (const std::int32_t milliseconds : values)
            ASSERT_EQ(SecondsTextToMilliseconds(MillisecondsToSecondsText(milliseconds, locale), locale), milliseconds)
                << name << " " << MillisecondsToSecondsText(milliseconds, locale);
}

TEST(FloatToStr, UsesUpToFifteenSignificantDigits)
{
    // The zero before the separator is not a significant digit, so fifteen threes follow it.
    EXPECT_EQ(FloatToStr(1.0L / 3.0L, Point), "0.333333333333333");
    EXPECT_EQ(FloatToStr(2.5L, Comma), "2,5");
    EXPECT_EQ(FloatToStr(1e20L, Point), "1e+20");
    EXPECT_EQ(FloatToStr(1e20L, Persian), "\u06F1e+\u06F2\u06F0");
    // The locale's minus goes before the number only; the exponent keeps an ASCII '-' or '+',
    // though its digits are the locale's.
    EXPECT_EQ(FloatToStr(-1e-20L, Arabic), "\u061C-\u0661e-\u0662\u0660");
}

} // namespace

namespace {

TEST(LocaleFormatSettings, FollowsTheUsersLocale)
{
    // One run sees one locale, so the branches below are covered only by running the test under
    // different values of LC_ALL. getenv returns null for an unset variable, and a std::string
    // must not be built from null.
    const char* variable = std::getenv("LC_ALL");
    const std::string locale = variable ? variable : "";
    const TFormatSettings settings = LocaleFormatSettings();
    if (locale.starts_with("it_IT")) {
        EXPECT_EQ(settings.DecimalSeparator, ",");
        EXPECT_EQ(settings.ZeroDigit, U'0');
    } else if (locale == "C" || locale.starts_with("C.") || locale.starts_with("en_US")) {
        EXPECT_EQ(settings.DecimalSeparator, ".");
        EXPECT_EQ(settings.ZeroDigit, U'0');
        EXPECT_EQ(settings.NegativeSign, "-");
    } else if (locale.starts_with("fa_IR")) {
        // Comparing with the constants ties the settings written by hand for the tests above to
        // what the real locale yields.
        EXPECT_EQ(settings.DecimalSeparator, Persian.DecimalSeparator);
        EXPECT_EQ(settings.ZeroDigit, Persian.ZeroDigit);
        EXPECT_EQ(settings.NegativeSign, Persian.NegativeSign);
    } else if (locale.starts_with("ar_EG")) {
        EXPECT_EQ(settings.DecimalSeparator, Arabic.DecimalSeparator);
        EXPECT_EQ(settings.ZeroDigit, Arabic.ZeroDigit);
        EXPECT_EQ(settings.NegativeSign, Arabic.NegativeSign);
    } else {
        GTEST_SKIP() << "no expectation for the locale '" << locale << "'";
    }
}

} // namespace
