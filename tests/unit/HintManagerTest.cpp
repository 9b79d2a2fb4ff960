// The hint manager on a clock the tests advance: when hints show, for which
// control, with which text, in which window, and every reason they go.
#include "support/FormFixture.h"

#include "classlib/HintWindow.h"

#include <QApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <functional>
#include <memory>

namespace {

using TState = THintManager::TState;

// A hint window class derived from the standard one, to tell "is a" from
// "is exactly".
class TDerivedHintWindow : public THintWindow {
public:
    static constexpr std::string_view StaticClassName = "TDerivedHintWindow";
    using THintWindow::THintWindow;
    std::string_view ClassName() const override { return StaticClassName; }
};

class HintManagerTest : public FormFixture {
protected:
    std::string ShownText() const { return ShownHint() ? ShownHint()->Caption() : std::string("<none>"); }
};

TEST_F(HintManagerTest, HintShowsAfterThePauseAndNotBefore)
{
    PointAt(*Form().ButtonChangeApplicationHintColor);
    Clock().Advance(499);
    EXPECT_EQ(ShownHint(), nullptr);
    EXPECT_EQ(Hints().State(), TState::Pausing);
    Clock().Advance(1);
    EXPECT_EQ(ShownText(), "Cambia il colore dei tooltip per tutta l'applicazione");
    EXPECT_EQ(Hints().State(), TState::Showing);
    EXPECT_EQ(Hints().HintControl(), Form().ButtonChangeApplicationHintColor);
}

TEST_F(HintManagerTest, ThePauseIsSpentMakingTheWindowNotShowingIt)
{
    PointAt(*Form().ButtonChangeApplicationHintColor);
    ASSERT_NE(Hints().Window(), nullptr);
    EXPECT_FALSE(Hints().Window()->Visible());
    EXPECT_TRUE(WidgetOf(*Hints().Window()).testAttribute(Qt::WA_WState_Created)) << "the native window exists";
}

TEST_F(HintManagerTest, ThePauseMakesTheWindowOfTheClassTheHintWillLikelyNeed)
{
    HintWindowClass = ClassRef<TDerivedHintWindow>();
    PointAt(*Form().ButtonChangeApplicationHintColor);
    EXPECT_EQ(typeid(*Hints().Window()), typeid(TDerivedHintWindow)) << "the application's class, once it changed";

    TApplicationEvents hook(nullptr);
    hook.OnShowHint = [](std::string&, bool&, THintInfo& HintInfo) { HintInfo.HintWindowClass = ClassRef<THintWindow>(); };
    Clock().Advance(500);
    ASSERT_NE(ShownHint(), nullptr);
    EXPECT_EQ(typeid(*ShownHint()), typeid(THintWindow)) << "the event's class wins at show time";
    Hints().MouseLeft();
    PointAt(*Form().ButtonResetApplicationHint);
    EXPECT_EQ(typeid(*Hints().Window()), typeid(THintWindow)) << "the last hint's class while the application's stands";
}

TEST_F(HintManagerTest, ThePointerArrivingWithoutAMoveStartsThePauseToo)
{
    QWidget& button = WidgetOf(*Form().ButtonChangeApplicationHintColor);
    const QPointF local(10, 10);
    QEnterEvent enter(local, local, button.mapToGlobal(local));
    QApplication::sendEvent(&button, &enter);
    EXPECT_EQ(Hints().State(), TState::Pausing);
    Clock().Advance(500);
    EXPECT_EQ(ShownText(), "Cambia il colore dei tooltip per tutta l'applicazione");
}

TEST_F(HintManagerTest, MovingOntoAnotherControlWhileShowingSwitchesAtOnce)
{
    RestOn(*Form().ButtonChangeApplicationHintColor);
    PointAt(*Form().ButtonResetApplicationHint);
    EXPECT_EQ(ShownText(), "Annulla tutte le modifiche effettuate ai tooltip di applicazione");
    EXPECT_EQ(Hints().HintControl(), Form().ButtonResetApplicationHint);
}

TEST_F(HintManagerTest, MovingWithinTheControlKeepsThePauseRunning)
{
    PointAt(*Form().ButtonChangeApplicationHintColor, {5, 5});
    Clock().Advance(300);
    PointAt(*Form().ButtonChangeApplicationHintColor, {60, 10});
    Clock().Advance(200);
    EXPECT_NE(ShownHint(), nullptr);
}

TEST_F(HintManagerTest, MovingToAnotherControlDuringThePauseStartsItAgain)
{
    PointAt(*Form().ButtonChangeApplicationHintColor);
    Clock().Advance(300);
    PointAt(*Form().ButtonResetApplicationHint);
    Clock().Advance(300);
    EXPECT_EQ(ShownHint(), nullptr);
    Clock().Advance(200);
    EXPECT_EQ(ShownText(), "Annulla tutte le modifiche effettuate ai tooltip di applicazione");
}

struct HintOfPlace {
    const char* What;
    std::function<TWinControl*(TFormTessivo&)> Control;
    TPoint Offset;
    std::string Text; // Empty: no hint shows.
};

TEST_F(HintManagerTest, TheHintControlIsTheControlOrItsNearestParentWithHints)
{
    const std::vector<HintOfPlace> places{
        {"empty part of the left group box", [](TFormTessivo& f) { return f.GroupBoxApplicationHint; }, {80, 115},
            "Customizzare i tooltip di applicazione"},
        {"empty part of the right group box", [](TFormTessivo& f) { return f.GroupBoxEventsHint; }, {60, 156},
            "Customizzare i tooltip di applicazione"},
        {"check box without a hint", [](TFormTessivo& f) { return f.CheckBoxUseEvents; }, {40, 8}, ""},
        {"blue panel, tag and all", [](TFormTessivo& f) { return f.PanelBlue; }, {90, 24}, "%BLUE% Tooltip blu"},
        {"green panel, tag and all", [](TFormTessivo& f) { return f.PanelGreen; }, {90, 28}, "%GREE% Tooltip verde"},
        {"check box following its group box", [](TFormTessivo& f) { return f.CheckBoxEventCustomHint; }, {40, 8},
            "Visualizza un tooltip totalmente personalizzato nella grafica"},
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
    RestOn(*Form().CheckBoxUseEvents);
    EXPECT_EQ(ShownHint(), nullptr);
    EXPECT_EQ(Hints().State(), TState::Spent);
    EXPECT_FALSE(Clock().Running());
}

TEST_F(HintManagerTest, OnlyThePartBeforeTheFirstBarShows)
{
    const std::vector<std::pair<std::string, std::string>> hints{
        {"Corto|Lungo", "Corto"}, {"Uno|Due|Tre", "Uno"}, {"Senza barra", "Senza barra"}, {"|Solo lungo", ""}};
    for (const auto& [hint, shown] : hints) {
        SCOPED_TRACE(hint);
        Hints().MouseLeft();
        Form().ButtonResetEventHint->SetHint(hint);
        RestOn(*Form().ButtonResetEventHint);
        EXPECT_EQ(ShownText(), shown.empty() ? "<none>" : shown);
    }
}

TEST_F(HintManagerTest, FreshRecordComesFromTheApplicationSettings)
{
    Application->SetHintColor(clGreen);
    Application->SetHintHidePause(1234);
    THintInfo seen;
    std::string seenText;
    TApplicationEvents spy(nullptr);
    spy.OnShowHint = [&](std::string& HintStr, bool&, THintInfo& HintInfo) {
        seen = HintInfo;
        seenText = HintStr;
    };
    PointAt(*Form().ButtonChangeEventHintColor, {10, 7});
    Clock().Advance(500);
    const TRect button = Form().ButtonChangeEventHintColor->ScreenRect();
    const TPoint cursor{button.Left + 10, button.Top + 7};
    EXPECT_EQ(seenText, "Cambia il colore dei tooltip di evento");
    EXPECT_EQ(seen.HintStr, seenText);
    EXPECT_EQ(seen.HintControl, Form().ButtonChangeEventHintColor);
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
    PointAt(*Form().ButtonChangeApplicationHintTimeOut, {20, 10});
    Clock().Advance(500);
    THintWindow* window = ShownHint();
    ASSERT_NE(window, nullptr);
    const std::string text = "Cambia la durata dei tooltip per tutta l'applicazione";
    const TRect measure = window->CalcHintRect(Screen->Width(), text, nullptr);
    const TPoint cursor = Form().ButtonChangeApplicationHintTimeOut->ClientToScreen({20, 10});
    EXPECT_EQ(window->BoundsRect(), measure.OffsetBy({cursor.X, cursor.Y + THintManager::CursorHeightMargin}));
    EXPECT_EQ(WidgetOf(*window).geometry(), QRect(cursor.X, cursor.Y + 20, measure.Width(), measure.Height()));
    EXPECT_EQ(window->Color(), clSilver);
    EXPECT_EQ(window->Caption(), text);
}

TEST_F(HintManagerTest, ShowHintHandlerCanStopTheHint)
{
    TApplicationEvents veto(nullptr);
    veto.OnShowHint = [](std::string&, bool& CanShow, THintInfo&) { CanShow = false; };
    RestOn(*Form().ButtonChangeApplicationHintColor);
    EXPECT_EQ(ShownHint(), nullptr);
    EXPECT_EQ(Hints().State(), TState::Spent);
}

TEST_F(HintManagerTest, WindowIsKeptOnlyWhenItIsExactlyOfTheRecordsClass)
{
    RestOn(*Form().ButtonChangeApplicationHintColor);
    THintWindow* standard = ShownHint();
    ASSERT_NE(standard, nullptr);
    PointAt(*Form().ButtonResetApplicationHint);
    EXPECT_EQ(ShownHint(), standard) << "same class: the window is reused";

    HintWindowClass = ClassRef<TDerivedHintWindow>();
    PointAt(*Form().ButtonChangeApplicationHintColor);
    ASSERT_NE(ShownHint(), nullptr);
    EXPECT_EQ(typeid(*ShownHint()), typeid(TDerivedHintWindow));

    HintWindowClass = ClassRef<THintWindow>();
    PointAt(*Form().ButtonResetApplicationHint);
    ASSERT_NE(ShownHint(), nullptr);
    EXPECT_EQ(typeid(*ShownHint()), typeid(THintWindow)) << "a derived window is not kept for its base class";
    EXPECT_EQ(ShownHint()->Owner(), Application);
}

TEST_F(HintManagerTest, HintHidesAfterTheHideTimeOutAndStaysAway)
{
    RestOn(*Form().ButtonChangeApplicationHintColor);
    Clock().Advance(2499);
    EXPECT_NE(ShownHint(), nullptr);
    Clock().Advance(1);
    EXPECT_EQ(ShownHint(), nullptr);
    EXPECT_EQ(Hints().State(), TState::Spent);

    PointAt(*Form().ButtonChangeApplicationHintColor, {3, 3});
    Clock().Advance(10000);
    EXPECT_EQ(ShownHint(), nullptr) << "no return until the mouse has left the control";

    PointAt(*Form().GroupBoxApplicationHint, {80, 115});
    RestOn(*Form().ButtonChangeApplicationHintColor);
    EXPECT_NE(ShownHint(), nullptr);
}

TEST_F(HintManagerTest, HideTimeOutOfZeroOrLessNeverHides)
{
    for (const int timeout : {0, -1, -1000}) {
        SCOPED_TRACE(timeout);
        Hints().MouseLeft();
        Application->SetHintHidePause(timeout);
        RestOn(*Form().ButtonChangeApplicationHintColor);
        Clock().Advance(1000000);
        EXPECT_NE(ShownHint(), nullptr);
    }
}

struct Dismissal {
    const char* What;
    std::function<void(QWidget& Window, QWidget& Button)> Send;
    TState After;
};

TEST_F(HintManagerTest, EveryReasonToHideAHint)
{
    const auto send = [](QWidget& target, QEvent&& event) { QApplication::sendEvent(&target, &event); };
    const std::vector<Dismissal> reasons{
        {"mouse leaves the window", [&](QWidget& window, QWidget&) { send(window, QEvent(QEvent::Leave)); }, TState::Idle},
        {"mouse press",
            [&](QWidget&, QWidget& button) {
                send(button, QMouseEvent(QEvent::MouseButtonPress, QPointF(5, 5), button.mapToGlobal(QPointF(5, 5)),
                                 Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
            },
            TState::Spent},
        {"key press", [&](QWidget&, QWidget& button) { send(button, QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a")); },
            TState::Spent},
        {"Esc", [&](QWidget&, QWidget& button) { send(button, QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier)); },
            TState::Spent},
        {"window deactivated", [&](QWidget& window, QWidget&) { send(window, QEvent(QEvent::WindowDeactivate)); },
            TState::Spent},
        {"application deactivated", [&](QWidget&, QWidget&) { send(*qApp->allWidgets().first(), QEvent(QEvent::ApplicationDeactivate)); },
            TState::Spent},
    };
    for (const Dismissal& reason : reasons) {
        SCOPED_TRACE(reason.What);
        Hints().MouseLeft();
        RestOn(*Form().ButtonChangeApplicationHintColor);
        ASSERT_NE(ShownHint(), nullptr);
        reason.Send(WidgetOf(Form()), WidgetOf(*Form().ButtonChangeApplicationHintColor));
        EXPECT_EQ(ShownHint(), nullptr);
        EXPECT_EQ(Hints().State(), reason.After);
        Clock().Advance(5000);
        EXPECT_EQ(ShownHint(), nullptr) << "it does not come back by itself";
    }
}

TEST_F(HintManagerTest, APressDuringThePauseCancelsTheHint)
{
    PointAt(*Form().ButtonChangeApplicationHintColor);
    Clock().Advance(200);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&WidgetOf(Form()), &key);
    Clock().Advance(1000);
    EXPECT_EQ(ShownHint(), nullptr);
}

TEST_F(HintManagerTest, ApplicationColourRecoloursAShownHintAtOnce)
{
    RestOn(*Form().ButtonChangeApplicationHintColor);
    ASSERT_NE(ShownHint(), nullptr);
    Application->SetHintColor(clBlue);
    EXPECT_EQ(ShownHint()->Color(), clBlue);
}

TEST_F(HintManagerTest, HintWindowNeverTakesFocusOrTheMouse)
{
    RestOn(*Form().ButtonChangeApplicationHintColor);
    ASSERT_NE(ShownHint(), nullptr);
    const QWidget& widget = WidgetOf(*ShownHint());
    EXPECT_TRUE(widget.isWindow());
    EXPECT_EQ(widget.windowType(), Qt::ToolTip);
    EXPECT_TRUE(widget.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(widget.windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(widget.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(widget.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_FALSE(widget.hasFocus());
}

TEST_F(HintManagerTest, AControlThatGoesAwayTakesItsHintWithIt)
{
    RestOn(*Form().ButtonChangeApplicationHintColor);
    ASSERT_NE(ShownHint(), nullptr);
    form_.reset();
    EXPECT_EQ(ShownHint(), nullptr);
    EXPECT_EQ(Hints().HintControl(), nullptr);
}

} // namespace
