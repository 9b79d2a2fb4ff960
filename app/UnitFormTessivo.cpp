#include "UnitFormTessivo.h"

#include "UnitGraphicHintWindow.h"

#include "classlib/HintWindow.h"
#include "classlib/NumberFormat.h"

#include <array>
#include <string_view>
#include <utility>

TFormTessivo* FormTessivo = nullptr;

namespace {

// A hint text that starts with one of these tags shows in its colour, without the tag.
constexpr std::array<std::pair<std::string_view, TColor>, 2> ColorTags{{
    {"%BLUE% ", clBlue},
    {"%GREE% ", clGreen},
}};

} // namespace

const TPublishedTable& TFormTessivo::Published() const
{
    using F = TFormTessivo;
    static const TPublishedTable table{
        {
            PublishedField("ColorDialog", &F::ColorDialog),
            PublishedField("GroupBoxApplicationHint", &F::GroupBoxApplicationHint),
            PublishedField("ButtonChangeApplicationHintColor", &F::ButtonChangeApplicationHintColor),
            PublishedField("ButtonChangeApplicationHintTimeOut", &F::ButtonChangeApplicationHintTimeOut),
            PublishedField("ButtonResetApplicationHint", &F::ButtonResetApplicationHint),
            PublishedField("GroupBoxEventsHint", &F::GroupBoxEventsHint),
            PublishedField("ButtonChangeEventHintColor", &F::ButtonChangeEventHintColor),
            PublishedField("ButtonChangeEventHintTimeOut", &F::ButtonChangeEventHintTimeOut),
            PublishedField("ButtonResetEventHint", &F::ButtonResetEventHint),
            PublishedField("ApplicationEvents", &F::ApplicationEvents),
            PublishedField("PanelBlue", &F::PanelBlue),
            PublishedField("PanelGreen", &F::PanelGreen),
            PublishedField("CheckBoxUseEvents", &F::CheckBoxUseEvents),
            PublishedField("CheckBoxApplicationCustomHint", &F::CheckBoxApplicationCustomHint),
            PublishedField("CheckBoxEventCustomHint", &F::CheckBoxEventCustomHint),
        },
        {
            PublishedMethod("FormCreate", &F::FormCreate),
            PublishedMethod("ButtonChangeApplicationHintColorClick", &F::ButtonChangeApplicationHintColorClick),
            PublishedMethod("ButtonChangeApplicationHintTimeOutClick", &F::ButtonChangeApplicationHintTimeOutClick),
            PublishedMethod("ButtonResetApplicationHintClick", &F::ButtonResetApplicationHintClick),
            PublishedMethod("ApplicationEventsShowHint", &F::ApplicationEventsShowHint),
            PublishedMethod("ButtonChangeEventHintColorClick", &F::ButtonChangeEventHintColorClick),
            PublishedMethod("ButtonChangeEventHintTimeOutClick", &F::ButtonChangeEventHintTimeOutClick),
            PublishedMethod("ButtonResetEventHintClick", &F::ButtonResetEventHintClick),
            PublishedMethod("CheckBoxApplicationCustomHintClick", &F::CheckBoxApplicationCustomHintClick),
            PublishedMethod("CheckBoxEventCustomHintClick", &F::CheckBoxEventCustomHintClick),
        },
    };
    return table;
}

void TFormTessivo::FormCreate(TObject*)
{
    DefaultHintInfo.HintWindowClass = HintWindowClass;
    DefaultHintInfo.HintColor = Application->HintColor();
    DefaultHintInfo.HideTimeout = Application->HintHidePause();

    EventHintInfo.HintWindowClass = HintWindowClass;
    EventHintInfo.HintColor = Application->HintColor();
    EventHintInfo.HideTimeout = Application->HintHidePause();
}

void TFormTessivo::ButtonChangeApplicationHintColorClick(TObject*)
{
    if (ColorDialog->Execute())
        Application->SetHintColor(ColorDialog->Color);
}

void TFormTessivo::ButtonChangeApplicationHintTimeOutClick(TObject*)
{
    if (const auto milliseconds = AskHintDuration(Application->HintHidePause()))
        Application->SetHintHidePause(*milliseconds);
}

void TFormTessivo::ButtonResetApplicationHintClick(TObject*)
{
    HintWindowClass = DefaultHintInfo.HintWindowClass;
    Application->SetHintColor(DefaultHintInfo.HintColor);
    Application->SetHintHidePause(DefaultHintInfo.HideTimeout);
}

void TFormTessivo::ApplicationEventsShowHint(std::string& HintStr, bool&, THintInfo& HintInfo)
{
    if (!CheckBoxUseEvents->Checked())
        return;

    HintInfo.HintWindowClass = EventHintInfo.HintWindowClass;
    HintInfo.HintColor = EventHintInfo.HintColor;
    HintInfo.HideTimeout = EventHintInfo.HideTimeout;

    for (const auto& [tag, color] : ColorTags) {
        if (HintStr.starts_with(tag)) {
            HintInfo.HintColor = color;
            HintStr.erase(0, tag.size());
            break;
        }
    }
}

void TFormTessivo::ButtonChangeEventHintColorClick(TObject*)
{
    if (ColorDialog->Execute())
        EventHintInfo.HintColor = ColorDialog->Color;
}

void TFormTessivo::ButtonChangeEventHintTimeOutClick(TObject*)
{
    if (const auto milliseconds = AskHintDuration(EventHintInfo.HideTimeout))
        EventHintInfo.HideTimeout = *milliseconds;
}

void TFormTessivo::ButtonResetEventHintClick(TObject*)
{
    EventHintInfo.HintWindowClass = DefaultHintInfo.HintWindowClass;
    EventHintInfo.HintColor = DefaultHintInfo.HintColor;
    EventHintInfo.HideTimeout = DefaultHintInfo.HideTimeout;
}

void TFormTessivo::CheckBoxApplicationCustomHintClick(TObject*)
{
    HintWindowClass = CheckBoxApplicationCustomHint->Checked() ? ClassRef<TGraphicHintWindow>()
                                                                : DefaultHintInfo.HintWindowClass;
}

void TFormTessivo::CheckBoxEventCustomHintClick(TObject*)
{
    EventHintInfo.HintWindowClass = CheckBoxEventCustomHint->Checked() ? ClassRef<TGraphicHintWindow>()
                                                                        : DefaultHintInfo.HintWindowClass;
}

std::optional<int> TFormTessivo::AskHintDuration(int Milliseconds)
{
    const TFormatSettings locale = LocaleFormatSettings();
    std::string text = MillisecondsToSecondsText(Milliseconds, locale);
    // Cancelling changes nothing, whatever the prompt was pre-filled with.
    if (!InputQuery("Durata", "Specificare la durata dei tooltip in secondi", text))
        return std::nullopt;
    const auto entered = SecondsTextToMilliseconds(text, locale);
    if (!entered)
        ShowMessage("Impossibile applicare il valore specificato.");
    return entered;
}
