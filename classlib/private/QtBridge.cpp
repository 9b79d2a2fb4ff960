#include "classlib/private/QtBridge.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string_view>

namespace {

// The X server's event of Type behind a native event of Qt's, or null. An
// event another client sent has the high bit of its type set, and is not
// the server's word.
const xcb_generic_event_t* ServerEvent(const QByteArray& EventType, const void* Message, std::uint8_t Type)
{
    if (EventType != "xcb_generic_event_t")
        return nullptr;
    const auto* event = static_cast<const xcb_generic_event_t*>(Message);
    return event->response_type == Type ? event : nullptr;
}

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

// The connection of Qt's X11 platform, or null on any other. Qt's offscreen
// platform also answers for X11, with a connection of its own for OpenGL,
// if any: only the X11 platform's holds the program's windows.
xcb_connection_t* X11Connection()
{
    if (!OnX11())
        return nullptr;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The server's answer to a question asked, owned; null when it answered
// with an error, which is dropped rather than left for Qt to print: a window
// another client has just destroyed is no fault of the program's.
template <class TReply, class TCookie>
std::unique_ptr<TReply, decltype(&std::free)> Answer(
    TReply* (*Reply)(xcb_connection_t*, TCookie, xcb_generic_error_t**), xcb_connection_t* Connection, TCookie Asked)
{
    xcb_generic_error_t* error = nullptr;
    TReply* reply = Reply(Connection, Asked, &error);
    std::free(error);
    return {reply, &std::free};
}

} // namespace

bool OnX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

bool OnWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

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
    return QColor(Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF);
}

TColor FromQColor(const QColor& Color)
{
    return RGB(Color.red(), Color.green(), Color.blue());
}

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

std::uint32_t DestroyedWindowOf(const QByteArray& EventType, const void* Message)
{
    const auto* event = ServerEvent(EventType, Message, XCB_DESTROY_NOTIFY);
    return event ? reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window : 0;
}

std::uint32_t PropertyChangedWindowOf(const QByteArray& EventType, const void* Message)
{
    const auto* event = ServerEvent(EventType, Message, XCB_PROPERTY_NOTIFY);
    return event ? reinterpret_cast<const xcb_property_notify_event_t*>(event)->window : 0;
}

std::uint32_t UnmappedOrReparentedWindowOf(const QByteArray& EventType, const void* Message)
{
    if (const auto* event = ServerEvent(EventType, Message, XCB_UNMAP_NOTIFY))
        return reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->window;
    const auto* event = ServerEvent(EventType, Message, XCB_REPARENT_NOTIFY);
    return event ? reinterpret_cast<const xcb_reparent_notify_event_t*>(event)->window : 0;
}

bool TakenAwayByAnotherClient(const QWidget& Window)
{
    xcb_connection_t* connection = X11Connection();
    if (!connection || !Window.internalWinId())
        return false;
    const auto window = xcb_window_t(Window.internalWinId());
    // Both questions go to the server before the first answer is waited for.
    const xcb_get_window_attributes_cookie_t attributesAsked = xcb_get_window_attributes(connection, window);
    const xcb_query_tree_cookie_t treeAsked = xcb_query_tree(connection, window);
    const auto attributes = Answer(xcb_get_window_attributes_reply, connection, attributesAsked);
    const auto tree = Answer(xcb_query_tree_reply, connection, treeAsked);
    if (!attributes || !tree)
        return true;
    if (!attributes->override_redirect)
        return false;
    // The server answers after it has carried out every request Qt sent
    // before: a window Qt hid and showed again at once is mapped by now,
    // whatever the unmap that is still on its way says.
    return tree->parent != tree->root || (Window.isVisible() && attributes->map_state == XCB_MAP_STATE_UNMAPPED);
}

std::optional<QMargins> FrameExtentsOf(const QWidget& Window)
{
    xcb_connection_t* connection = X11Connection();
    if (!connection || !Window.internalWinId())
        return std::nullopt;
    const std::string_view name = "_NET_FRAME_EXTENTS";
    const auto atom = Answer(xcb_intern_atom_reply, connection, xcb_intern_atom(connection, true, name.size(), name.data()));
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return std::nullopt;
    const auto property = Answer(xcb_get_property_reply, connection,
        xcb_get_property(connection, false, xcb_window_t(Window.internalWinId()), atom->atom, XCB_ATOM_CARDINAL, 0, 4));
    if (!property || property->format != 32 || xcb_get_property_value_length(property.get()) != 16)
        return std::nullopt;
    // Left, right, top, bottom, as the window manager writes them, in the
    // server's pixels; Qt places the window in its own, scaled ones. No X
    // window is wider or higher than 65535 pixels: a larger extent is no
    // frame but another client's number, and would not fit Qt's.
    const auto* extents = static_cast<const std::uint32_t*>(xcb_get_property_value(property.get()));
    constexpr std::uint32_t LargestWindowSize = 65535;
    if (std::any_of(extents, extents + 4, [](std::uint32_t Pixels) { return Pixels > LargestWindowSize; }))
        return std::nullopt;
    const qreal scale = Window.devicePixelRatioF();
    const auto scaled = [scale](std::uint32_t Pixels) { return int(std::lround(Pixels / scale)); };
    return QMargins(scaled(extents[0]), scaled(extents[2]), scaled(extents[1]), scaled(extents[3]));
}
