// A fresh Tessivo main window for each test, with the application's hint
// settings as at start and the hint manager on a clock the test advances.
#pragma once

#include "UnitFormTessivo.h"

#include "vcl/HintClock.h"
#include "vcl/HintManager.h"

#include <gtest/gtest.h>

#include <memory>

class FormFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    TFormTessivo& Form() { return *form_; }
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

    std::unique_ptr<TFormTessivo> form_;
    TManualClock* clock_ = nullptr;
};

// Sets the application's hint settings back to the platform's defaults.
void ResetApplicationHintSettings();
