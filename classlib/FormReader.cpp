#include "classlib/FormReader.h"

#include "classlib/Application.h"
#include "classlib/Controls.h"
#include "classlib/Dialogs.h"
#include "classlib/Forms.h"
#include "classlib/SysUtils.h"

#include <array>
#include <cctype>
#include <map>

namespace {

using TComponentFactory = std::unique_ptr<TComponent> (*)(TComponent* Owner);

template <class T>
std::unique_ptr<TComponent> CreateInstance(TComponent* Owner)
{
    return std::make_unique<T>(Owner);
}

struct TRegisteredClass {
    std::string_view Name;
    TComponentFactory Create;
};

// The classes a description may name for the components inside a form.
constexpr std::array RegisteredClasses{
    TRegisteredClass{"TApplicationEvents", CreateInstance<TApplicationEvents>},
    TRegisteredClass{"TButton", CreateInstance<TButton>},
    TRegisteredClass{"TCheckBox", CreateInstance<TCheckBox>},
    TRegisteredClass{"TColorDialog", CreateInstance<TColorDialog>},
    TRegisteredClass{"TGroupBox", CreateInstance<TGroupBox>},
    TRegisteredClass{"TPanel", CreateInstance<TPanel>},
};

TComponentFactory FindClass(std::string_view Name)
{
    for (const auto& registered : RegisteredClasses)
        if (registered.Name == Name)
            return registered.Create;
    return nullptr;
}

const std::map<std::string_view, TColor>& ColorNames()
{
    static const std::map<std::string_view, TColor> names{
        {"clBlack", clBlack}, {"clWhite", clWhite}, {"clSilver", clSilver}, {"clGray", clGray},
        {"clBlue", clBlue}, {"clGreen", clGreen}, {"clRed", clRed}, {"clWindowText", clWindowText},
        {"clBtnFace", clBtnFace}, {"clInfoText", clInfoText}, {"clInfoBk", clInfoBk},
    };
    return names;
}

[[noreturn]] void WrongKind(std::string_view Expected)
{
    throw EFormReadError("expected " + std::string(Expected));
}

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

// The form's handler that Value names, bound to the form; it must fit an
// event of type TEvent.
template <class TEvent>
TEvent HandlerOfKind(TForm& Form, const TPropertyValue& Value, std::string_view EventKind)
{
    const std::string& name = Value.AsIdentifier();
    const TPublishedMethod* method = Form.FindMethod(name);
    if (!method)
        throw EFormReadError("unknown handler '" + name + "'");
    TEventHandler handler = method->Bind(Form);
    if (!std::holds_alternative<TEvent>(handler))
        throw EFormReadError("handler '" + name + "' does not fit " + std::string(EventKind));
    return std::get<TEvent>(handler);
}

} // namespace

TPropertyValue TPropertyValue::Integer(long long Value)
{
    TPropertyValue value(TKind::Integer);
    value.integer_ = Value;
    return value;
}

TPropertyValue TPropertyValue::String(std::string Text)
{
    TPropertyValue value(TKind::String);
    value.text_ = std::move(Text);
    return value;
}

TPropertyValue TPropertyValue::Identifier(std::string Name)
{
    TPropertyValue value(TKind::Identifier);
    value.text_ = std::move(Name);
    return value;
}

TPropertyValue TPropertyValue::Set(std::vector<std::string> Items)
{
    TPropertyValue value(TKind::Set);
    value.items_ = std::move(Items);
    return value;
}

int TPropertyValue::AsInteger() const
{
    if (kind_ != TKind::Integer || integer_ < INT32_MIN || integer_ > INT32_MAX)
        WrongKind("a 32-bit integer");
    return int(integer_);
}

const std::string& TPropertyValue::AsString() const
{
    if (kind_ != TKind::String)
        WrongKind("a string");
    return text_;
}

const std::string& TPropertyValue::AsIdentifier() const
{
    if (kind_ != TKind::Identifier)
        WrongKind("a name");
    return text_;
}

bool TPropertyValue::AsBoolean() const
{
    if (kind_ == TKind::Identifier && text_ == "True")
        return true;
    if (kind_ == TKind::Identifier && text_ == "False")
        return false;
    WrongKind("True or False");
}

const std::vector<std::string>& TPropertyValue::AsSet() const
{
    if (kind_ != TKind::Set)
        WrongKind("a set");
    return items_;
}

TColor TPropertyValue::AsColor() const
{
    if (kind_ == TKind::Integer && integer_ >= 0 && integer_ <= UINT32_MAX)
        return TColor(integer_);
    if (kind_ == TKind::Identifier) {
        const auto found = ColorNames().find(text_);
        if (found != ColorNames().end())
            return found->second;
    }
    WrongKind("a colour");
}

TFormReader::TFormReader(TForm& Form, std::string_view Description) : form_(Form), text_(Description) {}

void TFormReader::ReadForm(TForm& Form, std::string_view Description)
{
    TFormReader reader(Form, Description);
    reader.ReadObject(nullptr);
    const TToken trailing = reader.Next();
    if (trailing.Kind != TToken::TKind::End)
        reader.Fail(trailing.Line, "unexpected '" + trailing.Text + "' after the form's end");
    for (int index = 0; index < Form.ComponentCount(); ++index)
        Form.Components(index).Loaded();
    Form.Loaded();
}

TNotifyEvent TFormReader::NotifyEvent(const TPropertyValue& Value) const
{
    return HandlerOfKind<TNotifyEvent>(form_, Value, "a notify event");
}

TShowHintEvent TFormReader::ShowHintEvent(const TPropertyValue& Value) const
{
    return HandlerOfKind<TShowHintEvent>(form_, Value, "a show-hint event");
}

void TFormReader::ReadObject(TComponent* Parent)
{
    const TToken keyword = Expect(TToken::TKind::Identifier, "'object'");
    if (keyword.Text != "object")
        Fail(keyword.Line, "expected 'object', found '" + keyword.Text + "'");
    const TToken name = Expect(TToken::TKind::Identifier, "a component name");
    const TToken colon = Expect(TToken::TKind::Symbol, "':'");
    if (colon.Text != ":")
        Fail(colon.Line, "expected ':' after '" + name.Text + "'");
    const TToken className = Expect(TToken::TKind::Identifier, "a class name");
    TComponent& component = CreateComponent(name, className, Parent);
    for (;;) {
        if (Peek().Kind == TToken::TKind::End)
            Fail(Peek().Line, "'" + name.Text + "' is not closed by 'end'");
        if (PeekIsWord("end")) {
            Next();
            return;
        }
        if (PeekIsWord("object"))
            ReadObject(&component);
        else
            ReadPropertyOf(component);
    }
}

TComponent& TFormReader::CreateComponent(const TToken& Name, const TToken& Class, TComponent* Parent)
{
    if (!Parent) {
        if (Class.Text != form_.ClassName())
            Fail(Class.Line, "the description is of class '" + Class.Text + "', the form of '" + std::string(form_.ClassName()) + "'");
        form_.SetName(Name.Text);
        return form_;
    }
    const TComponentFactory create = FindClass(Class.Text);
    if (!create)
        Fail(Class.Line, "unknown class '" + Class.Text + "'");
    if (form_.FindComponent(Name.Text))
        Fail(Name.Line, "a second component named '" + Name.Text + "'");
    const TPublishedField* field = form_.FindField(Name.Text);
    if (!field)
        Fail(Name.Line, "unknown field '" + Name.Text + "'");
    TComponent& component = form_.InsertComponent(create(&form_));
    component.SetName(Name.Text);
    if (!field->Assign(form_, component))
        Fail(Class.Line, "field '" + Name.Text + "' cannot hold a " + Class.Text);
    if (auto* control = dynamic_cast<TControl*>(&component)) {
        auto* parent = dynamic_cast<TWinControl*>(Parent);
        if (!parent)
            Fail(Name.Line, "control '" + Name.Text + "' must be inside a windowed control");
        control->SetParent(parent);
    }
    return component;
}

void TFormReader::ReadPropertyOf(TComponent& Component)
{
    const int line = Peek().Line;
    const std::string name = ReadDottedName();
    const TToken equals = Expect(TToken::TKind::Symbol, "'='");
    if (equals.Text != "=")
        Fail(equals.Line, "expected '=' after '" + name + "'");
    const TPropertyValue value = ReadValue();
    bool known = false;
    try {
        known = Component.ReadProperty(name, value, *this);
    } catch (const EFormReadError& error) {
        Fail(line, "property '" + name + "' of " + Component.Name() + ": " + error.Message());
    }
    if (!known)
        Fail(line, "unknown property '" + name + "' of " + std::string(Component.ClassName()));
}

std::string TFormReader::ReadDottedName()
{
    std::string name = Expect(TToken::TKind::Identifier, "a property name").Text;
    while (Peek().Kind == TToken::TKind::Symbol && Peek().Text == ".") {
        Next();
        name += "." + Expect(TToken::TKind::Identifier, "a property name").Text;
    }
    return name;
}

TPropertyValue TFormReader::ReadValue()
{
    const TToken token = Next();
    switch (token.Kind) {
    case TToken::TKind::Integer:
        return TPropertyValue::Integer(token.Number);
    case TToken::TKind::String:
        return TPropertyValue::String(token.Text);
    case TToken::TKind::Identifier:
        return TPropertyValue::Identifier(token.Text);
    case TToken::TKind::Symbol:
        if (token.Text == "[") {
            std::vector<std::string> items;
            if (Peek().Kind == TToken::TKind::Symbol && Peek().Text == "]") {
                Next();
                return TPropertyValue::Set(std::move(items));
            }
            for (;;) {
                items.push_back(Expect(TToken::TKind::Identifier, "a set element").Text);
                const TToken separator = Expect(TToken::TKind::Symbol, "',' or ']'");
                if (separator.Text == "]")
                    return TPropertyValue::Set(std::move(items));
                if (separator.Text != ",")
                    Fail(separator.Line, "expected ',' or ']' in a set");
            }
        }
        break;
    case TToken::TKind::End:
        break;
    }
    Fail(token.Line, "expected a value, found '" + token.Text + "'");
}

const TFormReader::TToken& TFormReader::Peek()
{
    if (!hasPeeked_) {
        peeked_ = Scan();
        hasPeeked_ = true;
    }
    return peeked_;
}

TFormReader::TToken TFormReader::Next()
{
    Peek();
    hasPeeked_ = false;
    return peeked_;
}

TFormReader::TToken TFormReader::Expect(TToken::TKind Kind, std::string_view What)
{
    TToken token = Next();
    if (token.Kind != Kind)
        Fail(token.Line, "expected " + std::string(What) + ", found '" + token.Text + "'");
    return token;
}

bool TFormReader::PeekIsWord(std::string_view Word)
{
    return Peek().Kind == TToken::TKind::Identifier && Peek().Text == Word;
}

void TFormReader::Fail(int Line, const std::string& Message) const
{
    throw EFormReadError("Form description, line " + std::to_string(Line) + ": " + Message);
}

TFormReader::TToken TFormReader::Scan()
{
    while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) {
        if (text_[at_] == '\n')
            ++line_;
        ++at_;
    }
    TToken token;
    token.Line = line_;
    if (at_ >= text_.size()) {
        token.Text = "end of text";
        return token;
    }
    const char first = text_[at_];
    const auto isWordChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    if (std::isalpha(static_cast<unsigned char>(first)) || first == '_') {
        const std::size_t start = at_;
        while (at_ < text_.size() && isWordChar(text_[at_]))
            ++at_;
        token.Kind = TToken::TKind::Identifier;
        token.Text = std::string(text_.substr(start, at_ - start));
        return token;
    }
    const bool negative = first == '-' && at_ + 1 < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_ + 1]));
    if (std::isdigit(static_cast<unsigned char>(first)) || negative || first == '$') {
        const std::size_t start = at_;
        const int base = first == '$' ? 16 : 10;
        at_ += first == '-' || first == '$' ? 1 : 0;
        long long number = 0;
        std::size_t digits = 0;
        while (at_ < text_.size() && std::isxdigit(static_cast<unsigned char>(text_[at_]))
            && (base == 16 || std::isdigit(static_cast<unsigned char>(text_[at_])))) {
            const int digit = std::isdigit(static_cast<unsigned char>(text_[at_])) ? text_[at_] - '0'
                                                                                   : std::tolower(text_[at_]) - 'a' + 10;
            if (number > (INT64_MAX - digit) / base)
                Fail(line_, "number too large: '" + std::string(text_.substr(start, at_ - start + 1)) + "'");
            number = number * base + digit;
            ++at_;
            ++digits;
        }
        token.Text = std::string(text_.substr(start, at_ - start));
        if (digits == 0 || (at_ < text_.size() && isWordChar(text_[at_])))
            Fail(line_, "malformed number '" + token.Text + "'");
        token.Kind = TToken::TKind::Integer;
        token.Number = negative ? -number : number;
        return token;
    }
    if (first == '\'' || first == '#') {
        token.Kind = TToken::TKind::String;
        token.Text = ScanString();
        return token;
    }
    if (std::string_view(":=[],.").find(first) != std::string_view::npos) {
        ++at_;
        token.Kind = TToken::TKind::Symbol;
        token.Text = std::string(1, first);
        return token;
    }
    Fail(line_, std::string("unexpected character '") + first + "'");
}

// A string is a run of quoted parts ('it''s') and character codes (#233),
// written next to each other.
std::string TFormReader::ScanString()
{
    std::string text;
    while (at_ < text_.size() && (text_[at_] == '\'' || text_[at_] == '#')) {
        if (text_[at_] == '#') {
            ++at_;
            unsigned long code = 0;
            std::size_t digits = 0;
            while (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_])) && digits < 8) {
                code = code * 10 + unsigned(text_[at_] - '0');
                ++at_;
                ++digits;
            }
            if (digits == 0 || code > 0x10FFFF)
                Fail(line_, "malformed character code in a string");
            AppendUtf8(text, code);
            continue;
        }
        ++at_;
        for (;;) {
            if (at_ >= text_.size() || text_[at_] == '\n')
                Fail(line_, "unterminated string");
            if (text_[at_] == '\'') {
                if (at_ + 1 < text_.size() && text_[at_ + 1] == '\'') {
                    text += '\'';
                    at_ += 2;
                    continue;
                }
                ++at_;
                break;
            }
            text += text_[at_++];
        }
    }
    return text;
}
