// The hint manager on a clock the tests advance: when hints show, for which
// control, with which text, in which window, and every reason they go.
#include "support/SampleForm.h"

#include "classlib/HintWindow.h"
#include "classlib/private/ControlWidget.h"
#include "classlib/private/QtBridge.h"

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using TState = THintManager::TState;

// Nothing here waits in real time: the pause and the hide time-out pass when a test advances the
// clock, so a limit can be checked to the millisecond, just before and just on it.
class HintManagerTest : public SampleFormFixture {
protected:
    // Gives a text even when no hint shows, so one comparison checks both whether a hint is up and
    // what it says.
    std::string ShownText() const { return ShownHint() ? ShownHint()->Caption() : std::string("<none>"); }
};

TEST_F(HintManagerTest, HintShowsAfterThePauseAndNotBefore)
{
    PointAt(*Form().ButtonFirst);
    // 499 and then 1 make 500, the pause in force in these tests; one less must leave the hint
    // pending.
    Clock().Advance(499);
    EXPECT_EQ(ShownHint(), nullptr);
    EXPECT_EQ(Hints().State(), TState::Pausing);
    Clock().Advance(1);
    EXPECT_EQ(ShownText(), std::string(TSampleHintForm::FirstHint));
    EXPECT_EQ(Hints().State(), TState::Showing);
    EXPECT_EQ(Hints().HintControl(), Form().ButtonFirst);
}

TEST_F(HintManagerTest, ThePauseIsSpentMakingTheWindowNotShowingIt)
{
    PointAt(*Form().ButtonFirst);
    ASSERT_NE(Hints().Window(), nullptr);
    EXPECT_FALSE(Hints().Window()->Visible());
    // The widget object may exist long before its native window does, so Qt's own attribute is
    // asked instead of the pointer alone.
    EXPECT_TRUE(WidgetOf(*Hints().Window()).testAttribute(Qt::WA_WState_Created)) << "the native window exists";
}

TEST_F(HintManagerTest, ThePauseMakesTheWindowOfTheClassTheHintWillLikelyNeed)
{
    HintWindowClass = ClassRef<TDerivedHintWindow>();
    PointAt(*Form().ButtonFirst);
    // typeid of the dereferenced pointer is the window's exact run-time class, so a window of a
    // derived class would not pass for its base.
    EXPECT_EQ(typeid(*Hints().Window()), typeid(TDerivedHintWindow)) << "the application's class, once it changed";

    TApplicationEvents hook(nullptr);
    // Set after the pause has made its window: the event then asks for a different class, and the
    // derived window has to give way at show time.
    hook.OnShowHint = [](std::string&, bool&, THintInfo& HintInfo) { HintInfo.HintWindowClass = ClassRef<THintWindow>(); };
    Clock().Advance(500);
    ASSERT_NE(ShownHint(), nullptr);
    EXPECT_EQ(typeid(*ShownHint()), typeid(THintWindow)) << "the event's class wins at show time";
    // Ends the hint, so that the next control starts with a pause of its own. Moving straight on
    // would show the next hint at once and leave no pause to look at.
    Hints().MouseLeft();
    PointAt(*Form().ButtonSecond);
    EXPECT_EQ(typeid(*Hints().Window()), typeid(THintWindow)) << "the last hint's class while the application's stands";
}

TEST_F(HintManagerTest, ThePauseMakesTheApplicationsNewClassAfterAHintOfTheOldOne)
{
    RestOn(*Form().ButtonFirst);
    ASSERT_NE(ShownHint(), nullptr);
    EXPECT_EQ(typeid(*ShownHint()), typeid(THintWindow));
    Hints().MouseLeft();
    // The last hint's class is a guess for the next as long as HintWindowClass stands. It changes
    // here after that hint, so the application's new class has to win.
    HintWindowClass = ClassRef<TDerivedHintWindow>();
    PointAt(*Form().ButtonSecond);
    ASSERT_NE(Hints().Window(), nullptr);
    EXPECT_EQ(typeid(*Hints().Window()), typeid(TDerivedHintWindow)) << "not the class of the last hint";
}

TEST_F(HintManagerTest, ThePointerArrivingWithoutAMoveStartsThePauseToo)
{
    QWidget& button = WidgetOf(*Form().ButtonFirst);
    const QPointF local(10, 10);
    QEnterEvent enter(local, local, button.mapToGlobal(local));
    // Sent by hand and answered before sendEvent returns, with no move event after it, so the
    // enter alone must have started the pause.
    QApplication::sendEvent(&button, &enter);
    EXPECT_EQ(Hints().State(), TState::Pausing);
    Clock().Advance(500);
    EXPECT_EQ(ShownText(), std::string(TSampleHintForm::FirstHint));
}

TEST_F(HintManagerTest, MovingOntoAnotherControlWhileShowingSwitchesAtOnce)
{
    RestOn(*Form().ButtonFirst);
    // No time is added after this move: a shown hint gives way to the next control's without a
    // second pause.
    PointAt(*Form().ButtonSecond);
    EXPECT_EQ(ShownText(), std::string(TSampleHintForm::SecondHint));
    EXPECT_EQ(Hints().HintControl(), Form().ButtonSecond);
}

TEST_F(HintManagerTest, MovingWithinTheControlKeepsThePauseRunning)
{
    PointAt(*Form().ButtonFirst, {5, 5});
    Clock().Advance(300);
    PointAt(*Form().ButtonFirst, {60, 10});
    // 300 and 200 make the full 500. Had the move started the pause again, 200 of it would have
    // passed and no hint would show.
    Clock().Advance(200);
    EXPECT_NE(ShownHint(), nullptr);
}

TEST_F(HintManagerTest, MovingToAnotherControlDuringThePauseStartsItAgain)
{
    PointAt(*Form().ButtonFirst);
    Clock().Advance(300);
    PointAt(*Form().ButtonSecond);
    // 600 ms have passed since the first move but 300 since this control's pause began, so 200
    // more are due.
    Clock().Advance(300);
    EXPECT_EQ(ShownHint(), nullptr);
    Clock().Advance(200);
    EXPECT_EQ(ShownText(), std::string(TSampleHintForm::SecondHint));
}

struct HintOfPlace {
    const char* What;
    std::function<TWinControl*(TSampleHintForm&)> Control;
    TPoint Offset;
    std::string Text; // Empty: no hint shows.
};

TEST_F(HintManagerTest, TheHintControlIsTheControlOrItsNearestParentWithHints)
{
    // Two rows that look alike differ: the check box with no text of its own gives no hint, while
    // the panel whose hints are off passes the question on to its parent.
    const std::vector<HintOfPlace> places{
        {"empty area of the panel", [](TSampleHintForm& f) { return f.PanelButtons; },
            TSampleHintForm::EmptyAreaOfThePanel, std::string(TSampleHintForm::PanelHint)},
        {"check box without a hint", [](TSampleHintForm& f) { return f.CheckBoxQuiet; }, {40, 8}, ""},
        {"tagged panel, tag and all", [](TSampleHintForm& f) { return f.PanelTagged; }, {90, 24},
            std::string(TSampleHintForm::TaggedHint)},
        {"panel whose hints are off: its parent's", [](TSampleHintForm& f) { return f.PanelSilent; }, {90, 24},
            std::string(TSampleHintForm::PanelHint)},
        {"button following its panel", [](TSampleHintForm& f) { return f.ButtonSecond; }, {40, 8},
            std::string(TSampleHintForm::SecondHint)},
    };
    for (const HintOfPlace& place : places) {
        SCOPED_TRACE(place.What);
        Hints().MouseLeft();
        PointAt(*place.Control(Form()), place.Offset);
        Clock().Advance(500);
        EXPECT_EQ(ShownText(), place.Text.empty() ? "<none>" : place.Text);
    }
}

TEST_F(HintManagerTest, AHintWithoutTextLeavesTheControlSpent)
{
    RestOn(*Form().CheckBoxQuiet);
    EXPECT_EQ(ShownHint(), nullptr);
    EXPECT_EQ(Hints().State(), TState::Spent);
    // A spent control waits for nothing, so the clock must not be left running.
    EXPECT_FALSE(Clock().Running());
}

TEST_F(HintManagerTest, OnlyThePartBeforeTheFirstBarShows)
{
    // The last row is the edge case: nothing stands before its bar, so the text is empty and no
    // hint shows, although a long part follows.
    const std::vector<std::pair<std::string, std::string>> hints{
        {"Corto|Lungo", "Corto"}, {"Uno|Due|Tre", "Uno"}, {"Senza barra", "Senza barra"}, {"|Solo lungo", ""}};
    for (const auto& [hint, shown] : hints) {
        SCOPED_TRACE(hint);
        Hints().MouseLeft();
        Form().ButtonSecond->SetHint(hint);
        RestOn(*Form().ButtonSecond);
        EXPECT_EQ(ShownText(), shown.empty() ? "<none>" : shown);
    }
}

TEST_F(HintManagerTest, FreshRecordComesFromTheApplicationSettings)
{
    Application->SetHintColor(clGreen);
    // Differs from the 2500 that the hide time-out test relies on, so the record cannot pass by
    // holding the usual value.
    Application->SetHintHidePause(1234);
    THintInfo seen;
    std::string seenText;
    TApplicationEvents spy(nullptr);
    spy.OnShowHint = [&](std::string& HintStr, bool&, THintInfo& HintInfo) {
        seen = HintInfo;
        seenText = HintStr;
    };
    PointAt(*Form().ButtonFirst, {10, 7});
    Clock().Advance(500);
    const TRect button = Form().ButtonFirst->ScreenRect();
    // The pointer's offset in screen terms: with the button's corner at 100, 50 the cursor is at
    // 110, 57, and with a margin of 20 HintPos is 110, 77.
    const TPoint cursor{button.Left + 10, button.Top + 7};
    EXPECT_EQ(seenText, std::string(TSampleHintForm::FirstHint));
    EXPECT_EQ(seen.HintStr, seenText);
    EXPECT_EQ(seen.HintControl, Form().ButtonFirst);
    EXPECT_EQ(seen.HintWindowClass, ClassRef<THintWindow>());
    EXPECT_EQ(seen.HintColor, clGreen);
    EXPECT_EQ(seen.HideTimeout, 1234);
    EXPECT_EQ(seen.ReshowTimeout, 0);
    EXPECT_EQ(seen.CursorPos, cursor);
    EXPECT_EQ(seen.HintPos, (TPoint{cursor.X, cursor.Y + THintManager::CursorHeightMargin}));
    EXPECT_EQ(seen.HintMaxWidth, Screen->Width());
    EXPECT_EQ(seen.CursorRect, button);
}

TEST_F(HintManagerTest, WindowIsMeasuredPlacedColouredAndActivated)
{
    Application->SetHintColor(clSilver);
    PointAt(*Form().ButtonSecond, {20, 10});
    Clock().Advance(500);
    THintWindow* window = ShownHint();
    ASSERT_NE(window, nullptr);
    const std::string text(TSampleHintForm::SecondHint);
    const TRect measure = window->CalcHintRect(Screen->Width(), text, nullptr);
    const TPoint cursor = Form().ButtonSecond->ClientToScreen({20, 10});
    EXPECT_EQ(window->BoundsRect(), measure.OffsetBy({cursor.X, cursor.Y + THintManager::CursorHeightMargin}));
    // The 20 is written out here, so a change of CursorHeightMargin fails this check even though
    // the one above follows it.
    EXPECT_EQ(WidgetOf(*window).geometry(), QRect(cursor.X, cursor.Y + 20, measure.Width(), measure.Height()));
    EXPECT_EQ(window->Color(), clSilver);
    EXPECT_EQ(window->Caption(), text);
    EXPECT_EQ(measure, WrappedTextWithMargins(*window, Screen->Width(), text));
}

TEST_F(HintManagerTest, TheMeasureIsTheWrappedTextWidenedBySixAndHeightenedByTwo)
{
    THintWindow window(nullptr);
    // At a width of 1000 the second text breaks at its newline, while 120 makes the long text
    // wrap. The empty text covers a measure that has nothing to lay out.
    const std::vector<std::pair<int, std::string>> texts{
        {1000, "Una riga"},
        {1000, "Due righe\nper davvero"},
        {120, "Un testo abbastanza lungo da andare a capo almeno due volte"},
        {1000, ""},
    };
    for (const auto& [maxWidth, text] : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(window.CalcHintRect(maxWidth, text, nullptr), WrappedTextWithMargins(window, maxWidth, text));
    }
}

TEST_F(HintManagerTest, ShowHintHandlerCanStopTheHint)
{
    TApplicationEvents veto(nullptr);
    // Refusing leaves the text and the record alone; the control ends spent, as one with an empty
    // text does.
    veto.OnShowHint = [](std::string&, bool& CanShow, THintInfo&) { CanShow = false; };
    RestOn(*Form().ButtonFirst);
    EXPECT_EQ(ShownHint(), nullptr);
    EXPECT_EQ(Hints().State(), TState::Spent);
}

TEST_F(HintManagerTest, WindowIsKeptOnlyWhenItIsExactlyOfTheRecordsClass)
{
    RestOn(*Form().ButtonFirst);
    THintWindow* standard = ShownHint();
    ASSERT_NE(standard, nullptr);
    PointAt(*Form().ButtonSecond);
    EXPECT_EQ(ShownHint(), standard) << "same class: the window is reused";

    HintWindowClass = ClassRef<TDerivedHintWindow>();
    PointAt(*Form().ButtonFirst);
    ASSERT_NE(ShownHint(), nullptr);
    // The class is compared, not the address: a new window could be given the address of a freed
    // one.
    EXPECT_EQ(typeid(*ShownHint()), typeid(TDerivedHintWindow));

    HintWindowClass = ClassRef<THintWindow>();
    PointAt(*Form().ButtonSecond);
    ASSERT_NE(ShownHint(), nullptr);
    EXPECT_EQ(typeid(*ShownHint()), typeid(THintWindow)) << "a derived window is not kept for its base class";
    EXPECT_EQ(ShownHint()->Owner(), Application);
}

TEST_F(HintManagerTest, HintHidesAfterTheHideTimeOutAndStaysAway)
{
    RestOn(*Form().ButtonFirst);
    Clock().Advance(2499);
    EXPECT_NE(ShownHint(), nullptr);
    Clock().Advance(1);
    EXPECT_EQ(ShownHint(), nullptr);
    EXPECT_EQ(Hints().State(), TState::Spent);

    PointAt(*Form().ButtonFirst, {3, 3});
    Clock().Advance(10000);
    EXPECT_EQ(ShownHint(), nullptr) << "no return until the mouse has left the control";

    // The panel is another control, so going there and back is enough to end the spent state; the
    // pointer need not leave the window.
    PointAt(*Form().PanelButtons, TSampleHintForm::EmptyAreaOfThePanel);
    RestOn(*Form().ButtonFirst);
    EXPECT_NE(ShownHint(), nullptr);
}

TEST_F(HintManagerTest, HideTimeOutOfZeroOrLessNeverHides)
{
    for (const int timeout : {0, -1, -1000}) {
        SCOPED_TRACE(timeout);
        Hints().MouseLeft();
        Application->SetHintHidePause(timeout);
        RestOn(*Form().ButtonFirst);
        Clock().Advance(1000000);
        EXPECT_NE(ShownHint(), nullptr);
    }
}

struct Dismissal {
    const char* What;
    std::function<void(QWidget& Window, QWidget& Button)> Send;
    // Idle when the pointer has left the window and the control is forgotten; Spent when the
    // pointer is still on a control whose hint is over.
    TState After;
};

TEST_F(HintManagerTest, EveryReasonToHideAHint)
{
    // Takes the event by rvalue reference, so a row can write it as a temporary; it lives until
    // sendEvent has returned.
    const auto send = [](QWidget& target, QEvent&& event) { QApplication::sendEvent(&target, &event); };
    const std::vector<Dismissal> reasons{
        {"mouse leaves the window", [&](QWidget& window, QWidget&) { send(window, QEvent(QEvent::Leave)); }, TState::Idle},
        {"mouse press", [&](QWidget&, QWidget&) { PressButtonOn(*Form().ButtonFirst); }, TState::Spent},
        {"key press", [&](QWidget&, QWidget& button) { send(button, QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a")); },
            TState::Spent},
        {"Esc", [&](QWidget&, QWidget& button) { send(button, QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier)); },
            TState::Spent},
        {"window deactivated", [&](QWidget& window, QWidget&) { send(window, QEvent(QEvent::WindowDeactivate)); },
            TState::Spent},
        {"application deactivated", [&](QWidget&, QWidget&) { send(*qApp->allWidgets().first(), QEvent(QEvent::ApplicationDeactivate)); },
            TState::Spent},
        {"mouse wheel", [&](QWidget&, QWidget&) { TurnWheelOn(*Form().ButtonFirst); }, TState::Spent},
    };
    for (const Dismissal& reason : reasons) {
        SCOPED_TRACE(reason.What);
        Hints().MouseLeft();
        RestOn(*Form().ButtonFirst);
        ASSERT_NE(ShownHint(), nullptr);
        reason.Send(WidgetOf(Form()), WidgetOf(*Form().ButtonFirst));
        EXPECT_EQ(ShownHint(), nullptr);
        EXPECT_EQ(Hints().State(), reason.After);
        Clock().Advance(5000);
        EXPECT_EQ(ShownHint(), nullptr) << "it does not come back by itself";
        // After Idle a move would rightly start a new pause, so the move is tried for the spent
        // cases alone.
        if (reason.After == TState::Spent) {
            SCOPED_TRACE("after a small move within its control");
            PointAt(*Form().ButtonFirst, {3, 3});
            ExpectNoHintFor(5000);
        }
    }
}

TEST_F(HintManagerTest, AfterAHintHasGoneTheNextControlWaitsForThePause)
{
    const std::vector<std::pair<const char*, std::function<void()>>> endings{
        {"hide time-out", [this] { Clock().Advance(Application->HintHidePause()); }},
        {"key press",
            [this] {
                QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
                QApplication::sendEvent(&WidgetOf(*Form().ButtonFirst), &key);
            }},
    };
    for (const auto& [what, end] : endings) {
        SCOPED_TRACE(what);
        Hints().MouseLeft();
        RestOn(*Form().ButtonFirst);
        ASSERT_NE(ShownHint(), nullptr);
        end();
        ASSERT_EQ(Hints().State(), TState::Spent);
        // Unlike a move from a shown hint, one from a spent control has to wait out the pause: the
        // hint is missing one millisecond before the end and there on the last.
        PointAt(*Form().ButtonSecond);
        EXPECT_EQ(ShownHint(), nullptr) << "not at once";
        EXPECT_EQ(Hints().State(), TState::Pausing);
        Clock().Advance(Application->HintPause() - 1);
        EXPECT_EQ(ShownHint(), nullptr);
        Clock().Advance(1);
        EXPECT_EQ(ShownText(), TSampleHintForm::SecondHint);
    }
}

// Crossing from one control to the next, Qt tells the control being left
// that the pointer left it, then the next one that the pointer entered,
// then where the pointer moved: the hint switches at once all the same.
TEST_F(HintManagerTest, TheLeaveOfTheControlBeingLeftIsNoLeavingTheWindow)
{
    RestOn(*Form().ButtonFirst);
    ASSERT_NE(ShownHint(), nullptr);
    QWidget& next = WidgetOf(*Form().ButtonSecond);
    QEvent leave(QEvent::Leave);
    // Were this taken for the pointer leaving the window, the state would fall to Idle and the
    // move below would start a pause instead of showing the hint.
    QApplication::sendEvent(&WidgetOf(*Form().ButtonFirst), &leave);
    const QPointF local(10, 10);
    QEnterEvent enter(local, local, next.mapToGlobal(local));
    QApplication::sendEvent(&next, &enter);
    PointAt(*Form().ButtonSecond);
    EXPECT_EQ(Hints().State(), TState::Showing);
    EXPECT_EQ(ShownText(), TSampleHintForm::SecondHint);
}

// A control may have a native window of its own, inside the form's: Qt
// tells that window when the pointer leaves it for a sibling. Only the leave
// of a top-level window is the pointer leaving the application's windows.
TEST_F(HintManagerTest, TheLeaveOfAWindowInsideTheFormsIsNoLeavingTheWindow)
{
    QWindow* formWindow = WidgetOf(Form()).windowHandle();
    ASSERT_NE(formWindow, nullptr);
    // Given the form's window as its parent, so it is not top-level. It is never shown: having a
    // parent is what counts here.
    QWindow inner(formWindow);
    RestOn(*Form().ButtonFirst);
    ASSERT_NE(ShownHint(), nullptr);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&inner, &leave);
    EXPECT_EQ(Hints().State(), TState::Showing);
    EXPECT_NE(ShownHint(), nullptr);

    QApplication::sendEvent(formWindow, &leave);
    EXPECT_EQ(Hints().State(), TState::Idle) << "the form's own window is left";
    EXPECT_EQ(ShownHint(), nullptr);
}

// A busy program may read the pointer's leaving the window and its coming
// back together: Qt then tells the window and the control the pointer was
// over that they were left, and nothing more, not even a move. The hint
// manager looks for the pointer where it really is once Qt is done.
TEST_F(HintManagerTest, APointerThatLeftAndCameBackUnheardIsFoundWhereItIs)
{
    struct Case {
        const char* What;
        std::function<QPoint()> Pointer;
        std::string Shown;
    };
    const auto middleOf = [](TWinControl& Control) {
        const QWidget& widget = WidgetOf(Control);
        return widget.mapToGlobal(widget.rect().center());
    };
    const std::vector<Case> cases{
        {"back on another control", [&] { return middleOf(*Form().ButtonSecond); }, std::string(TSampleHintForm::SecondHint)},
        {"back on the control it left", [&] { return middleOf(*Form().ButtonFirst); }, std::string(TSampleHintForm::FirstHint)},
        {"outside every window", [&] { return WidgetOf(Form()).frameGeometry().topLeft() - QPoint(40, 40); }, "<none>"},
    };
    const QPoint before = QCursor::pos();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // Where the pointer really is; the hint manager, told of it, then
        // hears of the pointer resting on the first button instead.
        QCursor::setPos(c.Pointer());
        // Lets the events of the real pointer's move be answered first; arriving later, they could
        // upset the rest on the first button.
        QCoreApplication::processEvents();
        RestOn(*Form().ButtonFirst);
        ASSERT_EQ(ShownText(), TSampleHintForm::FirstHint);

        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(WidgetOf(Form()).windowHandle(), &leave);
        QApplication::sendEvent(&WidgetOf(*Form().ButtonFirst), &leave);
        // The look for the real pointer happens in here: sending the leaves alone would end the
        // hint and find nothing.
        QCoreApplication::processEvents();
        EXPECT_EQ(ShownHint(), nullptr) << "the pointer has left";
        // A pointer found on a control starts a full pause, even on the button it left; in the
        // last row nothing is found, and the same time brings no hint.
        Clock().Advance(Application->HintPause());
        EXPECT_EQ(ShownText(), c.Shown);
        Hints().MouseLeft();
    }
    // The pointer belongs to the whole session, so it is put back where it was before the test.
    QCursor::setPos(before);
    QCoreApplication::processEvents();
}

TEST_F(HintManagerTest, APressDuringThePauseCancelsTheHint)
{
    PointAt(*Form().ButtonFirst);
    Clock().Advance(200);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The key goes to the form, not to the button under the pointer, and still cancels that
    // button's hint.
    QApplication::sendEvent(&WidgetOf(Form()), &key);
    Clock().Advance(1000);
    EXPECT_EQ(ShownHint(), nullptr);
}

TEST_F(HintManagerTest, ApplicationColourRecoloursAShownHintAtOnce)
{
    RestOn(*Form().ButtonFirst);
    ASSERT_NE(ShownHint(), nullptr);
    Application->SetHintColor(clBlue);
    EXPECT_EQ(ShownHint()->Color(), clBlue);
}

TEST_F(HintManagerTest, ApplicationColourSetToItsValueLeavesAHintTheEventColoured)
{
    TApplicationEvents hook(nullptr);
    hook.OnShowHint = [](std::string&, bool&, THintInfo& HintInfo) { HintInfo.HintColor = clBlue; };
    RestOn(*Form().ButtonFirst);
    ASSERT_NE(ShownHint(), nullptr);
    ASSERT_EQ(ShownHint()->Color(), clBlue);
    // The value is compared with the application's own colour, not with the window's, which is why
    // the event's blue survives here.
    Application->SetHintColor(Application->HintColor());
    EXPECT_EQ(ShownHint()->Color(), clBlue) << "the same colour again changes nothing";
    Application->SetHintColor(clRed);
    EXPECT_EQ(ShownHint()->Color(), clRed);
}

// A hint window that counts how often its colour changed.
class TCountingHintWindow : public THintWindow {
public:
    using THintWindow::THintWindow;
    int ColourChanges = 0;

protected:
    void ColorChanged() override
    {
        ++ColourChanges;
        // The base still has to answer the change; counting comes on top of it.
        THintWindow::ColorChanged();
    }
};

TEST(ControlColour, ChangesOnlyWhenTheColourDiffers)
{
    TCountingHintWindow window(nullptr);
    // Each pair is a colour and the count so far, not the change of that step. The window starts
    // with clInfoBk, so that gives 0; red gives 1 and red again still 1; blue gives 2 and blue
    // again still 2.
    const std::vector<std::pair<TColor, int>> steps{{clInfoBk, 0}, {clRed, 1}, {clRed, 1}, {clBlue, 2}, {clBlue, 2}};
    for (const auto& [colour, changes] : steps) {
        window.SetColor(colour);
        EXPECT_EQ(window.Color(), colour);
        EXPECT_EQ(window.ColourChanges, changes) << std::hex << colour;
    }
}

TEST_F(HintManagerTest, HintWindowNeverTakesFocusOrTheMouse)
{
    RestOn(*Form().ButtonFirst);
    ASSERT_NE(ShownHint(), nullptr);
    const QWidget& widget = WidgetOf(*ShownHint());
    EXPECT_TRUE(widget.isWindow());
    EXPECT_EQ(widget.windowType(), Qt::ToolTip);
    EXPECT_TRUE(widget.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Mouse events go through to the window beneath, so a hint that comes up near the pointer
    // cannot take it from the control.
    EXPECT_TRUE(widget.windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(widget.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    // Activating the hint window would deactivate the form's, and that is one of the reasons a
    // hint is hidden.
    EXPECT_TRUE(widget.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_FALSE(widget.hasFocus());
}

TEST_F(HintManagerTest, AControlThatGoesAwayTakesItsHintWithIt)
{
    RestOn(*Form().ButtonFirst);
    ASSERT_NE(ShownHint(), nullptr);
    // Destroys the form and its button while the hint is up, so the manager has to drop its
    // pointer to the control; keeping it would leave it dangling.
    form_.reset();
    EXPECT_EQ(ShownHint(), nullptr);
    EXPECT_EQ(Hints().HintControl(), nullptr);
}

} // namespace
