// A fresh Tessivo main window for each test of the program, and the helpers
// that click its controls and answer its dialogs.
#pragma once

#include "UnitFormTessivo.h"

#include "support/HintFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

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


class QWidget;

// Acts on the next modal dialog as soon as it is open, from within its
// event loop, the way a person answers a dialog.
void OnNextModal(std::function<void(QWidget& Dialog)> Act);

// A number written with ASCII digits and '.' as the user's locale writes
// it: its digits and its decimal separator.
std::string InLocale(const std::string& Number);

// Answers the duration prompt: types Text and presses "OK", or presses
// "Annulla" when Text is empty. Returns what the prompt was pre-filled with.
std::shared_ptr<std::string> AnswerDurationPrompt(const std::string& Text);
// Answers the next message box with "OK", keeping its text.
std::shared_ptr<std::string> AnswerMessageBox();
// Confirms Colour in the colour dialog, or cancels it when there is none;
// returns the colour the dialog opened with.
std::shared_ptr<TColor> AnswerColorDialog(std::optional<TColor> Colour);
