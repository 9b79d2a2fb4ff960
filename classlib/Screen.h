// The screen: the monitors' union, which the platform calls the desktop.
#pragma once

#include "classlib/Graphics.h"

class TScreen {
public:
    // The bounding rectangle of all monitors, which may start left of or
    // above 0, 0 when a monitor stands there.
    static TRect VirtualDesktop();

    int DesktopLeft() const { return VirtualDesktop().Left; }
    int DesktopTop() const { return VirtualDesktop().Top; }
    int DesktopWidth() const { return VirtualDesktop().Width(); }
    int DesktopHeight() const { return VirtualDesktop().Height(); }
    // The primary monitor's size.
    int Width() const;
    int Height() const;
    // The monitor that holds the point, or the primary one.
    TRect MonitorRectAt(TPoint Point) const;
};

// The application's screen object, which the application owns.
extern TScreen* Screen;
