// Conversions between the class library's values and Qt's, and the Qt
// objects behind the class library's classes. Only the class library's own
// sources and its tests include this header: Qt stays behind its boundary.
#pragma once

#include "classlib/Graphics.h"
#include "classlib/WinApi.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

#include <utility>

class TBitmap;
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

// The widget a windowed control owns. It knows its control, so that an
// event on a widget can be traced to the control it belongs to.
class TControlWidget {
public:
    TControlWidget() = default;
    virtual ~TControlWidget() = default;
    TControlWidget(const TControlWidget&) = delete;
    TControlWidget& operator=(const TControlWidget&) = delete;

    virtual QWidget& Widget() = 0;
    // The control that owns the widget, set when the control takes it.
    TWinControl* Control() const { return control_; }

private:
    friend class TWinControl;
    void SetControl(TWinControl& Control) { control_ = &Control; }

    TWinControl* control_ = nullptr;
};

// A control's widget of the Qt widget class QtWidget, made with Qt's
// constructor arguments.
template <class QtWidget>
class TWidgetOf : public QtWidget, public TControlWidget {
public:
    template <class... QtArguments>
    explicit TWidgetOf(QtArguments&&... Arguments) : QtWidget(std::forward<QtArguments>(Arguments)...)
    {
    }

    QWidget& Widget() override { return *this; }
};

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

// The Qt widget of a windowed control.
QWidget& WidgetOf(const TWinControl& Control);
// The control of the widget, or of its nearest ancestor that has one.
TWinControl* ControlOfWidget(QWidget* Widget);
// The control under a position given relative to the window's top-left
// corner: the control of the innermost widget there, or the window's own
// where no child is.
TWinControl* ControlAtWindowPosition(QWidget& Window, QPoint Position);

// A native window handle is the widget that stands for the window.
HWND HandleOfWidget(QWidget& Widget);
QWidget* WidgetOfHandle(HWND Handle);
