/*
 * Supplies the sample form's two halves: a text description of its controls and a table of the
 * fields that stand for them. The fixture's SetUp reaches the description through the
 * ReadDescription overload, before it shows the form.
 */
#include "support/SampleForm.h"

namespace {

// The hint texts must agree with the constants in the class; FirstHint is just the part before the
// bar. The layout must also leave the point (80, 150) of the panel bare: the left column ends at
// 72 + 17 = 89, and the right one starts at 160.
constexpr std::string_view SampleDescription = R"(object SampleHintForm: TSampleHintForm
  Left = 40
  Top = 60
  Width = 328
  Height = 234
  Caption = 'Prova dei tooltip'
  ShowHint = False
  object PanelButtons: TPanel
    Left = 0
    Top = 0
    Width = 320
    Height = 200
    Hint = 'Il pannello dei pulsanti'
    ParentShowHint = False
    ShowHint = True
    object ButtonFirst: TButton
      Left = 8
      Top = 8
      Width = 140
      Height = 25
      Hint = 'Il primo pulsante|Un aiuto lungo'
      Caption = 'Primo'
      TabOrder = 0
    end
    object ButtonSecond: TButton
      Left = 8
      Top = 40
      Width = 140
      Height = 25
      Hint = 'Il secondo pulsante'
      Caption = 'Secondo'
      TabOrder = 1
    end
    object CheckBoxQuiet: TCheckBox
      Left = 8
      Top = 72
      Width = 140
      Height = 17
      Caption = 'Senza suggerimento'
      TabOrder = 2
    end
    object PanelTagged: TPanel
      Left = 160
      Top = 8
      Width = 150
      Height = 60
      Hint = '%BLUE% Un pannello con etichetta'
      Caption = 'Etichetta'
      TabOrder = 3
    end
    object PanelSilent: TPanel
      Left = 160
      Top = 80
      Width = 150
      Height = 60
      Hint = 'Mai mostrato'
      Caption = 'Muto'
      ParentShowHint = False
      ShowHint = False
      TabOrder = 4
    end
  end
end
)";

} // namespace

// Overload resolution prefers this exact match to the general version for TForm.
void ReadDescription(TSampleHintForm& Form)
{
    Form.CreateFrom(SampleDescription);
}

const TPublishedTable& TSampleHintForm::Published() const
{
    // Built once and shared by all instances. Each name matches an object in the description, and
    // the second list is empty as the description names no event handlers.
    static const TPublishedTable table{
        {
            PUBLISHED_FIELD(TSampleHintForm, PanelButtons),
            PUBLISHED_FIELD(TSampleHintForm, ButtonFirst),
            PUBLISHED_FIELD(TSampleHintForm, ButtonSecond),
            PUBLISHED_FIELD(TSampleHintForm, CheckBoxQuiet),
            PUBLISHED_FIELD(TSampleHintForm, PanelTagged),
            PUBLISHED_FIELD(TSampleHintForm, PanelSilent),
        },
        {},
    };
    return table;
}
