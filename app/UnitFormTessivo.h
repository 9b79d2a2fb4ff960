// Tessivo's main window: on the left the hint settings of the whole
// application, on the right the event settings that the show-hint hook lays
// over every hint while "Usa tooltip da evento" is checked.
#pragma once

#include "classlib/Application.h"
#include "classlib/Controls.h"
#include "classlib/Dialogs.h"
#include "classlib/Forms.h"
#include "classlib/HintInfo.h"

#include <optional>
#include <string>

class TFormTessivo : public TForm {
public:
    // Components, owned by the form and assigned by name from its description.
    TColorDialog* ColorDialog = nullptr;
    TGroupBox* GroupBoxApplicationHint = nullptr;
    TButton* ButtonChangeApplicationHintColor = nullptr;
    TButton* ButtonChangeApplicationHintTimeOut = nullptr;
    TButton* ButtonResetApplicationHint = nullptr;
    TGroupBox* GroupBoxEventsHint = nullptr;
    TButton* ButtonChangeEventHintColor = nullptr;
    TButton* ButtonChangeEventHintTimeOut = nullptr;
    TButton* ButtonResetEventHint = nullptr;
    TApplicationEvents* ApplicationEvents = nullptr;
    TPanel* PanelBlue = nullptr;
    TPanel* PanelGreen = nullptr;
    TCheckBox* CheckBoxUseEvents = nullptr;
    TCheckBox* CheckBoxApplicationCustomHint = nullptr;
    TCheckBox* CheckBoxEventCustomHint = nullptr;

    // Handlers, bound by name from the form description.
    void FormCreate(TObject* Sender);
    void ButtonChangeApplicationHintColorClick(TObject* Sender);
    void ButtonChangeApplicationHintTimeOutClick(TObject* Sender);
    void ButtonResetApplicationHintClick(TObject* Sender);
    void ApplicationEventsShowHint(std::string& HintStr, bool& CanShow, THintInfo& HintInfo);
    void ButtonChangeEventHintColorClick(TObject* Sender);
    void ButtonChangeEventHintTimeOutClick(TObject* Sender);
    void ButtonResetEventHintClick(TObject* Sender);
    void CheckBoxApplicationCustomHintClick(TObject* Sender);
    void CheckBoxEventCustomHintClick(TObject* Sender);

    explicit TFormTessivo(TComponent* AOwner) : TForm(AOwner) {}

    std::string_view ClassName() const override { return "TFormTessivo"; }

protected:
    const TPublishedTable& Published() const override;

private:
    // Asks for a duration in seconds, pre-filled with Milliseconds; nothing
    // when the prompt was cancelled or the entry was refused.
    std::optional<int> AskHintDuration(int Milliseconds);

    // The application's hint settings as they were at start.
    THintInfo DefaultHintInfo;
    // The settings the show-hint hook lays over every hint.
    THintInfo EventHintInfo;
};

extern TFormTessivo* FormTessivo;
