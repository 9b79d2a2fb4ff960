// Conversions between the class library's values and Qt's. Only the class
// library's own sources include this header: Qt stays behind its boundary.
#pragma once

#include "classlib/Graphics.h"

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>

#include "classlib/WinApi.h"

class QWidget;
class TWinControl;

QString ToQString(const std::string& Text);
std::string FromQString(const QString& Text);

// Resolves system colours from the application's palette.
QColor ToQColor(TColor Color);
TColor FromQColor(const QColor& Color);

QFont ToQFont(const TFont& Font);
TFont FromQFont(const QFont& Font);

QRect ToQRect(const TRect& Rect);
TRect FromQRect(const QRect& Rect);

// Every control's widget carries a link back to its control, so that an event
// on a widget can be traced to the control it belongs to.
void LinkWidgetToControl(QWidget& Widget, TWinControl& Control);
// The control of the widget, or of its nearest ancestor that has one.
TWinControl* ControlOfWidget(QWidget* Widget);
// The control under a position given relative to the window's top-left
// corner: the control of the innermost widget there, or the window's own
// where no child is.
TWinControl* ControlAtWindowPosition(QWidget& Window, QPoint Position);

// A native window handle is the widget that stands for the window.
HWND HandleOfWidget(QWidget& Widget);
QWidget* WidgetOfHandle(HWND Handle);
