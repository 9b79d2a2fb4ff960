/*
 * Translates strings, colours, fonts and rectangles between the class library's types and Qt's,
 * and picks window destruction out of the native X events. The conversions keep no state, but
 * system colours are looked up in the application's palette at each call, so a result can differ
 * after the palette changes.
 */
#include "classlib/QtBridge.h"

#include <QApplication>
#include <QPalette>

#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// An index not listed falls back to the window background.
QPalette::ColorRole RoleOfSystemColor(unsigned Index)
{
    switch (Index) {
    case 5: return QPalette::Base;              // clWindow
    case 8: return QPalette::WindowText;        // clWindowText
    case 9: return QPalette::WindowText;        // clCaptionText
    case 13: return QPalette::Highlight;        // clHighlight
    case 14: return QPalette::HighlightedText;  // clHighlightText
    case 15: return QPalette::Button;           // clBtnFace
    case 16: return QPalette::Dark;             // clBtnShadow
    case 17: return QPalette::PlaceholderText;  // clGrayText
    case 18: return QPalette::ButtonText;       // clBtnText
    case 20: return QPalette::Light;            // clBtnHighlight
    case 23: return QPalette::ToolTipText;      // clInfoText
    case 24: return QPalette::ToolTipBase;      // clInfoBk
    default: return QPalette::Window;
    }
}

} // namespace

QString ToQString(const std::string& Text)
{
    return QString::fromStdString(Text);
}

std::string FromQString(const QString& Text)
{
    return Text.toStdString();
}

QColor ToQColor(TColor Color)
{
    if (Color & clSystemColor)
        return QApplication::palette().color(QPalette::Active, RoleOfSystemColor(Color & 0xFF));
    // Red is in the lowest byte: 0xFF8000 gives red 0, green 128, blue 255.
    return QColor(Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF);
}

TColor FromQColor(const QColor& Color)
{
    return RGB(Color.red(), Color.green(), Color.blue());
}

// A height of 0 sets no size and leaves Qt's default.
QFont ToQFont(const TFont& Font)
{
    QFont font(ToQString(Font.Name));
    // A positive height means the whole character cell, internal leading
    // included; Qt sizes fonts by the character alone, so both signs are
    // taken as that.
    if (Font.Height != 0)
        font.setPixelSize(int(std::min<long long>(std::llabs(Font.Height), std::numeric_limits<int>::max())));
    font.setBold(Font.Style.contains(fsBold));
    font.setItalic(Font.Style.contains(fsItalic));
    font.setUnderline(Font.Style.contains(fsUnderline));
    font.setStrikeOut(Font.Style.contains(fsStrikeOut));
    return font;
}

TFont FromQFont(const QFont& Font)
{
    TFont font;
    font.Name = FromQString(Font.family());
    // pixelSize is -1 for a font sized in points; its size is then converted at 96 dots per inch,
    // so 9 points give a Height of -12.
    if (Font.pixelSize() > 0)
        font.Height = -Font.pixelSize();
    else
        font.Height = -int(std::lround(Font.pointSizeF() * 96.0 / 72.0));
    if (Font.bold())
        font.Style.insert(fsBold);
    if (Font.italic())
        font.Style.insert(fsItalic);
    return font;
}

QRect ToQRect(const TRect& Rect)
{
    return QRect(Rect.Left, Rect.Top, Rect.Width(), Rect.Height());
}

TRect FromQRect(const QRect& Rect)
{
    return Bounds(Rect.x(), Rect.y(), Rect.width(), Rect.height());
}

// Gives 0, which is no window's id, for any other event.
std::uint32_t DestroyedWindowOf(const QByteArray& EventType, const void* Message)
{
    // Message points to an xcb event only under this type name, so the test must come before the
    // cast.
    if (EventType != "xcb_generic_event_t")
        return 0;
    const auto& event = *static_cast<const xcb_generic_event_t*>(Message);
    // The whole byte is compared: an event sent by a client through SendEvent has the top bit set
    // and does not match.
    if (event.response_type != XCB_DESTROY_NOTIFY)
        return 0;
    return reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window;
}
