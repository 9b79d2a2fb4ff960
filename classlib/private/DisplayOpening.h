// The watch on Qt while it opens the X11 display or the Wayland compositor
// chosen (classlib/WindowSystemChoice.h). Qt opens it with its own
// connection, and would abort the program when it cannot, or wait for ever
// on a server that does not answer: the watch turns both into one line that
// says why.
#pragma once

#include "classlib/WindowSystemChoice.h"

#include <memory>
#include <string>

// What the application holds from the moment Qt starts opening the display
// until Qt's platform is open.
class TDisplayOpening {
public:
    virtual ~TDisplayOpening() = default;
    // Fails, with the reason where there is one, when Qt could not open the display.
    virtual void RequireOpened() const = 0;
};

// Sets the platform Qt is to open for Choice and starts watching Qt open
// it, for as long as the returned object lives: a display or compositor
// that has not answered within seconds ends the program with one line that
// begins with Title. What Qt says meanwhile is held back, so that no message
// of Qt's stands before the reason a server gives for refusing the
// connection. Nothing is set or watched on Qt's offscreen platform.
std::unique_ptr<TDisplayOpening> OpenWindowSystem(const TWindowSystemChoice& Choice, const std::string& Title);
