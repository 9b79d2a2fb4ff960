// What the hint manager needs of the application it serves: its hint
// settings, the hint window class and the screen, its show-hint event and
// the owner of the hint windows. An error in showing a hint is no concern of
// the host's: the hint manager puts its own state right and lets the error
// go on to its caller. The application is the host; a test may be one too.
#pragma once

#include "classlib/Graphics.h"
#include "classlib/HintInfo.h"

#include <string>

class TComponent;
class TScreen;

class THintHost {
public:
    virtual int HintPause() const = 0;
    virtual int HintHidePause() const = 0;
    virtual TColor HintColor() const = 0;
    // The application's switch for all hints: off, no control's hint shows.
    virtual bool ShowHint() const = 0;
    // The class the hint window is made of unless the show-hint event picks another.
    virtual const THintWindowClass& HintWindowClass() const = 0;
    // The screen a hint is measured against.
    virtual const TScreen& Screen() const = 0;
    // Raises the show-hint event.
    virtual void DoShowHint(std::string& HintStr, bool& CanShow, THintInfo& HintInfo) = 0;
    // Owns and frees the hint windows that the hint manager makes.
    virtual TComponent& HintWindowOwner() = 0;

protected:
    ~THintHost() = default;
};
