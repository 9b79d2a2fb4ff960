// What fails while the library answers the window system's events goes to
// the application's exception handling, once, after the event, and never
// back into Qt: the hint is skipped and the program runs on. A hint window
// that the window system has lost is made again for the next hint.
#include "support/FormFixture.h"
#include "support/SampleForm.h"

#include "classlib/Application.h"
#include "classlib/HintClock.h"
#include "classlib/HintWindow.h"
#include "classlib/SysUtils.h"

#include <QApplication>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using TState = THintManager::TState;

// A hint window class whose windows cannot be made.
class TUnmakeableHintWindow : public THintWindow {
public:
    static constexpr std::string_view StaticClassName = "TUnmakeableHintWindow";
    explicit TUnmakeableHintWindow(TComponent* AOwner) : THintWindow(AOwner)
    {
        throw Exception("No window for the hint");
    }
    std::string_view ClassName() const override { return StaticClassName; }
};

// A clock that the system gives no timer, as when the process has no file
// descriptor left; the test still moves its time on.
class TClockWithoutTimer : public TManualClock {
public:
    void Start(int, std::function<void()>) override { throw Exception("Cannot create the hint timer"); }
};

// Collects the text of each exception that reaches Application->OnException, so a test can tell
// when a report came, by looking before and after the event queue runs, and how many came.
class HintFailures : public SampleFormFixture {
protected:
    void SetUp() override
    {
        // Tests with a table call SetUp again for each row, so the list is emptied here: a report
        // from one row must not be counted in the next.
        SampleFormFixture::SetUp();
        reports_.clear();
        Application->OnException = [this](TObject*, const std::exception& E) { reports_.push_back(E.what()); };
    }

    // Moves the pointer onto the control as Qt would; fails when an
    // exception comes back out of Qt's event delivery.
    void PointAtWithoutEscape(TWinControl& Control)
    {
        EXPECT_NO_THROW(PointAt(Control)) << "an exception went back into Qt";
        // Reports wait for the event loop. Running the queue here lets a caller check reports_
        // straight afterwards.
        QCoreApplication::processEvents();
    }

    std::vector<std::string> reports_;
};

struct Failure {
    const char* What;
    std::function<void()> Arrange;
    std::string Message;
};

TEST_F(HintFailures, AHintThatCannotComeIsReportedOnceAndSkippedAndTheNextControlTriesAgain)
{
    const std::vector<Failure> failures{
        {"a hint window that cannot be made", [] { HintWindowClass = ClassRef<TUnmakeableHintWindow>(); },
            "No window for the hint"},
        {"a clock that cannot start",
            [this] {
                auto clock = std::make_unique<TClockWithoutTimer>();
                // Taken before std::move empties the unique_ptr, so that the fixture's clock_
                // names the clock the hint manager is given and the test goes on moving the right
                // one.
                clock_ = clock.get();
                Hints().SetClock(std::move(clock));
            },
            "Cannot create the hint timer"},
    };
    for (const Failure& failure : failures) {
        SCOPED_TRACE(failure.What);
        // The framework has run SetUp once before the body and will run TearDown once after it.
        // Calling them in this order keeps the pairs matched and lets each row start afresh.
        TearDown();
        SetUp();
        failure.Arrange();

        PointAtWithoutEscape(*Form().ButtonFirst);
        EXPECT_EQ(reports_, std::vector<std::string>{failure.Message});
        EXPECT_EQ(Hints().State(), TState::Spent) << "the hint is skipped";
        // Another point of the same button: the control is already spent, so neither the move nor
        // ten seconds on the clock makes a second attempt.
        PointAt(*Form().ButtonFirst, {3, 3});
        ExpectNoHintFor(10000);
        EXPECT_EQ(reports_.size(), 1u) << "one report while the pointer stays on the control";

        PointAtWithoutEscape(*Form().ButtonSecond);
        EXPECT_EQ(reports_.size(), 2u) << "the next control's hint tries again";
    }
}

TEST_F(HintFailures, OnceTheCauseIsGoneTheNextHintShows)
{
    HintWindowClass = ClassRef<TUnmakeableHintWindow>();
    PointAtWithoutEscape(*Form().ButtonFirst);
    ASSERT_EQ(reports_.size(), 1u);
    // The cause is removed before the pointer moves on. The second button is used because the
    // first one is spent by its failed hint.
    HintWindowClass = ClassRef<THintWindow>();
    RestOn(*Form().ButtonSecond);
    ASSERT_NE(ShownHint(), nullptr);
    EXPECT_EQ(ShownHint()->Caption(), TSampleHintForm::SecondHint);
}

// Arrange and Deliver are separate so that the check for an escaping exception covers the failing
// event alone and not the steps that lead up to it.
struct FailingEvent {
    const char* What;
    std::function<void()> Arrange;
    // The event that the hint fails in, as the window system delivers it.
    std::function<void()> Deliver;
    std::string Message;
};

TEST_F(HintFailures, AFailedHintIsHiddenAtOnceAndReportedOnceOnlyAfterTheEvent)
{
    TApplicationEvents hook(nullptr);
    const auto failingHook = [&hook] {
        hook.OnShowHint = [](std::string&, bool&, THintInfo&) { throw Exception("The hook failed"); };
    };
    const std::vector<FailingEvent> events{
        {"a hint window that cannot be made", [] { HintWindowClass = ClassRef<TUnmakeableHintWindow>(); },
            [this] { PointAt(*Form().ButtonFirst); }, "No window for the hint"},
        {"a show-hint event that fails when the pause is over", failingHook,
            [this] { RestOn(*Form().ButtonFirst); }, "The hook failed"},
        {"a show-hint event that fails for the hint replacing a shown one",
            [&] {
                RestOn(*Form().ButtonFirst);
                ASSERT_NE(ShownHint(), nullptr);
                // The hook starts to fail after the first hint is up. Set earlier, it would stop
                // that hint, and there would be none to replace.
                failingHook();
            },
            [this] { PointAt(*Form().ButtonSecond); }, "The hook failed"},
        {"a show-hint event that fails for Ctrl+F1",
            [&] {
                FocusOn(*Form().ButtonFirst);
                failingHook();
            },
            [this] { PressCtrlF1(); }, "The hook failed"},
    };
    for (const FailingEvent& event : events) {
        SCOPED_TRACE(event.What);
        TearDown();
        SetUp();
        // One hook serves all the rows. Left in place, the handler of the second row would throw
        // for the hint that the third row has to show first.
        hook.OnShowHint = nullptr;
        event.Arrange();

        EXPECT_NO_THROW(event.Deliver()) << "an exception went back into Qt";
        EXPECT_TRUE(reports_.empty()) << "nothing is reported inside the event";
        EXPECT_EQ(ShownHint(), nullptr);
        EXPECT_EQ(Hints().State(), TState::Spent);
        QCoreApplication::processEvents();
        EXPECT_EQ(reports_, std::vector<std::string>{event.Message}) << "one report, after the event";
    }
}

TEST_F(HintFailures, ABurstOfFailedHintsMakesOneReport)
{
    HintWindowClass = ClassRef<TUnmakeableHintWindow>();
    PointAt(*Form().ButtonFirst);
    // The second failure comes while the first one's report still waits for the loop, so the two
    // end in a single report.
    PointAt(*Form().ButtonSecond);
    EXPECT_TRUE(reports_.empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(reports_, std::vector<std::string>{"No window for the hint"});
}

TEST_F(HintFailures, AnExceptionHandlerThatFailsOnAHintsFailureHasItsFailureReportedOnceBackInTheLoop)
{
    int calls = 0;
    Application->OnException = [&](TObject*, const std::exception& E) {
        reports_.push_back(E.what());
        // Fails on the first call alone: if the handler were also asked about its own failure,
        // that second call would return normally and add an entry to reports_.
        if (++calls == 1)
            throw Exception("The handler failed too");
    };
    HintWindowClass = ClassRef<TUnmakeableHintWindow>();
    EXPECT_NO_THROW(PointAt(*Form().ButtonFirst)) << "an exception went back into Qt";
    EXPECT_TRUE(reports_.empty()) << "nothing inside the event";
    const auto box = AnswerMessageBox();
    QCoreApplication::processEvents();
    EXPECT_EQ(reports_, std::vector<std::string>{"No window for the hint"});
    // The box ends the message with a full stop: "The handler failed too" is thrown and "The
    // handler failed too." is shown.
    EXPECT_EQ(*box, "The handler failed too.") << "the handler's own failure is shown in the default box";
    EXPECT_EQ(Hints().State(), TState::Spent);
}

TEST_F(HintFailures, AHintWindowTheWindowSystemLostIsMadeAgainForTheNextHint)
{
    RestOn(*Form().ButtonFirst);
    ASSERT_NE(ShownHint(), nullptr);
    Hints().WindowLost();
    EXPECT_EQ(Hints().Window(), nullptr) << "the lost window is freed";

    // No time is added to the clock here: losing the window does not send the next control back
    // through the pause.
    PointAt(*Form().ButtonSecond);
    ASSERT_NE(ShownHint(), nullptr) << "the next hint shows at once, in a new window";
    EXPECT_EQ(ShownHint()->Caption(), TSampleHintForm::SecondHint);
    EXPECT_TRUE(reports_.empty());
}

// A click is an event the library answers too: its handler's failure is
// reported as a hint's is.
class ClickFailures : public HintFailures {};

TEST_F(ClickFailures, AFailedClickHandlerIsReportedOnceOnlyAfterTheClick)
{
    for (TWinControl* control : std::vector<TWinControl*>{Form().ButtonFirst, Form().CheckBoxQuiet}) {
        SCOPED_TRACE(control->Name());
        reports_.clear();
        control->OnClick = [](TObject*) { throw Exception("The click failed"); };
        EXPECT_NO_THROW(Click(*control)) << "an exception went back into Qt";
        // A second click before the queue runs: two failures wait together and are reported as
        // one.
        Click(*control);
        EXPECT_TRUE(reports_.empty()) << "nothing is reported inside the click";
        QCoreApplication::processEvents();
        EXPECT_EQ(reports_, std::vector<std::string>{"The click failed"}) << "one report for the burst, after it";
    }
}

TEST_F(ClickFailures, ClickLetsItsHandlersFailureGoOnToItsCaller)
{
    Form().ButtonFirst->OnClick = [](TObject*) { throw Exception("The click failed"); };
    // Calls the method directly instead of sending a mouse event, so nothing that answers events
    // stands between the handler and the caller.
    EXPECT_THROW(Form().ButtonFirst->Click(), Exception);
    // A report that was wrongly put off to the loop would come out here, before the check.
    QCoreApplication::processEvents();
    EXPECT_TRUE(reports_.empty()) << "the caller decides what becomes of it";
}

} // namespace
