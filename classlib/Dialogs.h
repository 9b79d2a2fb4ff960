// Dialogs: the colour dialog component, the text prompt and message boxes.
#pragma once

#include "classlib/Components.h"
#include "classlib/Graphics.h"

#include <string>

// The system's colour-choice dialog as a component of a form. It opens on
// its current colour, which becomes the chosen one when the user confirms.
class TColorDialog : public TComponent {
public:
    explicit TColorDialog(TComponent* AOwner) : TComponent(AOwner) {}

    std::string_view ClassName() const override { return "TColorDialog"; }

    TColor Color = clBlack;
    // The sunken 3-D look of the dialog's controls, as the description
    // gives it. It changes nothing on Linux: the dialog is drawn in the
    // style of the desktop.
    bool Ctl3D = true;

    // Shows the dialog modally; true when the user confirmed a colour.
    bool Execute();

    bool ReadProperty(std::string_view Name, const TPropertyValue& Value, TFormReader& Reader) override;
};

// The object name of the modal text prompt, so that tests can find it.
inline constexpr const char* InputQueryObjectName = "InputQuery";

// A modal prompt centred on the screen with an edit line holding Value, all
// selected, and the buttons "OK" and "Annulla". The line cuts nothing, not
// even a long text pasted into it, so that the caller reads what was
// entered and can refuse what it does not take. OK stores the edited text in Value and returns true; "Annulla"
// or closing the prompt returns false and leaves Value as it was.
bool InputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value);

// A plain modal message box with one "OK" button, captioned with the
// application's title.
void ShowMessage(const std::string& Message);

// A modal error box.
void ShowErrorBox(const std::string& Caption, const std::string& Message);
