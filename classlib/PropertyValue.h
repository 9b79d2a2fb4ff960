// One property value as a form description writes it: a number, a string, a
// name or a set of names. It knows no property and no class; each class
// turns the values of its own properties into what they mean.
#pragma once

#include <string>
#include <vector>

class TPropertyValue {
public:
    enum class TKind { Integer, String, Identifier, Set };

    static TPropertyValue Integer(long long Value);
    static TPropertyValue String(std::string Text);
    static TPropertyValue Identifier(std::string Name);
    static TPropertyValue Set(std::vector<std::string> Items);

    TKind Kind() const { return kind_; }
    // Each accessor raises EFormReadError when the value is of another kind.
    long long AsInt64() const;
    // Also raises it for a number beyond the signed 32-bit range.
    int AsInteger() const;
    const std::string& AsString() const;
    const std::string& AsIdentifier() const;
    bool AsBoolean() const;
    const std::vector<std::string>& AsSet() const;

private:
    explicit TPropertyValue(TKind Kind) : kind_(Kind) {}

    TKind kind_;
    long long integer_ = 0;
    std::string text_;
    std::vector<std::string> items_;
};
