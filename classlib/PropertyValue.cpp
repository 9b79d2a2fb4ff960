/*
 * Keeps a value together with its kind and hands it out only to a caller that asks for that kind.
 * The factories set the kind and fill the one member that goes with it; the accessors test the
 * kind before they read, and a mismatch ends in an EFormReadError.
 */
#include "classlib/PropertyValue.h"

#include "classlib/SysUtils.h"

#include <limits>

namespace {

// Never returns, so AsBoolean can end with this call and no return value.
[[noreturn]] void WrongKind(const std::string& Expected)
{
    throw EFormReadError("expected " + Expected);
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

long long TPropertyValue::AsInt64() const
{
    if (kind_ != TKind::Integer)
        WrongKind("an integer");
    return integer_;
}

int TPropertyValue::AsInteger() const
{
    // The range is tested before the cast: 2147483648 is refused, not wrapped to a negative
    // number.
    if (kind_ != TKind::Integer || integer_ < std::numeric_limits<int>::min() || integer_ > std::numeric_limits<int>::max())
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
    // Booleans are identifiers, matched with their case: the name true and the string "True" both
    // raise the error.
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
