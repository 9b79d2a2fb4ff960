// The words of a form description: names, numbers, strings and the symbols
// between them, each with the line it starts on.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct TFormToken {
    enum class TKind { Identifier, Integer, String, Symbol, End } Kind = TKind::End;
    // The text as written; a string's is its value, with quotes and
    // character codes resolved.
    std::string Text;
    long long Number = 0;
    int Line = 0;

    bool IsSymbol(char Symbol) const { return Kind == TKind::Symbol && Text.size() == 1 && Text[0] == Symbol; }
    bool IsWord(std::string_view Word) const { return Kind == TKind::Identifier && Text == Word; }
};

// Reads tokens one by one, with one token of look-ahead. Raises
// EFormReadError naming the line for text that is no token.
class TFormLexer {
public:
    explicit TFormLexer(std::string_view Text) : text_(Text) {}

    const TFormToken& Peek();
    TFormToken Next();

private:
    TFormToken Scan();
    void SkipSpace();
    TFormToken ScanWord();
    TFormToken ScanNumber();
    int ScanDigit(int Base) const;
    std::string ScanString();
    void ScanCharacterCode(std::string& Text);
    void ScanQuotedPart(std::string& Text);
    bool AtNumber() const;

    std::string_view text_;
    std::size_t at_ = 0;
    int line_ = 1;
    TFormToken peeked_;
    bool hasPeeked_ = false;
};

// Every failure to read a description names its line in the same words.
[[noreturn]] void FailAtLine(int Line, const std::string& Message);
