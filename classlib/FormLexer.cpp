/*
 * Cuts a form description into tokens, going through the text from front to back. Peek and Next
 * share a buffer of one token, which Scan fills: it skips white space, then picks a scanning
 * method by the first character. Those methods advance at_ together, each leaving it just past
 * what it took, so the next scan starts there. Text that forms no token ends in FailAtLine, which
 * throws.
 */
#include "classlib/FormLexer.h"

#include "classlib/SysUtils.h"

#include <cctype>
#include <cstdint>

namespace {

// The casts to unsigned char in these tests matter where char is signed: a byte of a UTF-8 letter
// would be negative, which the cctype functions do not accept.
bool IsSpace(char C)
{
    return std::isspace(static_cast<unsigned char>(C));
}

bool IsDigit(char C)
{
    return std::isdigit(static_cast<unsigned char>(C));
}

bool IsWordStart(char C)
{
    return std::isalpha(static_cast<unsigned char>(C)) || C == '_';
}

bool IsWordChar(char C)
{
    return std::isalnum(static_cast<unsigned char>(C)) || C == '_';
}

// Appends the code point as one to four UTF-8 bytes, each byte after the first carrying six bits.
// 233 takes the second branch: 0xC0 | 3 and 0x80 | 0x29 give the bytes C3 A9.
void AppendUtf8(std::string& Text, unsigned long CodePoint)
{
    if (CodePoint < 0x80) {
        Text += char(CodePoint);
    } else if (CodePoint < 0x800) {
        Text += char(0xC0 | (CodePoint >> 6));
        Text += char(0x80 | (CodePoint & 0x3F));
    } else if (CodePoint < 0x10000) {
        Text += char(0xE0 | (CodePoint >> 12));
        Text += char(0x80 | ((CodePoint >> 6) & 0x3F));
        Text += char(0x80 | (CodePoint & 0x3F));
    } else {
        Text += char(0xF0 | (CodePoint >> 18));
        Text += char(0x80 | ((CodePoint >> 12) & 0x3F));
        Text += char(0x80 | ((CodePoint >> 6) & 0x3F));
        Text += char(0x80 | (CodePoint & 0x3F));
    }
}

} // namespace

void FailAtLine(int Line, const std::string& Message)
{
    throw EFormReadError("Form description, line " + std::to_string(Line) + ": " + Message);
}

const TFormToken& TFormLexer::Peek()
{
    if (!hasPeeked_) {
        peeked_ = Scan();
        hasPeeked_ = true;
    }
    return peeked_;
}

// Clearing the flag makes the following call scan on. The token is returned as a copy, since the
// next scan overwrites the buffer; a reference from Peek lasts only until then.
TFormToken TFormLexer::Next()
{
    Peek();
    hasPeeked_ = false;
    return peeked_;
}

TFormToken TFormLexer::Scan()
{
    SkipSpace();
    // The end moves nothing, so asking again gives the same token. Its text serves messages that
    // quote what was found.
    if (at_ >= text_.size()) {
        TFormToken end;
        end.Line = line_;
        end.Text = "end of text";
        return end;
    }
    const char first = text_[at_];
    if (IsWordStart(first))
        return ScanWord();
    if (AtNumber())
        return ScanNumber();
    TFormToken token;
    token.Line = line_;
    if (first == '\'' || first == '#') {
        token.Kind = TFormToken::TKind::String;
        token.Text = ScanString();
        return token;
    }
    if (std::string_view(":=[],.").find(first) != std::string_view::npos) {
        ++at_;
        token.Kind = TFormToken::TKind::Symbol;
        token.Text = std::string(1, first);
        return token;
    }
    FailAtLine(line_, std::string("unexpected character '") + first + "'");
}

void TFormLexer::SkipSpace()
{
    while (at_ < text_.size() && IsSpace(text_[at_])) {
        if (text_[at_] == '\n')
            ++line_;
        ++at_;
    }
}

TFormToken TFormLexer::ScanWord()
{
    const std::size_t start = at_;
    while (at_ < text_.size() && IsWordChar(text_[at_]))
        ++at_;
    TFormToken token;
    token.Kind = TFormToken::TKind::Identifier;
    token.Text = std::string(text_.substr(start, at_ - start));
    token.Line = line_;
    return token;
}

// A number is decimal, with a minus sign right before its first digit for a
// negative one, or hexadecimal after a '$'.
bool TFormLexer::AtNumber() const
{
    const char first = text_[at_];
    const bool negative = first == '-' && at_ + 1 < text_.size() && IsDigit(text_[at_ + 1]);
    return IsDigit(first) || negative || first == '$';
}

TFormToken TFormLexer::ScanNumber()
{
    const std::size_t start = at_;
    const bool negative = text_[at_] == '-';
    const int base = text_[at_] == '$' ? 16 : 10;
    at_ += negative || base == 16 ? 1 : 0;
    long long number = 0;
    std::size_t digits = 0;
    for (int digit = ScanDigit(base); digit >= 0; digit = ScanDigit(base)) {
        // Tested before multiplying, as signed overflow is undefined. In base 10 with number at
        // 922337203685477580, a digit 7 gives exactly INT64_MAX and passes, while an 8 lowers the
        // bound to 922337203685477579 and fails. The magnitude stays within INT64_MAX, so negating
        // it below cannot overflow.
        if (number > (INT64_MAX - digit) / base)
            FailAtLine(line_, "number too large: '" + std::string(text_.substr(start, at_ - start + 1)) + "'");
        number = number * base + digit;
        ++at_;
        ++digits;
    }
    TFormToken token;
    token.Text = std::string(text_.substr(start, at_ - start));
    token.Line = line_;
    // Refuses a lone '$', and a number that runs into a word, such as 12ab, which would otherwise
    // be split into two tokens.
    if (digits == 0 || (at_ < text_.size() && IsWordChar(text_[at_])))
        FailAtLine(line_, "malformed number '" + token.Text + "'");
    token.Kind = TFormToken::TKind::Integer;
    token.Number = negative ? -number : number;
    return token;
}

// The value of the digit at the current position in Base, or -1 when there
// is none.
int TFormLexer::ScanDigit(int Base) const
{
    if (at_ >= text_.size())
        return -1;
    const char c = text_[at_];
    if (IsDigit(c))
        return c - '0';
    // Either case is taken: 'F' becomes 'f', and 'f' - 'a' + 10 is 15.
    if (Base == 16 && std::isxdigit(static_cast<unsigned char>(c)))
        return std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
    return -1;
}

// A string is a run of quoted parts ('it''s') and character codes (#233),
// written next to each other.
std::string TFormLexer::ScanString()
{
    std::string text;
    while (at_ < text_.size() && (text_[at_] == '\'' || text_[at_] == '#')) {
        if (text_[at_] == '#')
            ScanCharacterCode(text);
        else
            ScanQuotedPart(text);
    }
    return text;
}

void TFormLexer::ScanCharacterCode(std::string& Text)
{
    ++at_;
    unsigned long code = 0;
    std::size_t digits = 0;
    // At most eight digits keep code below 100000000, which fits even a 32-bit unsigned long, so
    // the range test below sees the value unwrapped.
    while (at_ < text_.size() && IsDigit(text_[at_]) && digits < 8) {
        code = code * 10 + unsigned(text_[at_] - '0');
        ++at_;
        ++digits;
    }
    if (digits == 0 || code > 0x10FFFF)
        FailAtLine(line_, "malformed character code in a string");
    AppendUtf8(Text, code);
}

void TFormLexer::ScanQuotedPart(std::string& Text)
{
    ++at_;
    for (;;) {
        // A quoted part may not run over the end of a line. This also keeps line_ right, as only
        // SkipSpace counts lines.
        if (at_ >= text_.size() || text_[at_] == '\n')
            FailAtLine(line_, "unterminated string");
        if (text_[at_] == '\'') {
            // In 'it''s' the quote after "it" is followed by another: both are passed and one is
            // added to the text. A quote with none after it closes the part.
            const bool doubled = at_ + 1 < text_.size() && text_[at_ + 1] == '\'';
            at_ += doubled ? 2 : 1;
            if (!doubled)
                return;
            Text += '\'';
            continue;
        }
        Text += text_[at_++];
    }
}
