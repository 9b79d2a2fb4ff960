/*
 * Converts colours and font styles between description text and values, and does the arithmetic of
 * font sizes and of placing rectangles. Each table pairs names with values, and the colour table
 * serves both directions: ColorFromValue searches it by name, ColorToString by value.
 */
#include "classlib/Graphics.h"

#include "classlib/PropertyValue.h"
#include "classlib/SysUtils.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string_view>
#include <utility>

namespace {

// The count is part of the type and must grow with the list: a count too large would add entries
// with an empty name and colour 0.
constexpr std::array<std::pair<std::string_view, TColor>, 11> ColorNames{{
    {"clBlack", clBlack}, {"clWhite", clWhite}, {"clSilver", clSilver}, {"clGray", clGray},
    {"clBlue", clBlue}, {"clGreen", clGreen}, {"clRed", clRed}, {"clWindowText", clWindowText},
    {"clBtnFace", clBtnFace}, {"clInfoText", clInfoText}, {"clInfoBk", clInfoBk},
}};

constexpr std::array<std::pair<std::string_view, TFontStyle>, 4> FontStyleNames{{
    {"fsBold", fsBold}, {"fsItalic", fsItalic}, {"fsUnderline", fsUnderline}, {"fsStrikeOut", fsStrikeOut},
}};

bool IsColorNumber(long long Number)
{
    // Tested in 64 bits, before the value is narrowed: 4294967296 would otherwise wrap to 0 and
    // pass for black.
    return Number >= 0 && Number <= std::numeric_limits<TColor>::max();
}

} // namespace

TColor ColorFromValue(const TPropertyValue& Value)
{
    if (Value.Kind() == TPropertyValue::TKind::Integer && IsColorNumber(Value.AsInt64()))
        return TColor(Value.AsInt64());
    if (Value.Kind() == TPropertyValue::TKind::Identifier) {
        const auto found = std::ranges::find(ColorNames, Value.AsIdentifier(), &std::pair<std::string_view, TColor>::first);
        if (found != ColorNames.end())
            return found->second;
    }
    throw EFormReadError("expected a colour");
}

std::string ColorToString(TColor Color)
{
    const auto found = std::ranges::find(ColorNames, Color, &std::pair<std::string_view, TColor>::second);
    if (found != ColorNames.end())
        return std::string(found->first);
    // Room for the dollar sign, eight digits and the closing null. 0x00123456 has no name and
    // gives $00123456, which ColorFromValue's number range covers.
    char number[10];
    std::snprintf(number, sizeof number, "$%08X", Color);
    return number;
}

TFontStyles FontStylesFromValue(const TPropertyValue& Value)
{
    // A style named twice counts once, and an empty set gives a plain font.
    TFontStyles styles;
    for (const std::string& name : Value.AsSet()) {
        const auto found = std::ranges::find(FontStyleNames, name, &std::pair<std::string_view, TFontStyle>::first);
        if (found == FontStyleNames.end())
            throw EFormReadError("'" + name + "' is not a font style");
        styles.insert(found->second);
    }
    return styles;
}

// Sizes and heights convert in floating point, so that no height, however
// large, overflows on the way; a size beyond what a height can hold gives
// the largest height.
int TFont::Size() const
{
    // The default Height of -11 gives 8.25, rounded to 8 points. A positive Height gives a
    // negative size.
    return int(std::lround(-double(Height) * 72.0 / 96.0));
}

void TFont::SetSize(int Points)
{
    const double height = -std::round(double(Points) * 96.0 / 72.0);
    // Clamped before the cast, since converting a double beyond the range of int is undefined. 8
    // points give 10.67, rounded and negated to -11.
    Height = int(std::clamp(height, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

TRect KeepInside(TRect Rect, const TRect& Area)
{
    const int width = Rect.Width();
    const int height = Rect.Height();
    // In an area from 0 to 100, a rectangle at 90 that is 30 wide moves to 70; one 120 wide would
    // land at -20, and the outer max brings it to 0.
    const int left = std::max(Area.Left, std::min(Rect.Left, Area.Right - width));
    const int top = std::max(Area.Top, std::min(Rect.Top, Area.Bottom - height));
    return Bounds(left, top, width, height);
}
