// Which window system the program opens: a Wayland compositor that answers,
// else an X11 display, unless one of them is asked for by name. The choice
// is made from what it is given, so that every case can be tried.
#pragma once

#include <functional>
#include <string>
#include <string_view>

struct TWindowSystemChoice {
    enum class TKind { Offscreen, X11, Wayland };
    TKind Kind = TKind::X11;
    // The display to open, as the environment names it.
    std::string Display;
    // How the line that tells why the window system could not be opened
    // begins: what the program needs, and what it tried besides.
    std::string Needs;
    // A line to tell as the program goes on: why a compositor that was
    // named is not the one it runs on.
    std::string Told;
};

// Chooses from Asked (the -platform option, or else QT_QPA_PLATFORM), the
// values of WAYLAND_DISPLAY and DISPLAY (null when unset), and, asked only
// when a compositor is wanted, why the compositor cannot serve (empty when
// it answers). "wayland" and "xcb" name a window system; exactly
// "offscreen" names Qt's offscreen platform, for tests; anything else is
// left to the program's own choice. Raises Exception with the one line
// that says why, when nothing can serve.
TWindowSystemChoice WindowSystemToOpen(std::string_view Asked, const char* WaylandDisplay, const char* XDisplay,
    const std::function<std::string()>& WhyNoCompositor);
