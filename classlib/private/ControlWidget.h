// The Qt widget behind each windowed control, and the ways between a
// control, its widget and its native window handle. Only the class
// library's own sources and its tests include this header.
#pragma once

#include "classlib/Handle.h"

#include <QPoint>
#include <QWidget>

#include <utility>

class TWinControl;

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

// The Qt widget of a windowed control.
QWidget& WidgetOf(const TWinControl& Control);
// The control of the widget, or of its nearest ancestor that has one.
TWinControl* ControlOfWidget(QWidget* Widget);
// The control under a position given relative to the window's top-left
// corner: the control of the innermost widget there, or the window's own
// where no child is.
TWinControl* ControlAtWindowPosition(QWidget& Window, QPoint Position);

// A native window handle is the widget that stands for the window.
inline HWND HandleOfWidget(QWidget& Widget)
{
    return reinterpret_cast<HWND>(&Widget);
}

inline QWidget* WidgetOfHandle(HWND Handle)
{
    return Handle == HWND_TOPMOST ? nullptr : reinterpret_cast<QWidget*>(Handle);
}
