// The show-hint hook: how it lays the event settings over each hint and
// turns a colour tag into the hint's colour; and the road of one hint from
// the mouse to the window shown.
#include "support/FormFixture.h"

#include "UnitGraphicHintWindow.h"

#include "classlib/HintWindow.h"


#include <string>
#include <vector>

namespace {

// Exercises the show-hint hook first by direct calls and then through the hint manager, with the
// mouse resting on controls of the form. The helpers set the event side of the form through its
// own commands and build a record to lay those settings over. A direct call changes the caller's
// text and record in place, so those tests read the results from their own variables. The later
// tests see the outcome only in the window shown, the manager's state and the steps of the test
// clock.
class ShowHintHook : public FormFixture {
protected:
    // Event settings: red, 750 ms, graphic window; set through the right-hand commands.
    void SetEventSettings()
    {
        AnswerColorDialog(clRed);
        Click(*Form().ButtonChangeEventHintColor);
        // The prompt takes seconds in the locale's notation, and the record counts milliseconds:
        // 0.75 comes out as a HideTimeout of 750.
        AnswerDurationPrompt(InLocale("0.75"));
        Click(*Form().ButtonChangeEventHintTimeOut);
        // A click toggles the box, so this counts on a form whose box still starts unchecked.
        Click(*Form().CheckBoxEventCustomHint);
    }

    // A record as the hint manager fills it, with the members the hook must
    // leave alone set to values of their own.
    static THintInfo PreparedRecord()
    {
        THintInfo info;
        // Class, colour and time-out differ from the event settings above, so a hook that skips
        // one of them shows up.
        info.HintWindowClass = ClassRef<THintWindow>();
        info.HintColor = clInfoBk;
        info.HideTimeout = 2500;
        info.HintPos = {11, 22};
        info.HintMaxWidth = 333;
        info.CursorRect = Bounds(1, 2, 3, 4);
        info.CursorPos = {5, 6};
        info.ReshowTimeout = 77;
        info.HintStr = "originale";
        return info;
    }
};

struct HookCase {
    const char* What;
    bool Checked;
    std::string Text;
    std::string Shown;
    TColor Colour;
};

TEST_F(ShowHintHook, LaysTheEventSettingsOverEachHintAndReadsItsTag)
{
    SetEventSettings();
    // A tag is seven bytes, the blank included. "%BLUE%" has six and stays, and "%GREEN% x" has an
    // N where the second percent sign should be.
    const std::vector<HookCase> cases{
        {"unchecked: blue tag stays", false, "%BLUE% Tooltip blu", "%BLUE% Tooltip blu", clInfoBk},
        {"unchecked: green tag stays", false, "%GREE% Tooltip verde", "%GREE% Tooltip verde", clInfoBk},
        {"blue tag", true, "%BLUE% Tooltip blu", "Tooltip blu", clBlue},
        {"green tag", true, "%GREE% Tooltip verde", "Tooltip verde", clGreen},
        {"no tag: the event colour", true, "Cambia il colore", "Cambia il colore", clRed},
        {"exactly a tag: nothing left", true, "%BLUE% ", "", clBlue},
        {"lower case", true, "%blue% Tooltip", "%blue% Tooltip", clRed},
        {"no trailing blank", true, "%BLUE%Tooltip", "%BLUE%Tooltip", clRed},
        {"shorter than a tag", true, "%BLUE%", "%BLUE%", clRed},
        {"empty", true, "", "", clRed},
        {"the whole word GREEN is no tag", true, "%GREEN% x", "%GREEN% x", clRed},
        {"blue then green: only the first goes", true, "%BLUE% %GREE% x", "%GREE% x", clBlue},
        {"green then blue", true, "%GREE% %BLUE% x", "%BLUE% x", clGreen},
        {"not at the start", true, " %BLUE% x", " %BLUE% x", clRed},
        {"non-ASCII text after a tag", true, "%BLUE% Perché è così", "Perché è così", clBlue},
        {"non-ASCII text before a tag", true, "Città %BLUE% ", "Città %BLUE% ", clRed},
    };
    for (const HookCase& hint : cases) {
        SCOPED_TRACE(hint.What);
        // Sets the state outright, whatever the row before left; a click would depend on it.
        Form().CheckBoxUseEvents->SetChecked(hint.Checked);
        for (const bool canShowBefore : {true, false}) {
            // The hook cuts the tag out of the string itself, so each pass needs a new copy. With
            // "%BLUE% %GREE% x" the first call leaves "%GREE% x"; a second call on that would give
            // "x" in green.
            std::string text = hint.Text;
            bool canShow = canShowBefore;
            THintInfo info = PreparedRecord();
            Form().ApplicationEventsShowHint(text, canShow, info);
            EXPECT_EQ(text, hint.Shown);
            EXPECT_EQ(canShow, canShowBefore) << "never changed";
            EXPECT_EQ(info.HintColor, hint.Colour);
            EXPECT_EQ(info.HintWindowClass, hint.Checked ? ClassRef<TGraphicHintWindow>() : ClassRef<THintWindow>());
            EXPECT_EQ(info.HideTimeout, hint.Checked ? 750 : 2500);
            const THintInfo untouched = PreparedRecord();
            EXPECT_EQ(info.HintPos, untouched.HintPos);
            EXPECT_EQ(info.HintMaxWidth, untouched.HintMaxWidth);
            EXPECT_EQ(info.CursorRect, untouched.CursorRect);
            EXPECT_EQ(info.CursorPos, untouched.CursorPos);
            EXPECT_EQ(info.ReshowTimeout, untouched.ReshowTimeout);
            EXPECT_EQ(info.HintStr, untouched.HintStr);
        }
    }
}

TEST_F(ShowHintHook, ReadsTheEventSettingsAfreshForEveryHint)
{
    Form().CheckBoxUseEvents->SetChecked(true);
    std::string text = "x";
    bool canShow = true;
    THintInfo info = PreparedRecord();
    Form().ApplicationEventsShowHint(text, canShow, info);
    EXPECT_EQ(info.HintColor, clInfoBk);
    AnswerColorDialog(clGreen);
    Click(*Form().ButtonChangeEventHintColor);
    // A new record, so that green can only come from the call below. The text can be used again,
    // as "x" has no tag to lose.
    info = PreparedRecord();
    Form().ApplicationEventsShowHint(text, canShow, info);
    EXPECT_EQ(info.HintColor, clGreen);
}

// The road of one hint: the mouse rests on the blue panel; the hook turns
// its tagged text into a blue hint in the event window class, which goes
// after the event hide time-out.
TEST_F(ShowHintHook, RoadOfOneHintThroughTheHintManager)
{
    AnswerDurationPrompt("1");
    Click(*Form().ButtonChangeEventHintTimeOut);
    Click(*Form().CheckBoxUseEvents);
    RestOn(*Form().PanelBlue);
    ASSERT_NE(ShownHint(), nullptr);
    EXPECT_EQ(ShownHint()->Caption(), "Tooltip blu");
    EXPECT_EQ(ShownHint()->Color(), clBlue);
    // typeid compares the exact class, where a cast to a base would accept a derived window too.
    EXPECT_EQ(typeid(*ShownHint()), typeid(THintWindow));
    // One second is 1000 ms: the hint still stands after 999 and goes with the next one.
    Clock().Advance(999);
    EXPECT_NE(ShownHint(), nullptr);
    Clock().Advance(1);
    EXPECT_EQ(ShownHint(), nullptr);

    Hints().MouseLeft();
    Click(*Form().CheckBoxEventCustomHint);
    RestOn(*Form().PanelGreen);
    ASSERT_NE(ShownHint(), nullptr);
    EXPECT_EQ(typeid(*ShownHint()), typeid(TGraphicHintWindow));
    EXPECT_EQ(ShownHint()->Caption(), "Tooltip verde");
}

TEST_F(ShowHintHook, AHintThatIsOnlyATagShowsNothing)
{
    Click(*Form().CheckBoxUseEvents);
    Form().ButtonResetEventHint->SetHint("%GREE% ");
    RestOn(*Form().ButtonResetEventHint);
    EXPECT_EQ(ShownHint(), nullptr);
    // Without this check the test would also pass if the hint had simply not come due yet.
    EXPECT_EQ(Hints().State(), THintManager::TState::Spent);
}

TEST_F(ShowHintHook, LeftSettingsApplyAgainOnceTheEventsAreOff)
{
    AnswerColorDialog(clRed);
    // Red goes to the application's side only, so the colour shown tells which side was used.
    Click(*Form().ButtonChangeApplicationHintColor);
    Click(*Form().CheckBoxUseEvents);
    RestOn(*Form().ButtonResetApplicationHint);
    ASSERT_NE(ShownHint(), nullptr);
    EXPECT_EQ(ShownHint()->Color(), clInfoBk) << "the event colour, taken at creation";

    Hints().MouseLeft();
    // The second click unchecks the box, and the next hint takes the application's red again.
    Click(*Form().CheckBoxUseEvents);
    RestOn(*Form().ButtonResetApplicationHint);
    ASSERT_NE(ShownHint(), nullptr);
    EXPECT_EQ(ShownHint()->Color(), clRed);
}

} // namespace
