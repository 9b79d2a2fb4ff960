// Durations as the user types and reads them, in seconds, with either
// decimal separator.
#include "classlib/NumberFormat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

// Writes a text given with '.' as the separator in the locale's separator.
std::string InLocale(std::string Text, char Separator)
{
    for (char& c : Text)
        if (c == '.')
            c = Separator;
    return Text;
}

struct ParseCase {
    std::string Text; // With '.' standing for the locale's separator.
    std::optional<std::int32_t> Milliseconds;
};

TEST(SecondsTextToMilliseconds, ReadsTheLocalesNumbersExactly)
{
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
    };
    for (const char separator : {'.', ','}) {
        for (const ParseCase& entry : cases) {
            const std::string text = InLocale(entry.Text, separator);
            SCOPED_TRACE("'" + text + "'");
            EXPECT_EQ(SecondsTextToMilliseconds(text, separator), entry.Milliseconds);
        }
    }
}

TEST(SecondsTextToMilliseconds, OnlyTheLocalesSeparatorCounts)
{
    EXPECT_EQ(SecondsTextToMilliseconds("1,5", '.'), std::nullopt);
    EXPECT_EQ(SecondsTextToMilliseconds("1.5", ','), std::nullopt);
    EXPECT_EQ(SecondsTextToMilliseconds("1,5", ','), 1500);
}

TEST(MillisecondsToSecondsText, GeneralFormatInTheLocale)
{
    const std::vector<std::pair<std::int32_t, std::string>> cases{
        {2500, "2.5"}, {1000, "1"}, {1, "0.001"}, {0, "0"}, {-1000, "-1"}, {-1, "-0.001"},
        {2147483647, "2147483.647"}, {-2147483647 - 1, "-2147483.648"}, {1999, "1.999"},
    };
    for (const char separator : {'.', ','}) {
        for (const auto& [milliseconds, text] : cases) {
            SCOPED_TRACE(milliseconds);
            EXPECT_EQ(MillisecondsToSecondsText(milliseconds, separator), InLocale(text, separator));
        }
    }
}

TEST(MillisecondsToSecondsText, EveryDurationComesBackFromItsOwnText)
{
    std::mt19937 random(20261215);
    std::uniform_int_distribution<std::int32_t> any(INT32_MIN, INT32_MAX);
    std::vector<std::int32_t> values{INT32_MIN, INT32_MAX, 0, 1, -1, 999, 1001, 4095};
    for (std::int32_t small = -3000; small <= 3000; ++small)
        values.push_back(small);
    for (int count = 0; count < 100000; ++count)
        values.push_back(any(random));
    for (const char separator : {'.', ','})
        for (const std::int32_t milliseconds : values)
            ASSERT_EQ(SecondsTextToMilliseconds(MillisecondsToSecondsText(milliseconds, separator), separator), milliseconds)
                << MillisecondsToSecondsText(milliseconds, separator);
}

TEST(FloatToStr, UsesUpToFifteenSignificantDigits)
{
    EXPECT_EQ(FloatToStr(1.0L / 3.0L, '.'), "0.333333333333333");
    EXPECT_EQ(FloatToStr(2.5L, ','), "2,5");
    EXPECT_EQ(FloatToStr(1e20L, '.'), "1e+20");
}

} // namespace

namespace {

TEST(LocaleDecimalSeparator, FollowsTheUsersLocale)
{
    const char* variable = std::getenv("LC_ALL");
    const std::string locale = variable ? variable : "";
    if (locale.starts_with("it_IT"))
        EXPECT_EQ(LocaleDecimalSeparator(), ',');
    else if (locale == "C" || locale.starts_with("C.") || locale.starts_with("en_US"))
        EXPECT_EQ(LocaleDecimalSeparator(), '.');
    else
        GTEST_SKIP() << "no expectation for the locale '" << locale << "'";
}

} // namespace
