/*
 * Carries a few window calls over to Qt: a handle is resolved to its widget, which is placed
 * before it is shown or raised, while metrics are read from the monitors' union at each call.
 */
#include "classlib/WinApi.h"

#include "classlib/Screen.h"
#include "classlib/private/ControlWidget.h"
#include "classlib/private/QtBridge.h"

#include <QWidget>

bool SetWindowPos(HWND Window, HWND InsertAfter, int X, int Y, int Width, int Height, UINT Flags)
{
    QWidget* widget = WidgetOfHandle(Window);
    if (!widget)
        return false;
    // Set before show below, since Qt looks at this attribute when it shows the window.
    if (Flags & SWP_NOACTIVATE)
        widget->setAttribute(Qt::WA_ShowWithoutActivating);
    widget->setGeometry(X, Y, Width, Height);
    if (Flags & SWP_SHOWWINDOW)
        widget->show();
    if (InsertAfter == HWND_TOPMOST)
        widget->raise();
    return true;
}

int GetSystemMetrics(int Index)
{
    const TRect desktop = TScreen::VirtualDesktop();
    switch (Index) {
    case SM_XVIRTUALSCREEN: return desktop.Left;
    case SM_YVIRTUALSCREEN: return desktop.Top;
    case SM_CXVIRTUALSCREEN: return desktop.Width();
    case SM_CYVIRTUALSCREEN: return desktop.Height();
    default: return 0;
    }
}
