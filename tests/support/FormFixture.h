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
using FormFixture = FormFixtureOf<TFormTessivo>;

// Clicks a button or check box through Qt's click(): the button goes down
// and up at once and reports its click, as after a mouse click, but no
// pointer event is sent and the pointer goes nowhere.
void Click(TWinControl& Control);


class QWidget;

// Acts on the next modal dialog from within its event loop: a timer looks
// for it every 5 ms and, once it shows, hands it to Act, which works its
// widgets directly.
void OnNextModal(std::function<void(QWidget& Dialog)> Act);

// A number written with ASCII digits and '.' as the user's locale writes
// it: its digits and its decimal separator.
std::string InLocale(const std::string& Number);

// Answers the duration prompt: puts Text in its edit line and clicks "OK",
// or clicks "Annulla" when Text is empty. Returns what the prompt was
// pre-filled with.
std::shared_ptr<std::string> AnswerDurationPrompt(const std::string& Text);
// Accepts the next message box, as its "OK" does, keeping its text.
std::shared_ptr<std::string> AnswerMessageBox();
// Sets Colour in the colour dialog and accepts it, or rejects the dialog
// when there is none; returns the colour the dialog opened with.
std::shared_ptr<TColor> AnswerColorDialog(std::optional<TColor> Colour);
