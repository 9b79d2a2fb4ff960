// Conversions between the class library's values and Qt's, and Qt's painter
// and picture under the library's names. Only the class library's own
// sources and its tests include this header: Qt stays behind its boundary.
#pragma once

#include "classlib/Graphics.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QMargins>
#include <QPainter>
#include <QRect>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>

class QWidget;
class TBitmap;

QString ToQString(const std::string& Text);
std::string FromQString(const QString& Text);

// Resolves system colours from the application's palette.
QColor ToQColor(TColor Color);
TColor FromQColor(const QColor& Color);

QFont ToQFont(const TFont& Font);
TFont FromQFont(const QFont& Font);

QRect ToQRect(const TRect& Rect);
TRect FromQRect(const QRect& Rect);

// Which window system Qt's platform is. What only X11 has (the server's
// window tree, the frames a window manager declares, windows that other
// clients can destroy) is looked at on X11 alone; a Wayland client places
// no window of its own and sees the pointer only over its own windows.
bool OnX11();
bool OnWayland();

// The X11 window that a native event of Qt's reports the X server destroyed,
// or zero when the event is no such report. Only the server's own word
// counts, not an event another client sent.
std::uint32_t DestroyedWindowOf(const QByteArray& EventType, const void* Message);
// The X11 window that a native event of Qt's reports the X server unmapped
// or put into another window, or zero when the event is no such report.
std::uint32_t UnmappedOrReparentedWindowOf(const QByteArray& EventType, const void* Message);
// Whether another client of the X server has taken a top-level window that
// no window manager manages (an override-redirect window, as a hint's is)
// away from the program: the window is gone, stands inside another window,
// or is unmapped while Qt shows it. A window manager unmaps and reparents
// the windows it manages as it pleases, which takes none of them away.
// Asks the server; false off X11.
bool TakenAwayByAnotherClient(const QWidget& Window);
// The X11 window that a native event of Qt's reports one of the properties
// of changed, or zero when the event is no such report.
std::uint32_t PropertyChangedWindowOf(const QByteArray& EventType, const void* Message);
// The frame a window manager has put around a top-level window, as it
// tells in the window's _NET_FRAME_EXTENTS, in the window's own (scaled)
// pixels; nothing while it has told none, and off X11. Read from the
// server: Qt keeps the frame it last heard of until the window is next
// configured, which may be never once it is framed.
std::optional<QMargins> FrameExtentsOf(const QWidget& Window);

// The painter a control lends its canvas for one paint, and the picture of
// a bitmap: Qt's, under the class library's own names, which public
// headers can name without naming Qt.
class TPainter : public QPainter {
public:
    using QPainter::QPainter;
};

class TBitmapImage : public QImage {
public:
    TBitmapImage() = default;
    explicit TBitmapImage(QImage Image) : QImage(std::move(Image)) {}
};
