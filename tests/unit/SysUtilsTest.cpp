// Outside text made fit for one line of a terminal.
#include "classlib/SysUtils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(EscapeControlCharacters, ControlCharactersAndBytesOfNoUtf8AreEscapedAndTheRestStays)
{
    struct Row {
        std::string Text;
        std::string Escaped;
    };
    const std::vector<Row> rows{
        {"", ""},
        {"Cambia il colore: 100% (\"rosso\") \\ fine", "Cambia il colore: 100% (\"rosso\") \\ fine"},
        {"perché è così – ✓ 𝄞", "perché è così – ✓ 𝄞"},
        {"due\nrighe\r\n", "due\\nrighe\\r\\n"},
        {"a\tb", "a\\tb"},
        {"\x1b[31mrosso\x1b[0m", "\\x1b[31mrosso\\x1b[0m"},
        {std::string("nul\0lo", 6), "nul\\x00lo"},
        {"del\x7f", "del\\x7f"},
        // C1 controls, as UTF-8 (U+009B, the one-byte CSI) and as lone bytes.
        {"\xc2\x9b" "31m", "\\xc2\\x9b31m"},
        {"\x9b" "31m", "\\x9b31m"},
        {"U+00A0:\xc2\xa0.", "U+00A0:\xc2\xa0."},
        // No UTF-8: a Latin-1 byte, a sequence cut short, an overlong form, a surrogate.
        {"Tess\xffivo", "Tess\\xffivo"},
        {"tronc\xe2\x82", "tronc\\xe2\\x82"},
        {"\xc0\xaf", "\\xc0\\xaf"},
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.Text));
        EXPECT_EQ(EscapeControlCharacters(row.Text), row.Escaped);
    }
}

} // namespace
