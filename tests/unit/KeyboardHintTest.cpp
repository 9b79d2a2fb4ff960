// Hints for the keyboard, on the hint manager's manual clock: Ctrl+F1 shows
// the focused control's hint at once below it, Tab and Shift+Tab take it
// along with the focus, and it goes as any hint goes; the mouse treats it as
// any hint.
#include "support/SampleForm.h"

#include "classlib/HintWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWindow>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using TState = THintManager::TState;

class KeyboardHint : public SampleFormFixture {
protected:
    std::string ShownText() const { return ShownHint() ? ShownHint()->Caption() : std::string("<none>"); }
    static TPoint BelowTheControl(const TControl& Control)
    {
        // Works in screen coordinates: a control with its left edge at 100 and its bottom at 50
        // gives 100 across and 50 plus the margin down.
        const TRect area = Control.ScreenRect();
        return {area.Left, area.Bottom + THintManager::KeyboardHintMargin};
    }
    // Meant for the hint window, whose Left and Top are on the screen and so compare directly with
    // BelowTheControl.
    static TPoint TopLeft(const TControl& Control) { return {Control.Left(), Control.Top()}; }
};

TEST_F(KeyboardHint, CtrlF1ShowsTheFocusedControlsHintAtOnceBelowIt)
{
    // Stays empty if the event never comes, which the ASSERT below catches before the record is
    // read.
    std::optional<THintInfo> record;
    TApplicationEvents hook(nullptr);
    hook.OnShowHint = [&](std::string&, bool&, THintInfo& HintInfo) { record = HintInfo; };
    TButton& button = *Form().ButtonFirst;
    FocusOn(button);
    PressCtrlF1();

    ASSERT_EQ(ShownText(), std::string(TSampleHintForm::FirstHint)) << "no pause";
    EXPECT_EQ(Hints().State(), TState::Keyboard);
    EXPECT_EQ(Hints().HintControl(), &button);
    ASSERT_TRUE(record);
    const TRect area = button.ScreenRect();
    // With no pointer involved, the record gives the middle of the control as the cursor's
    // position, wherever the mouse is.
    EXPECT_EQ(record->CursorPos, (TPoint{area.Left + area.Width() / 2, area.Top + area.Height() / 2}));
    EXPECT_EQ(record->HintPos, BelowTheControl(button));
    EXPECT_EQ(record->CursorRect, area);
    EXPECT_EQ(record->HintControl, &button);
    EXPECT_EQ(record->HideTimeout, DefaultHintHidePause);
    // The window stands exactly where the record offered it, as there is room for it on the
    // screen; the stacked-monitors test covers the case where there is none.
    EXPECT_EQ(TopLeft(*ShownHint()), BelowTheControl(button));
    EXPECT_EQ(QApplication::focusWidget(), &WidgetOf(button)) << "the hint never takes the focus";

    // Pins the time-out to the millisecond: the hint is up at 2499 ms and gone at 2500.
    Clock().Advance(DefaultHintHidePause - 1);
    EXPECT_NE(ShownHint(), nullptr);
    Clock().Advance(1);
    EXPECT_EQ(ShownHint(), nullptr) << "the hide time-out applies";
    EXPECT_EQ(Hints().State(), TState::Spent);
}

TEST_F(KeyboardHint, TheShowHintEventAndTheApplicationsSettingsApplyAsForTheMouse)
{
    TApplicationEvents hook(nullptr);
    hook.OnShowHint = [](std::string& HintStr, bool&, THintInfo& HintInfo) {
        HintStr = "Dall'evento";
        HintInfo.HintColor = clGreen;
        HintInfo.HideTimeout = 700;
    };
    // Shorter than the event's 700 ms, so the hint still being there at 699 shows which of the two
    // counts.
    Application->SetHintHidePause(100);
    FocusOn(*Form().ButtonSecond);
    PressCtrlF1();
    ASSERT_EQ(ShownText(), "Dall'evento");
    EXPECT_EQ(ShownHint()->Color(), clGreen);
    Clock().Advance(699);
    EXPECT_NE(ShownHint(), nullptr) << "the event's time-out, not the application's";
    Clock().Advance(1);
    EXPECT_EQ(ShownHint(), nullptr);

    hook.OnShowHint = [](std::string&, bool& CanShow, THintInfo&) { CanShow = false; };
    PressCtrlF1();
    EXPECT_EQ(ShownHint(), nullptr) << "the event may refuse it";
    Application->SetShowHint(false);
    // The refusing handler goes first, so that only the application's switch can keep the hint
    // away this time.
    hook.OnShowHint = nullptr;
    PressCtrlF1();
    EXPECT_EQ(ShownHint(), nullptr) << "not while the application's hints are off";
    Application->SetShowHint(true);
}

TEST_F(KeyboardHint, TabAndShiftTabTakeTheHintAlongWithTheFocus)
{
    FocusOn(*Form().ButtonFirst);
    PressCtrlF1();
    ASSERT_EQ(ShownText(), std::string(TSampleHintForm::FirstHint));

    // The clock does not move between Tab and the checks, so a hint that waited for any pause
    // would fail here.
    PressKeyInWindow(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), &WidgetOf(*Form().ButtonSecond)) << "Tab moves the focus as usual";
    ASSERT_EQ(ShownText(), std::string(TSampleHintForm::SecondHint)) << "at once";
    EXPECT_EQ(Hints().HintControl(), Form().ButtonSecond);
    EXPECT_EQ(TopLeft(*ShownHint()), BelowTheControl(*Form().ButtonSecond));
    EXPECT_EQ(Hints().State(), TState::Keyboard);

    // A keyboard sends Shift by itself before the chord, and that press must leave the hint up. Qt
    // reports Tab with Shift held as Backtab, a key of its own.
    PressKeyInWindow(Qt::Key_Shift, Qt::ShiftModifier);
    PressKeyInWindow(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), &WidgetOf(*Form().ButtonFirst));
    EXPECT_EQ(ShownText(), std::string(TSampleHintForm::FirstHint)) << "Shift+Tab, back";

    // The first Tab goes to ButtonSecond and the second on to CheckBoxQuiet, whose hint text is
    // empty.
    PressKeyInWindow(Qt::Key_Tab);
    PressKeyInWindow(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), &WidgetOf(*Form().CheckBoxQuiet));
    EXPECT_EQ(ShownHint(), nullptr) << "a control without a hint shows nothing";
    PressKeyInWindow(Qt::Key_Shift, Qt::ShiftModifier);
    // The focus is back on ButtonSecond, which has a hint, but the state is no longer Keyboard,
    // and only in that state does the hint follow the focus.
    PressKeyInWindow(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(ShownHint(), nullptr) << "and the hint does not come back until Ctrl+F1 asks for it";
    PressCtrlF1();
    EXPECT_EQ(ShownText(), std::string(TSampleHintForm::SecondHint));
}

TEST_F(KeyboardHint, CtrlF1AgainTakesTheHintAway)
{
    FocusOn(*Form().ButtonFirst);
    PressCtrlF1();
    ASSERT_NE(ShownHint(), nullptr);
    // The same chord works as a switch: it hides the hint in the Keyboard state and shows it again
    // from Spent.
    PressCtrlF1();
    EXPECT_EQ(ShownHint(), nullptr);
    EXPECT_EQ(Hints().State(), TState::Spent);
    PressCtrlF1();
    EXPECT_NE(ShownHint(), nullptr) << "and a third time brings it back";
}

TEST_F(KeyboardHint, CtrlF1HeldDownCountsOnce)
{
    FocusOn(*Form().ButtonFirst);
    PressCtrlF1();
    ASSERT_NE(ShownHint(), nullptr);
    // Three is odd on purpose: if each repeat counted as a press, the hint would go, come back and
    // go again, and the check below would find none.
    for (int repeat = 0; repeat < 3; ++repeat) {
        // The last argument marks the event as an automatic repeat of a key held down.
        QKeyEvent repeated(QEvent::KeyPress, Qt::Key_F1, Qt::ControlModifier, QString(), true);
        QApplication::sendEvent(WidgetOf(Form()).windowHandle(), &repeated);
    }
    EXPECT_NE(ShownHint(), nullptr) << "the key's repeats neither hide it nor bring it back";
}

TEST_F(KeyboardHint, EveryOtherWayItGoes)
{
    QWidget& window = WidgetOf(Form());
    const auto send = [](QWidget& target, QEvent&& event) { QApplication::sendEvent(&target, &event); };
    const std::vector<std::pair<const char*, std::function<void()>>> ways{
        {"Esc", [&] { PressKeyInWindow(Qt::Key_Escape); }},
        {"a letter", [&] { PressKeyInWindow(Qt::Key_A); }},
        {"Return", [&] { PressKeyInWindow(Qt::Key_Return); }},
        {"Ctrl+Tab, which moves no focus", [&] { PressKeyInWindow(Qt::Key_Tab, Qt::ControlModifier); }},
        {"a click", [&] { PressButtonOn(*Form().ButtonFirst); }},
        {"the wheel", [&] { TurnWheelOn(*Form().ButtonFirst); }},
        {"the window losing activation", [&] { send(window, QEvent(QEvent::WindowDeactivate)); }},
    };
    for (const auto& [what, act] : ways) {
        SCOPED_TRACE(what);
        // Each way starts with the state the one before left, Spent, so the loop also shows that
        // Ctrl+F1 works again after every kind of dismissal.
        FocusOn(*Form().ButtonFirst);
        PressCtrlF1();
        ASSERT_NE(ShownHint(), nullptr);
        act();
        EXPECT_EQ(ShownHint(), nullptr);
        EXPECT_EQ(Hints().State(), TState::Spent);
        // Longer than the default pause of 500 ms and the hide time of 2500 together, so a timer
        // still running would show itself.
        Clock().Advance(5000);
        EXPECT_EQ(ShownHint(), nullptr) << "it does not come back by itself";
    }
}

TEST_F(KeyboardHint, ShiftOrCtrlAloneLeaveAKeyboardHintButHideAMouseHintAsBefore)
{
    for (const Qt::Key modifier : {Qt::Key_Shift, Qt::Key_Control}) {
        FocusOn(*Form().ButtonFirst);
        PressCtrlF1();
        PressKeyInWindow(modifier);
        EXPECT_NE(ShownHint(), nullptr) << "keyboard hint";
        // Takes the keyboard hint away first, so the second half starts with a hint that belongs
        // to the pointer alone.
        PressKeyInWindow(Qt::Key_Escape);

        RestOn(*Form().ButtonSecond);
        ASSERT_NE(ShownHint(), nullptr);
        PressKeyInWindow(modifier);
        EXPECT_EQ(ShownHint(), nullptr) << "mouse hint";
        // Needed for the second modifier: a hint lost on ButtonSecond stays away until the pointer
        // has left it.
        Hints().MouseLeft();
    }
}

TEST_F(KeyboardHint, ThePointerTreatsAKeyboardHintAsAnyHint)
{
    FocusOn(*Form().ButtonFirst);
    PressCtrlF1();
    PointAt(*Form().ButtonFirst);
    EXPECT_EQ(Hints().State(), TState::Keyboard) << "moving within its control changes nothing";

    // The new hint comes without the pause, since one is already showing. From here on it belongs
    // to the pointer, as the state Showing tells.
    PointAt(*Form().ButtonSecond);
    EXPECT_EQ(ShownText(), std::string(TSampleHintForm::SecondHint)) << "another control's hint replaces it at once";
    EXPECT_EQ(Hints().State(), TState::Showing);
    // The focus is still on ButtonFirst and Tab moves it, but a hint in the state Showing does not
    // travel with the focus.
    PressKeyInWindow(Qt::Key_Tab);
    EXPECT_EQ(ShownHint(), nullptr) << "a mouse hint, which Tab dismisses as any key";

    FocusOn(*Form().ButtonFirst);
    PressCtrlF1();
    // A point of the panel not covered by a button, or the button's hint would show instead of the
    // panel's own.
    PointAt(*Form().PanelButtons, TSampleHintForm::EmptyAreaOfThePanel);
    EXPECT_EQ(ShownText(), std::string(TSampleHintForm::PanelHint));
    Hints().MouseLeft();
    EXPECT_EQ(ShownHint(), nullptr);
    EXPECT_EQ(Hints().State(), TState::Idle);
}

// Whatever the keyboard does, the hint that the pointer's control lost stays
// away until the pointer has left that control, and the pointer moving
// within it leaves a keyboard hint as it is.
TEST_F(KeyboardHint, TheKeyboardNeverUndoesThePointersNoReturnRule)
{
    // The pointer rests here while the focus is on ButtonFirst, so the text shown tells whether
    // the hint is the pointer's or the keyboard's.
    TButton& pointed = *Form().ButtonSecond;
    const std::vector<std::pair<const char*, std::function<void()>>> cases{
        {"timed out; Tab, Ctrl+F1, Esc",
            [&] {
                Clock().Advance(DefaultHintHidePause);
                PressKeyInWindow(Qt::Key_Tab);
                PressCtrlF1();
                PressKeyInWindow(Qt::Key_Escape);
            }},
        {"dismissed by the Ctrl of Ctrl+F1, whose hint shows", [&] { PressCtrlF1(); }},
        {"a click; Ctrl+F1", [&] { PressButtonOn(pointed); PressCtrlF1(); }},
        {"the wheel; Ctrl+F1, Esc", [&] { TurnWheelOn(pointed); PressCtrlF1(); PressKeyInWindow(Qt::Key_Escape); }},
        {"a modal window; Ctrl+F1", [&] { Hints().ModalStarted(); Hints().ModalEnded(); PressCtrlF1(); }},
    };
    for (const auto& [what, loseItThenKeys] : cases) {
        SCOPED_TRACE(what);
        Hints().MouseLeft();
        FocusOn(*Form().ButtonFirst);
        RestOn(pointed);
        ASSERT_EQ(ShownText(), std::string(TSampleHintForm::SecondHint));
        loseItThenKeys();
        // What is left may be a keyboard hint or nothing, depending on the case; the pointer's
        // move has to leave either just as it is.
        const TState state = Hints().State();
        const std::string shown = ShownText();

        PointAt(pointed, {pointed.Width() / 2 + 1, pointed.Height() / 2});
        EXPECT_EQ(ShownText(), shown) << "at once";
        // The moment at which a fresh rest would show the hint. A keyboard hint is still up then,
        // as the 500 ms of the pause are well within its 2500.
        Clock().Advance(Application->HintPause());
        EXPECT_EQ(Hints().State(), state);
        EXPECT_EQ(ShownText(), shown) << "after the pause";

        // The rule must also end: once the pointer has left, an ordinary rest shows the hint
        // again.
        Hints().MouseLeft();
        RestOn(pointed);
        EXPECT_EQ(ShownText(), std::string(TSampleHintForm::SecondHint)) << "the pointer left and came back";
    }
}

TEST_F(KeyboardHint, CtrlF1ReplacesAMouseHintWithTheFocusedControls)
{
    FocusOn(*Form().ButtonFirst);
    // Ctrl held down before the pointer came to rest.
    RestOn(*Form().ButtonSecond);
    ASSERT_EQ(ShownText(), std::string(TSampleHintForm::SecondHint));
    // F1 is sent alone with the modifier set. PressCtrlF1 would press Ctrl first, and that key by
    // itself dismisses a mouse hint, so there would be nothing left to replace.
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::ControlModifier);
    QApplication::sendEvent(WidgetOf(Form()).windowHandle(), &f1);
    EXPECT_EQ(ShownText(), std::string(TSampleHintForm::FirstHint));
    EXPECT_EQ(Hints().State(), TState::Keyboard);
}

TEST_F(KeyboardHint, CtrlF1OnAControlWithoutAHintIsAnyOtherKey)
{
    FocusOn(*Form().CheckBoxQuiet);
    PressCtrlF1();
    EXPECT_EQ(ShownHint(), nullptr);

    RestOn(*Form().ButtonSecond);
    ASSERT_NE(ShownHint(), nullptr);
    // Again without a press of Ctrl, so that it is F1 itself that dismisses the hint.
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::ControlModifier);
    QApplication::sendEvent(WidgetOf(Form()).windowHandle(), &f1);
    EXPECT_EQ(ShownHint(), nullptr) << "it dismisses the mouse hint";
    EXPECT_EQ(Hints().State(), TState::Spent);
}

// A control whose hints are off, as those of the controls around it, has no
// hint at all and leaves the hint manager Idle; one whose hints are on and
// whose hint text is empty has a hint with nothing to show, which is Spent.
TEST_F(KeyboardHint, TheFocusOnAControlWithoutHintsGoesIdleAndCtrlF1LeavesIdleAsItIs)
{
    // A button straight on the form, whose hints follow the form's: off.
    TButton& bare = Form().InsertComponent(std::make_unique<TButton>(&Form()));
    bare.SetParent(&Form());
    bare.SetBounds(8, 204, 60, 20);
    struct Row {
        const char* Name;
        TWinControl* Control;
        // The state expected both when the focus moves to the control and when Ctrl+F1 is pressed
        // on it in Idle.
        TState After;
    };
    for (const Row& row :
        {Row{"hints off", &bare, TState::Idle}, Row{"empty hint text", Form().CheckBoxQuiet, TState::Spent}}) {
        SCOPED_TRACE(row.Name);
        FocusOn(*Form().ButtonFirst);
        PressCtrlF1();
        ASSERT_EQ(Hints().State(), TState::Keyboard);
        FocusOn(*row.Control);
        EXPECT_EQ(ShownHint(), nullptr);
        EXPECT_EQ(Hints().State(), row.After) << "the focus moving on";

        // Brings both rows to Idle, so the second half tells the cases apart: with hints off
        // Ctrl+F1 changes nothing, while an empty text turns Idle into Spent.
        Hints().MouseLeft();
        ASSERT_EQ(Hints().State(), TState::Idle);
        PressCtrlF1();
        EXPECT_EQ(ShownHint(), nullptr);
        EXPECT_EQ(Hints().State(), row.After) << "Ctrl+F1 in Idle";
    }
}

TEST_F(KeyboardHint, CtrlWithAnotherModifierAndF1IsAnyOtherKey)
{
    for (const Qt::KeyboardModifiers chord :
        {Qt::ControlModifier | Qt::ShiftModifier, Qt::ControlModifier | Qt::AltModifier}) {
        SCOPED_TRACE(chord == (Qt::ControlModifier | Qt::ShiftModifier) ? "Ctrl+Shift+F1" : "Ctrl+Alt+F1");
        FocusOn(*Form().ButtonFirst);
        PressKeyInWindow(Qt::Key_F1, chord);
        EXPECT_EQ(ShownHint(), nullptr) << "it shows no hint";

        PressCtrlF1();
        ASSERT_NE(ShownHint(), nullptr);
        PressKeyInWindow(Qt::Key_F1, chord);
        EXPECT_EQ(ShownHint(), nullptr) << "it dismisses a keyboard hint";
        EXPECT_EQ(Hints().State(), TState::Spent);
        // Ctrl+F1 alone would bring the hint back from Spent; with a second modifier it must not.
        PressKeyInWindow(Qt::Key_F1, chord);
        EXPECT_EQ(ShownHint(), nullptr) << "and, pressed again, does not bring it back";

        // The pointer rests on one button while the focus is on the other, so a chord wrongly
        // taken for Ctrl+F1 would show the first button's hint instead of none.
        RestOn(*Form().ButtonSecond);
        ASSERT_EQ(ShownText(), std::string(TSampleHintForm::SecondHint));
        PressKeyInWindow(Qt::Key_F1, chord);
        EXPECT_EQ(ShownHint(), nullptr) << "it dismisses a mouse hint without showing the focused control's";
        Hints().MouseLeft();
    }
}

TEST_F(KeyboardHint, ReturnAndSpaceStillPressTheButton)
{
    int clicks = 0;
    Form().ButtonFirst->OnClick = [&](TObject*) { ++clicks; };
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        FocusOn(*Form().ButtonFirst);
        PressCtrlF1();
        ASSERT_NE(ShownHint(), nullptr);
        // The key has two effects, dismissing the hint and reaching the button, and neither may
        // swallow the other.
        PressKeyInWindow(key);
        EXPECT_EQ(ShownHint(), nullptr);
    }
    // One click for each key; a higher count would mean that a key reached the button twice.
    EXPECT_EQ(clicks, 2);
}

// On the desktop of tests/support/stacked-monitors.json: one monitor above
// the other.
class KeyboardHintOnStackedMonitors : public KeyboardHint {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp at once, so the form is not built and the test body does
        // not run.
        if (!std::getenv("TESSIVO_STACKED_MONITORS"))
            GTEST_SKIP() << "needs the stacked-monitors offscreen configuration";
        KeyboardHint::SetUp();
    }
};

TEST_F(KeyboardHintOnStackedMonitors, BelowAControlAtItsMonitorsBottomTheHintStaysOnThatMonitor)
{
    // The point is the middle of the upper monitor, 1280 by 800; the check after it stops the test
    // if the desktop is laid out differently.
    const TRect upper = Screen->MonitorRectAt({640, 400});
    ASSERT_EQ(upper, Bounds(0, 0, 1280, 800));
    TButton& button = *Form().ButtonFirst;
    // Places the form so that the button ends 2 pixels above the monitor's bottom. With the button
    // at 10 and 25 high, the form goes to 800 - 10 - 25 - 2 = 763, and the button ends at 798.
    Form().SetBounds(100, upper.Bottom - button.Top() - button.Height() - 2, Form().Width(), Form().Height());
    QCoreApplication::processEvents();
    const TRect area = button.ScreenRect();
    ASSERT_EQ(area.Bottom, upper.Bottom - 2);

    FocusOn(button);
    PressCtrlF1();
    ASSERT_NE(ShownHint(), nullptr);
    const TRect shown = ShownHint()->BoundsRect();
    EXPECT_EQ(shown.Left, area.Left) << "its left edge at the control's";
    // Placed as usual, the hint would start below the button's bottom at 798 and run over the edge
    // at 800. It is moved up until it ends at 800, while its left edge stays where it was.
    EXPECT_EQ(shown.Bottom, upper.Bottom) << "kept on the control's monitor, not 4 pixels down on the one below";
}

} // namespace
