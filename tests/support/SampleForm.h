// A small form of the library's own for its hint tests, independent of the
// program's main window and its layout: a panel with two hint buttons, a
// check box without a hint of its own, a panel that takes its hint flag from
// its parent and one that hides its hints, described inline.
#pragma once

#include "support/HintFixture.h"

#include "classlib/Controls.h"
#include "classlib/Forms.h"

#include <string_view>

class TSampleHintForm : public TForm {
public:
    explicit TSampleHintForm(TComponent* AOwner) : TForm(AOwner) {}
    std::string_view ClassName() const override { return "TSampleHintForm"; }

    TPanel* PanelButtons = nullptr;
    TButton* ButtonFirst = nullptr;
    TButton* ButtonSecond = nullptr;
    TCheckBox* CheckBoxQuiet = nullptr;
    TPanel* PanelTagged = nullptr;
    TPanel* PanelSilent = nullptr;

    static constexpr std::string_view FirstHint = "Il primo pulsante";
    static constexpr std::string_view SecondHint = "Il secondo pulsante";
    static constexpr std::string_view PanelHint = "Il pannello dei pulsanti";
    static constexpr std::string_view TaggedHint = "%BLUE% Un pannello con etichetta";
    // A point of the panel that no other control covers.
    static constexpr TPoint EmptyAreaOfThePanel{80, 150};

protected:
    const TPublishedTable& Published() const override;
};

// The sample form reads the description written out in SampleForm.cpp.
void ReadDescription(TSampleHintForm& Form);

// A fresh sample form, shown, for each test.
using SampleFormFixture = FormFixtureOf<TSampleHintForm>;
