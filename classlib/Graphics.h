// Colours, geometry, fonts, brushes and pens: the values a canvas paints with.
#pragma once

#include <cstdint>
#include <set>
#include <string>

class TPropertyValue;

// A colour value: 0x00BBGGRR for an RGB colour, or 0x80000000 plus a system
// colour index for a colour that is resolved from the palette when drawing.
using TColor = std::uint32_t;

inline constexpr TColor clBlack = 0x00000000;
inline constexpr TColor clWhite = 0x00FFFFFF;
inline constexpr TColor clSilver = 0x00C0C0C0;
inline constexpr TColor clGray = 0x00808080;
inline constexpr TColor clBlue = 0x00FF0000;
inline constexpr TColor clGreen = 0x00008000;
inline constexpr TColor clRed = 0x000000FF;

inline constexpr TColor clSystemColor = 0x80000000;
inline constexpr TColor clWindowText = clSystemColor | 8;
inline constexpr TColor clBtnFace = clSystemColor | 15;
inline constexpr TColor clInfoText = clSystemColor | 23;
inline constexpr TColor clInfoBk = clSystemColor | 24;

// A colour as a form description writes it: the name of one of the
// constants above, or a number from 0 to $FFFFFFFF. Raises EFormReadError
// for anything else, a number beyond 32 bits included.
TColor ColorFromValue(const TPropertyValue& Value);

constexpr TColor RGB(std::uint8_t Red, std::uint8_t Green, std::uint8_t Blue)
{
    return TColor(Red) | (TColor(Green) << 8) | (TColor(Blue) << 16);
}

struct TPoint {
    int X = 0;
    int Y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

// A rectangle whose right and bottom edges are exclusive.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    TRect OffsetBy(TPoint Delta) const { return {Left + Delta.X, Top + Delta.Y, Right + Delta.X, Bottom + Delta.Y}; }
    bool Contains(TPoint P) const { return P.X >= Left && P.X < Right && P.Y >= Top && P.Y < Bottom; }
    friend bool operator==(const TRect&, const TRect&) = default;
};

inline TRect Bounds(int Left, int Top, int Width, int Height)
{
    return {Left, Top, Left + Width, Top + Height};
}

// Moves a rectangle into an area, keeping its size: first up and left from
// the area's bottom and right edges, then down and right from its top and
// left edges, so that a rectangle larger than the area starts at its
// top-left corner.
TRect KeepInside(TRect Rect, const TRect& Area);

enum class TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = std::set<TFontStyle>;
inline constexpr TFontStyle fsBold = TFontStyle::fsBold;
inline constexpr TFontStyle fsItalic = TFontStyle::fsItalic;
inline constexpr TFontStyle fsUnderline = TFontStyle::fsUnderline;
inline constexpr TFontStyle fsStrikeOut = TFontStyle::fsStrikeOut;

// Font styles as a form description writes them: a set of their names, such
// as [fsBold, fsItalic]. Raises EFormReadError for a name of no style.
TFontStyles FontStylesFromValue(const TPropertyValue& Value);

// A font by name, height and style. A negative height is the character
// height in pixels; Size is the same in points at 96 pixels per inch.
struct TFont {
    std::string Name = "Sans Serif";
    int Height = -11;
    TFontStyles Style;
    TColor Color = clWindowText;

    int Size() const;
    void SetSize(int Points);
};

enum class TBrushStyle { bsSolid, bsClear };
inline constexpr TBrushStyle bsSolid = TBrushStyle::bsSolid;
inline constexpr TBrushStyle bsClear = TBrushStyle::bsClear;

struct TBrush {
    TBrushStyle Style = bsSolid;
    TColor Color = clWhite;
};

// A pen draws outlines one logical pixel wide and solid.
struct TPen {
    TColor Color = clBlack;
};
