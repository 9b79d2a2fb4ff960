// The hint manager on a clock the test advances, mouse events sent where the
// window system would deliver them, and a fixture for a fresh form of any
// class, for hint tests on any form.
#pragma once

#include "support/ManualClock.h"

#include "classlib/Application.h"
#include "classlib/Controls.h"
#include "classlib/Forms.h"
#include "classlib/HintManager.h"
#include "classlib/HintWindow.h"
#include "classlib/private/ControlWidget.h"
#include "classlib/private/QtBridge.h"

#include <QPoint>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

// A hint window class derived from the standard one, to tell "is a" from
// "is exactly".
class TDerivedHintWindow : public THintWindow {
public:
    static constexpr std::string_view StaticClassName = "TDerivedHintWindow";
    using THintWindow::THintWindow;
    std::string_view ClassName() const override { return StaticClassName; }
};

// The hint manager on a clock the test advances, with the application's hint
// settings as at start, for tests on any form.
class HintFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    THintManager& Hints() { return Application->HintManager(); }
    TManualClock& Clock() { return *clock_; }

    // Sends a mouse move at the middle of the control to the widget under
    // that point of its window, where the window system would deliver it.
    void PointAt(TWinControl& Control);
    // The same at a point given relative to the control.
    void PointAt(TWinControl& Control, TPoint Offset);
    // Points at the control and advances the clock by the hint pause, after
    // which its hint shows if it has one.
    void RestOn(TWinControl& Control);
    // The hint window, when one is showing.
    THintWindow* ShownHint() const;
    // Sends the control the enter event that Qt sends the control under a
    // still pointer when a window that covered it goes, then points at it.
    void PointerEntersAgain(TWinControl& Control);
    // Advances the clock in steps of 100 ms, handling the pending events
    // after each, and fails when a hint shows after any of them.
    void ExpectNoHintFor(int Milliseconds);
    // Gives the control the keyboard focus, its window activated first as
    // the window system would.
    void FocusOn(TWinControl& Control);
    // A key pressed and released as the window system delivers it: to the
    // focused window, which hands it on to its focused widget.
    void PressKeyInWindow(Qt::Key Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier);
    // Ctrl held down, F1 pressed, Ctrl let go, as a person does it.
    void PressCtrlF1();
    // The left button pressed, or the wheel turned a notch, over the
    // control, sent to the control's widget.
    void PressButtonOn(TWinControl& Control);
    void TurnWheelOn(TWinControl& Control);
    // Puts the window system's own pointer at a point of the screen, or on
    // the middle of a control, for what asks the window system where the
    // pointer is, as the hint input does once a modal window has gone. The
    // platform tells the window beneath of the move as it would of a real
    // one, and a blocked window not at all.
    void PlacePointerAt(QPoint Screen);
    void PlacePointerOn(TWinControl& Control);

    TManualClock* clock_ = nullptr;
    // Where the window system's pointer was before the test, where it is put back.
    QPoint pointerBefore_;
};

// Sets the application's hint settings back to the platform's defaults.
void ResetApplicationHintSettings();

// The standard measure of a hint's text, taken independently of the window:
// the text's extent in the window's canvas font, measured by Qt,
// word-wrapped within MaxWidth, plus 6 across and 2 down.
TRect WrappedTextWithMargins(THintWindow& Window, int MaxWidth, const std::string& Text);

// A form reads the description embedded under its class name; a form of the
// tests' own may read one of its own instead, through an overload for its class.
inline void ReadDescription(TForm& Form)
{
    Form.Create();
}

// A fresh form of class TheForm for each test, read from its description and
// shown, with the hint manager as HintFixture sets it up.
template <class TheForm>
class FormFixtureOf : public HintFixture {
protected:
    void SetUp() override
    {
        HintFixture::SetUp();
        form_ = std::make_unique<TheForm>(nullptr);
        ReadDescription(*form_);
        form_->Show();
    }
    void TearDown() override
    {
        Hints().MouseLeft();
        form_.reset();
        HintFixture::TearDown();
    }

    TheForm& Form() { return *form_; }

    std::unique_ptr<TheForm> form_;
};
