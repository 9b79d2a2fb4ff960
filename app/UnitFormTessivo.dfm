object FormTessivo: TFormTessivo
  Left = 188
  Top = 161
  Width = 497
  Height = 195
  Caption = 'Tessivo'
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  ShowHint = False
  OnCreate = FormCreate
  PixelsPerInch = 96
  TextHeight = 13
  object GroupBoxApplicationHint: TGroupBox
    Left = 0
    Top = 0
    Width = 169
    Height = 161
    Hint = 'Customizzare i tooltip di applicazione'
    Align = alLeft
    Caption = 'Application Tooltip'
    ParentShowHint = False
    ShowHint = True
    TabOrder = 0
    object ButtonChangeApplicationHintColor: TButton
      Left = 8
      Top = 24
      Width = 145
      Height = 25
      Hint = 'Cambia il colore dei tooltip per tutta l''applicazione'
      Caption = 'Colore'
      ParentShowHint = False
      ShowHint = True
      TabOrder = 0
      OnClick = ButtonChangeApplicationHintColorClick
    end
    object ButtonChangeApplicationHintTimeOut: TButton
      Left = 8
      Top = 56
      Width = 145
      Height = 25
      Hint = 'Cambia la durata dei tooltip per tutta l''applicazione'
      Caption = 'Durata'
      TabOrder = 1
      OnClick = ButtonChangeApplicationHintTimeOutClick
    end
    object ButtonResetApplicationHint: TButton
      Left = 8
      Top = 128
      Width = 145
      Height = 25
      Hint = 'Annulla tutte le modifiche effettuate ai tooltip di applicazione'
      Caption = 'Annulla'
      TabOrder = 2
      OnClick = ButtonResetApplicationHintClick
    end
    object CheckBoxApplicationCustomHint: TCheckBox
      Left = 8
      Top = 88
      Width = 145
      Height = 17
      Hint = 'Visualizza un tooltip totalmente personalizzato nella grafica'
      Caption = 'Tooltip grafico'
      TabOrder = 3
      OnClick = CheckBoxApplicationCustomHintClick
    end
  end
  object GroupBoxEventsHint: TGroupBox
    Left = 169
    Top = 0
    Width = 320
    Height = 161
    Hint = 'Customizzare i tooltip di applicazione'
    Align = alLeft
    Caption = 'Tooltip di evento'
    ParentShowHint = False
    ShowHint = True
    TabOrder = 1
    object ButtonChangeEventHintColor: TButton
      Left = 8
      Top = 40
      Width = 113
      Height = 25
      Hint = 'Cambia il colore dei tooltip di evento'
      Caption = 'Colore'
      ParentShowHint = False
      ShowHint = True
      TabOrder = 0
      OnClick = ButtonChangeEventHintColorClick
    end
    object ButtonChangeEventHintTimeOut: TButton
      Left = 8
      Top = 72
      Width = 113
      Height = 25
      Hint = 'Cambia la durata dei tooltip di evento'
      Caption = 'Durata'
      TabOrder = 1
      OnClick = ButtonChangeEventHintTimeOutClick
    end
    object ButtonResetEventHint: TButton
      Left = 8
      Top = 128
      Width = 113
      Height = 25
      Hint = 'Annulla tutte le modifiche effettuate ai tooltip  di evento'
      Caption = 'Annulla'
      TabOrder = 2
      OnClick = ButtonResetEventHintClick
    end
    object PanelBlue: TPanel
      Left = 128
      Top = 40
      Width = 185
      Height = 48
      Hint = '%BLUE% Tooltip blu'
      Caption = 'ToolTip BLU'
      TabOrder = 3
    end
    object PanelGreen: TPanel
      Left = 128
      Top = 96
      Width = 185
      Height = 57
      Hint = '%GREE% Tooltip verde'
      Caption = 'ToolTip Verde'
      TabOrder = 4
    end
    object CheckBoxUseEvents: TCheckBox
      Left = 8
      Top = 16
      Width = 305
      Height = 17
      Caption = 'Usa tooltip da evento'
      TabOrder = 5
    end
    object CheckBoxEventCustomHint: TCheckBox
      Left = 8
      Top = 104
      Width = 113
      Height = 17
      Hint = 'Visualizza un tooltip totalmente personalizzato nella grafica'
      Caption = 'Tooltip grafico'
      TabOrder = 6
      OnClick = CheckBoxEventCustomHintClick
    end
  end
  object ColorDialog: TColorDialog
    Ctl3D = True
  end
  object ApplicationEvents: TApplicationEvents
    OnShowHint = ApplicationEventsShowHint
  end
end
