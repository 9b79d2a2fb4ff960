// Reads a form description: the text that lists a form's components with
// their properties and nested children, and binds their events by name.
//
//   object FormMain: TFormMain
//     Caption = 'Main'
//     object ButtonOk: TButton
//       Left = 8
//       OnClick = ButtonOkClick
//     end
//   end
#pragma once

#include "classlib/Components.h"
#include "classlib/Graphics.h"
#include "classlib/HintInfo.h"

#include <string>
#include <string_view>
#include <vector>

class TForm;

// One property value as written in a description.
class TPropertyValue {
public:
    enum class TKind { Integer, String, Identifier, Set };

    static TPropertyValue Integer(long long Value);
    static TPropertyValue String(std::string Text);
    static TPropertyValue Identifier(std::string Name);
    static TPropertyValue Set(std::vector<std::string> Items);

    TKind Kind() const { return kind_; }
    // Each accessor raises EFormReadError when the value is of another kind.
    int AsInteger() const;
    const std::string& AsString() const;
    const std::string& AsIdentifier() const;
    bool AsBoolean() const;
    const std::vector<std::string>& AsSet() const;
    // A colour constant by name, or a number.
    TColor AsColor() const;

private:
    TPropertyValue(TKind Kind) : kind_(Kind) {}

    TKind kind_;
    long long integer_ = 0;
    std::string text_;
    std::vector<std::string> items_;
};

class TFormReader {
public:
    // Builds every component the description lists into Form, which owns
    // them; sets their properties, assigns the form's fields and binds its
    // handlers by name. Raises EFormReadError naming the line and the name
    // for anything it cannot read: nothing is skipped silently.
    static void ReadForm(TForm& Form, std::string_view Description);

    // The form's handler that an event property names.
    TNotifyEvent NotifyEvent(const TPropertyValue& Value) const;
    TShowHintEvent ShowHintEvent(const TPropertyValue& Value) const;

private:
    struct TToken {
        enum class TKind { Identifier, Integer, String, Symbol, End } Kind = TKind::End;
        std::string Text;
        long long Number = 0;
        int Line = 0;
    };

    TFormReader(TForm& Form, std::string_view Description);

    void ReadObject(TComponent* Parent);
    TComponent& CreateComponent(const TToken& Name, const TToken& Class, TComponent* Parent);
    void ReadPropertyOf(TComponent& Component);
    TPropertyValue ReadValue();
    std::string ReadDottedName();

    const TToken& Peek();
    TToken Next();
    TToken Expect(TToken::TKind Kind, std::string_view What);
    bool PeekIsWord(std::string_view Word);
    [[noreturn]] void Fail(int Line, const std::string& Message) const;

    TToken Scan();
    std::string ScanString();

    TForm& form_;
    std::string_view text_;
    std::size_t at_ = 0;
    int line_ = 1;
    TToken peeked_;
    bool hasPeeked_ = false;
};
