// The hint manager on a clock the test advances, and the pointer moved as
// the window system would move it, for hint tests on any form.
#pragma once

#include "support/ManualClock.h"

#include "classlib/Application.h"
#include "classlib/ControlWidget.h"
#include "classlib/Controls.h"
#include "classlib/HintManager.h"
#include "classlib/QtBridge.h"

#include <gtest/gtest.h>

// The hint manager on a clock the test advances, with the application's hint
// settings as at start, for tests on any form.
class HintFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    THintManager& Hints() { return Application->HintManager(); }
    TManualClock& Clock() { return *clock_; }

    // The mouse comes to the middle of the control: Qt delivers the move to
    // the widget under that point, as the window system would.
    void PointAt(TWinControl& Control);
    // The mouse comes to the point, given relative to the control.
    void PointAt(TWinControl& Control, TPoint Offset);
    // The mouse rests on the control until its hint shows, if it has one.
    void RestOn(TWinControl& Control);
    // The hint window, when one is showing.
    THintWindow* ShownHint() const;
    // What Qt sends the control under a still pointer when a window that
    // covered it goes: the pointer enters it again.
    void PointerEntersAgain(TWinControl& Control);
    // No hint shows at any moment of the time, a hint's whole life included.
    void ExpectNoHintFor(int Milliseconds);
    // Gives the control the keyboard focus, its window activated first as
    // the window system would.
    void FocusOn(TWinControl& Control);
    // A key pressed and released as the window system delivers it: to the
    // focused window, which hands it on to its focused widget.
    void PressKeyInWindow(Qt::Key Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier);
    // Ctrl held down, F1 pressed, Ctrl let go, as a person does it.
    void PressCtrlF1();

    TManualClock* clock_ = nullptr;
};

// Sets the application's hint settings back to the platform's defaults.
void ResetApplicationHintSettings();
