// The screen: the monitors' union, which the platform calls the desktop.
#pragma once

#include "classlib/Graphics.h"

class TScreen {
public:
    // The bounding rectangle of all monitors, which may start left of or
    // above 0, 0 when a monitor stands there.
    static TRect VirtualDesktop();

    // The primary monitor's width.
    int Width() const;
    // The monitor that holds the point, or the primary one.
    TRect MonitorRectAt(TPoint Point) const;
};

// The application's screen object, which the application owns.
extern TScreen* Screen;
