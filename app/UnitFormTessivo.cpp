/*
 * Keeps two separate sets of hint settings. The application set lives in Application and the
 * global HintWindowClass, so its buttons write there directly. The event set lives in
 * EventHintInfo and reaches a hint only through ApplicationEventsShowHint, while its check box is
 * checked. FormCreate must run before the other handlers, because it fills both EventHintInfo and
 * the DefaultHintInfo snapshot that the resets and unchecked boxes go back to.
 */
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
    // Built on the first call and shared by all instances, so the returned reference stays valid.
    // A component or handler that the form description names needs its entry here, since binding
    // goes by name.
    static const TPublishedTable table{
        {
            PUBLISHED_FIELD(TFormTessivo, ColorDialog),
            PUBLISHED_FIELD(TFormTessivo, GroupBoxApplicationHint),
            PUBLISHED_FIELD(TFormTessivo, ButtonChangeApplicationHintColor),
            PUBLISHED_FIELD(TFormTessivo, ButtonChangeApplicationHintTimeOut),
            PUBLISHED_FIELD(TFormTessivo, ButtonResetApplicationHint),
            PUBLISHED_FIELD(TFormTessivo, GroupBoxEventsHint),
            PUBLISHED_FIELD(TFormTessivo, ButtonChangeEventHintColor),
            PUBLISHED_FIELD(TFormTessivo, ButtonChangeEventHintTimeOut),
            PUBLISHED_FIELD(TFormTessivo, ButtonResetEventHint),
            PUBLISHED_FIELD(TFormTessivo, ApplicationEvents),
            PUBLISHED_FIELD(TFormTessivo, PanelBlue),
            PUBLISHED_FIELD(TFormTessivo, PanelGreen),
            PUBLISHED_FIELD(TFormTessivo, CheckBoxUseEvents),
            PUBLISHED_FIELD(TFormTessivo, CheckBoxApplicationCustomHint),
            PUBLISHED_FIELD(TFormTessivo, CheckBoxEventCustomHint),
        },
        {
            PUBLISHED_METHOD(TFormTessivo, FormCreate),
            PUBLISHED_METHOD(TFormTessivo, ButtonChangeApplicationHintColorClick),
            PUBLISHED_METHOD(TFormTessivo, ButtonChangeApplicationHintTimeOutClick),
            PUBLISHED_METHOD(TFormTessivo, ButtonResetApplicationHintClick),
            PUBLISHED_METHOD(TFormTessivo, ApplicationEventsShowHint),
            PUBLISHED_METHOD(TFormTessivo, ButtonChangeEventHintColorClick),
            PUBLISHED_METHOD(TFormTessivo, ButtonChangeEventHintTimeOutClick),
            PUBLISHED_METHOD(TFormTessivo, ButtonResetEventHintClick),
            PUBLISHED_METHOD(TFormTessivo, CheckBoxApplicationCustomHintClick),
            PUBLISHED_METHOD(TFormTessivo, CheckBoxEventCustomHintClick),
        },
    };
    return table;
}

// Takes the snapshot before a button can change the settings. Both sets start equal, so turning
// the events on alters untagged hints only once an event setting has been edited.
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
    // The condition tests whether a value is present, not whether it is nonzero, so a returned 0
    // would be applied too.
    if (const auto milliseconds = AskHintDuration(Application->HintHidePause()))
        Application->SetHintHidePause(*milliseconds);
}

void TFormTessivo::ButtonResetApplicationHintClick(TObject*)
{
    HintWindowClass = DefaultHintInfo.HintWindowClass;
    Application->SetHintColor(DefaultHintInfo.HintColor);
    Application->SetHintHidePause(DefaultHintInfo.HideTimeout);
}

// Edits the text and settings of the hint about to show in place. The unnamed flag is left as it
// came, so this hook never decides whether the hint shows. With the box unchecked, a colour tag
// stays in the text.
void TFormTessivo::ApplicationEventsShowHint(std::string& HintStr, bool&, THintInfo& HintInfo)
{
    if (!CheckBoxUseEvents->Checked())
        return;

    // Copied before the tags are looked at, so that a tag's colour wins over the event colour.
    // Other fields of HintInfo keep their values.
    HintInfo.HintWindowClass = EventHintInfo.HintWindowClass;
    HintInfo.HintColor = EventHintInfo.HintColor;
    HintInfo.HideTimeout = EventHintInfo.HideTimeout;

    // "%BLUE% Ciao" loses the 7 characters of its tag and shows "Ciao" in blue. Only one leading
    // tag is used: after the break, "%BLUE% %GREE% x" shows "%GREE% x" in blue.
    for (const auto& [tag, color] : ColorTags) {
        if (HintStr.starts_with(tag)) {
            HintInfo.HintColor = color;
            HintStr.erase(0, tag.size());
            break;
        }
    }
}

// The colour is only stored here; it takes effect when the show-hint hook next copies it.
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

// Leaves the global HintWindowClass alone, so hints outside the event settings keep their own
// window class.
void TFormTessivo::CheckBoxEventCustomHintClick(TObject*)
{
    EventHintInfo.HintWindowClass = CheckBoxEventCustomHint->Checked() ? ClassRef<TGraphicHintWindow>()
                                                                        : DefaultHintInfo.HintWindowClass;
}

std::optional<int> TFormTessivo::AskHintDuration(int Milliseconds)
{
    const TFormatSettings locale = LocaleFormatSettings();
    // The same locale formats and parses the text, so the decimal separator in the pre-filled
    // value is the one expected back.
    std::string text = MillisecondsToSecondsText(Milliseconds, locale);
    // Cancelling changes nothing, whatever the prompt was pre-filled with.
    if (!InputQuery("Durata", "Specificare la durata dei tooltip in secondi", text))
        return std::nullopt;
    // An entry that does not convert gives an empty result after the message, and the callers then
    // keep their old duration.
    const auto entered = SecondsTextToMilliseconds(text, locale);
    if (!entered)
        ShowMessage("Impossibile applicare il valore specificato.");
    return entered;
}
