// Fixtures for tests of hints: the hint manager on a clock the test
// advances, and a fresh Tessivo main window for each test of the program.
#pragma once

#include "UnitFormTessivo.h"

#include "support/ManualClock.h"
#include "classlib/HintManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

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

    TManualClock* clock_ = nullptr;
};

// A fresh Tessivo main window for each test.
class FormFixture : public HintFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    TFormTessivo& Form() { return *form_; }

    std::unique_ptr<TFormTessivo> form_;
};

// A click on a button or check box, as the mouse would make it.
void Click(TWinControl& Control);

// Sets the application's hint settings back to the platform's defaults.
void ResetApplicationHintSettings();

class QWidget;

// Acts on the next modal dialog as soon as it is open, from within its
// event loop, the way a person answers a dialog.
void OnNextModal(std::function<void(QWidget& Dialog)> Act);

// Answers the duration prompt: types Text and presses "OK", or presses
// "Annulla" when Text is empty. Returns what the prompt was pre-filled with.
std::shared_ptr<std::string> AnswerDurationPrompt(const std::string& Text);
// Answers the next message box with "OK", keeping its text.
std::shared_ptr<std::string> AnswerMessageBox();
// Confirms Colour in the colour dialog, or cancels it when there is none;
// returns the colour the dialog opened with.
std::shared_ptr<TColor> AnswerColorDialog(std::optional<TColor> Colour);
