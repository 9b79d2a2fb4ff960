// The trace of hints on the logging category tessivo.hints, read through a
// message handler of the test's own: the steps of whole hints, the show-hint
// event's changes, every reason a hint goes, a failed paint, and silence
// while the category is off.
#include "support/HintPicture.h"
#include "support/SampleForm.h"

#include "UnitGraphicHintWindow.h"

#include "classlib/HintTrace.h"
#include "classlib/HintWindow.h"

#include <QApplication>
#include <QLoggingCategory>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using TState = THintManager::TState;

// What the category prints while the capture lives, as the lines it would
// print, without the category's name; the category is on while it lives,
// as --trace-hints turns it on, unless the capture is made to hear it off.
class TraceCapture {
public:
    // Off still installs the message handler, so a line printed in spite of the category being off
    // would be caught.
    enum class TCategory { On, Off };

    explicit TraceCapture(TCategory Category = TCategory::On)
    {
        // Set before the handler is installed, because Capture reaches the object through this
        // pointer without checking it for null.
        current_ = this;
        previous_ = qInstallMessageHandler(Capture);
        if (Category == TCategory::On)
            TurnHintTraceOn();
    }
    ~TraceCapture()
    {
        QLoggingCategory::setFilterRules(QString());
        // The old handler goes back before current_ is cleared; in the other order a message in
        // between would reach Capture with a null pointer. Since current_ becomes null and not an
        // earlier capture, only one capture may live at a time.
        qInstallMessageHandler(previous_);
        current_ = nullptr;
    }
    // The static pointer holds the address of this one object, so a copy would collect nothing and
    // its destructor would take the handler away from the first.
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    const std::vector<std::string>& Lines() const { return lines_; }
    // The lines of one step, such as "hide" or "event".
    std::vector<std::string> StepLines(const std::string& Step) const
    {
        std::vector<std::string> found;
        // The spaces around Step make it match as a whole word: "hide" finds "3000 hide
        // reason=time-out" but not the "hides after 2500 ms" of a show line.
        for (const std::string& line : lines_)
            if (line.find(" " + Step + " ") != std::string::npos)
                found.push_back(line);
        return found;
    }
    void Clear() { lines_.clear(); }

private:
    static void Capture(QtMsgType Type, const QMessageLogContext& Context, const QString& Message)
    {
        // Qt's other messages are passed on to the handler that was there before, so warnings stay
        // visible during a capture. The category may be null, which string_view must not be given.
        if (Context.category && std::string_view(Context.category) == "tessivo.hints")
            current_->lines_.push_back(Message.toStdString());
        else
            current_->previous_(Type, Context, Message);
    }

    // Qt takes a plain function as message handler, with no room for an object, so Capture finds
    // the live capture here.
    static inline TraceCapture* current_ = nullptr;
    QtMessageHandler previous_ = nullptr;
    std::vector<std::string> lines_;
};

// Writes a rectangle the way the show lines do: left 10, top 20, width 100 and height 30 give
// "10,20 size 100x30".
std::string RectText(const TRect& Rect)
{
    return std::to_string(Rect.Left) + "," + std::to_string(Rect.Top) + " size " + std::to_string(Rect.Width()) + "x"
        + std::to_string(Rect.Height());
}

class HintTrace : public SampleFormFixture {};

// A form of one button whose hint is written on two lines with CR-LF line
// ends, as a description written on Windows has them.
class TTwoLineHintForm : public TForm {
public:
    explicit TTwoLineHintForm(TComponent* AOwner) : TForm(AOwner) {}
    std::string_view ClassName() const override { return "TTwoLineHintForm"; }

    // Null until the description is read; the entry in Published lets the reader set it from the
    // object of the same name.
    TButton* ButtonTwoLines = nullptr;

protected:
    const TPublishedTable& Published() const override
    {
        static const TPublishedTable table{{PUBLISHED_FIELD(TTwoLineHintForm, ButtonTwoLines)}, {}};
        return table;
    }
};

void ReadDescription(TTwoLineHintForm& Form)
{
    // #13#10 between the quoted parts puts a carriage return and a line feed into the hint. The
    // button has no ShowHint line of its own and follows the form's, which is why the form sets it
    // to True.
    Form.CreateFrom(R"(object TwoLineHintForm: TTwoLineHintForm
  Left = 40
  Top = 60
  Width = 200
  Height = 80
  ShowHint = True
  object ButtonTwoLines: TButton
    Left = 8
    Top = 8
    Width = 140
    Height = 25
    Hint = 'Prima riga'#13#10'seconda riga'
    Caption = 'Due righe'
    TabOrder = 0
  end
end
)");
}

using TwoLineHintTrace = FormFixtureOf<TTwoLineHintForm>;

TEST_F(HintTrace, TheStepsOfAPointersHintThatTimesOut)
{
    // Made before the pointer comes to rest, or the "rest" line at time 0 would be missed.
    TraceCapture trace;
    RestOn(*Form().ButtonFirst);
    ASSERT_NE(ShownHint(), nullptr);
    // Read while the hint is up, as ShownHint gives null after the time-out. The times below add
    // up from the clock's 0: shown after the pause at 500, hidden 2500 later at 3000.
    const TRect shown = ShownHint()->BoundsRect();
    Clock().Advance(DefaultHintHidePause);
    const std::vector<std::string> steps{
        "0 rest ButtonFirst by pointer, pause 500 ms",
        "500 event changed nothing",
        "500 show THintWindow \"Il primo pulsante\" at " + RectText(shown) + ", colour clInfoBk, hides after 2500 ms",
        "3000 hide reason=time-out",
    };
    EXPECT_EQ(trace.Lines(), steps);
}

TEST_F(HintTrace, TheStepsOfKeyboardHintsFromCtrlF1ThroughTabToEsc)
{
    FocusOn(*Form().ButtonFirst);
    // Moves the clock off 0, so the lines prove that they carry the clock's time: 40 for Ctrl+F1,
    // 40 + 300 = 340 for Tab, 340 + 25 = 365 for Esc.
    Clock().Advance(40);
    TraceCapture trace;
    PressCtrlF1();
    ASSERT_NE(ShownHint(), nullptr);
    const TRect first = ShownHint()->BoundsRect();
    Clock().Advance(300);
    PressKeyInWindow(Qt::Key_Tab);
    ASSERT_NE(ShownHint(), nullptr);
    const TRect second = ShownHint()->BoundsRect();
    Clock().Advance(25);
    PressKeyInWindow(Qt::Key_Escape);
    // On Tab the second control's event comes before the first hint is hidden, and the hide before
    // the new show: the old hint stays until the event has had its say. The comparison covers the
    // order as well as the texts.
    const std::vector<std::string> steps{
        "40 rest ButtonFirst by keyboard, pause 0 ms",
        "40 event changed nothing",
        "40 show THintWindow \"Il primo pulsante\" at " + RectText(first) + ", colour clInfoBk, hides after 2500 ms",
        "340 rest ButtonSecond by keyboard, pause 0 ms",
        "340 event changed nothing",
        "340 hide reason=replaced",
        "340 show THintWindow \"Il secondo pulsante\" at " + RectText(second) + ", colour clInfoBk, hides after 2500 ms",
        "365 hide reason=esc",
    };
    EXPECT_EQ(trace.Lines(), steps);
}

TEST_F(HintTrace, TheShowHintEventsChangesBeforeAndAfter)
{
    // Told is the event line expected for a handler, without the time in front.
    struct Row {
        const char* What;
        TShowHintEvent Handler;
        std::string Told;
    };
    // The position offered depends on where the form and the button stand, so it is measured once
    // with a handler that only looks. If the event never came, the position would be 0,0 and the
    // last row would fail.
    const TPoint position = [&] {
        std::optional<TPoint> offered;
        TApplicationEvents probe(nullptr);
        probe.OnShowHint = [&](std::string&, bool&, THintInfo& HintInfo) { offered = HintInfo.HintPos; };
        RestOn(*Form().ButtonFirst);
        // Ends the probe's hint, so that the first row's rest on the same button starts a new one
        // and fires the event again.
        Hints().MouseLeft();
        return offered.value_or(TPoint{});
    }();
    const auto at = [](TPoint P) { return std::to_string(P.X) + "," + std::to_string(P.Y); };
    const std::vector<Row> rows{
        {"nothing", [](std::string&, bool&, THintInfo&) {}, "event changed nothing"},
        {"refused", [](std::string&, bool& CanShow, THintInfo&) { CanShow = false; }, "event refused the hint"},
        {"colour", [](std::string&, bool&, THintInfo& HintInfo) { HintInfo.HintColor = clBlue; },
            "event changed colour clInfoBk -> clBlue"},
        {"every field",
            [](std::string& HintStr, bool&, THintInfo& HintInfo) {
                // The trace tells a text up to its first line end, so "Altro" is expected without
                // the second line.
                HintStr = "Altro\nsu due righe";
                // A colour keeps red in its lowest byte, so 0x12, 0x34, 0x56 reads backwards in
                // the trace as $00563412. It has no name to be told by, unlike clBlue.
                HintInfo.HintColor = RGB(0x12, 0x34, 0x56);
                HintInfo.HideTimeout = 0;
                HintInfo.HintWindowClass = ClassRef<TDerivedHintWindow>();
                HintInfo.HintPos.X += 10;
                HintInfo.HintPos.Y += 20;
            },
            "event changed colour clInfoBk -> $00563412, hide time-out 2500 -> 0, class THintWindow -> "
            "TDerivedHintWindow, text \"Il primo pulsante\" -> \"Altro\", position "
                + at(position) + " -> " + at({position.X + 10, position.Y + 20})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.What);
        TApplicationEvents hook(nullptr);
        hook.OnShowHint = row.Handler;
        TraceCapture trace;
        RestOn(*Form().ButtonFirst);
        const std::vector<std::string> told = trace.StepLines("event");
        ASSERT_EQ(told.size(), 1u);
        // Cuts off the time up to the first space: "500 event changed nothing" becomes "event
        // changed nothing". The clock runs on from row to row, so the time differs while the rest
        // stays comparable.
        EXPECT_EQ(told.front().substr(told.front().find(' ') + 1), row.Told);
        // A refused hint leaves its event line but no show line; with the other handlers exactly
        // one show must follow.
        EXPECT_EQ(trace.StepLines("show").size(), row.Told == "event refused the hint" ? 0u : 1u);
        Hints().MouseLeft();
    }
}

TEST_F(HintTrace, EveryReasonAHintGoesIsToldByItsFixedWord)
{
    QWidget& window = WidgetOf(Form());
    const auto send = [](QWidget& Target, QEvent&& Event) { QApplication::sendEvent(&Target, &Event); };
    TApplicationEvents hook(nullptr);
    // Word is checked twice, against the name of Reason and against the hide line that Act brings
    // about.
    struct Row {
        std::string Word;
        THideReason Reason;
        std::function<void()> Act;
    };
    const std::vector<Row> rows{
        {"time-out", THideReason::TimeOut, [&] { Clock().Advance(DefaultHintHidePause); }},
        {"pointer-left", THideReason::PointerLeft, [&] { send(window, QEvent(QEvent::Leave)); }},
        {"press", THideReason::Press, [&] { PressButtonOn(*Form().ButtonFirst); }},
        {"wheel", THideReason::Wheel, [&] { TurnWheelOn(*Form().ButtonFirst); }},
        {"key", THideReason::Key, [&] { PressKeyInWindow(Qt::Key_A); }},
        {"esc", THideReason::Escape, [&] { PressKeyInWindow(Qt::Key_Escape); }},
        {"deactivation", THideReason::Deactivation, [&] { send(window, QEvent(QEvent::WindowDeactivate)); }},
        {"modal-window", THideReason::ModalWindow,
            [&] {
                // Qt sends this pair when a modal window opens over a window and when it closes.
                // The second event ends the blocked state, so that the next row can show its hint.
                send(window, QEvent(QEvent::WindowBlocked));
                send(window, QEvent(QEvent::WindowUnblocked));
            }},
        {"class-changed", THideReason::ClassChanged,
            [&] {
                // The new hint asks for another window class, so the window on screen cannot be
                // used for it; that makes the reason class-changed and not replaced, as in the
                // next row. The handler is taken off again so that later rows get the ordinary
                // class.
                hook.OnShowHint = [](std::string&, bool&, THintInfo& HintInfo) {
                    HintInfo.HintWindowClass = ClassRef<TDerivedHintWindow>();
                };
                PointAt(*Form().ButtonSecond);
                hook.OnShowHint = nullptr;
            }},
        {"replaced", THideReason::Replaced, [&] { PointAt(*Form().ButtonSecond); }},
        // Last: the form goes, and the button with it.
        {"control-freed", THideReason::ControlFreed, [&] { form_.reset(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Word);
        EXPECT_EQ(HideReasonName(row.Reason), row.Word);
        // Clears what the row before left behind: a hint that was dismissed would not come back on
        // the same button until the pointer has left it.
        Hints().MouseLeft();
        FocusOn(*Form().ButtonFirst);
        RestOn(*Form().ButtonFirst);
        ASSERT_NE(ShownHint(), nullptr);
        // Made only once the hint shows, so the hide line found below can come from nothing but
        // Act.
        TraceCapture trace;
        row.Act();
        const std::vector<std::string> hides = trace.StepLines("hide");
        ASSERT_EQ(hides.size(), 1u);
        EXPECT_EQ(hides.front().substr(hides.front().find(' ') + 1), "hide reason=" + row.Word);
    }
    // This reason is checked by name only; no row brings it about.
    EXPECT_EQ(HideReasonName(THideReason::Failure), "failure") << "a hint whose timer could not be started";
}

TEST_F(HintTrace, AHintWhoseSuccessorDoesNotShowGoesWithTheReasonOfItsSource)
{
    struct Next {
        const char* What;
        TWinControl* From;
        TWinControl* To;
        std::function<void(std::string& HintStr, bool& CanShow)> Change;
    };
    // From and To follow each other in the tab order, because the keyboard half reaches To with a
    // single Tab. The last row needs no change by the event, so its Change is empty.
    const std::vector<Next> nexts{
        {"refused by the show-hint event", Form().ButtonFirst, Form().ButtonSecond,
            [](std::string&, bool& CanShow) { CanShow = false; }},
        {"emptied by the show-hint event", Form().ButtonFirst, Form().ButtonSecond,
            [](std::string& HintStr, bool&) { HintStr.clear(); }},
        {"a control without a hint text", Form().ButtonSecond, Form().CheckBoxQuiet, nullptr},
    };
    // What a hint goes by, as it moves on from the control the pointer or
    // the keyboard came to rest on.
    const auto toldHide = [](const TraceCapture& Trace) {
        const std::vector<std::string> hides = Trace.StepLines("hide");
        EXPECT_TRUE(Trace.StepLines("show").empty());
        if (hides.size() != 1)
            return "hidden " + std::to_string(hides.size()) + " times";
        return hides.front().substr(hides.front().find(' ') + 1);
    };
    for (const Next& next : nexts) {
        SCOPED_TRACE(next.What);
        TApplicationEvents hook(nullptr);
        hook.OnShowHint = [&](std::string& HintStr, bool& CanShow, THintInfo& HintInfo) {
            // The change is kept to To; applied to From as well, it would stop the first hint from
            // showing.
            if (HintInfo.HintControl == next.To && next.Change)
                next.Change(HintStr, CanShow);
        };

        RestOn(*next.From);
        ASSERT_NE(ShownHint(), nullptr);
        {
            TraceCapture trace;
            PointAt(*next.To);
            EXPECT_EQ(ShownHint(), nullptr);
            // The reason would be "replaced" if the second hint showed. As it does not, the hint
            // goes by what moved on from its control: the pointer here, a key below.
            EXPECT_EQ(toldHide(trace), "hide reason=pointer-left") << "a pointer's hint";
        }
        Hints().MouseLeft();

        FocusOn(*next.From);
        PressCtrlF1();
        ASSERT_NE(ShownHint(), nullptr);
        {
            TraceCapture trace;
            PressKeyInWindow(Qt::Key_Tab);
            // Had Tab gone elsewhere, the hide line would say nothing about To.
            ASSERT_EQ(QApplication::focusWidget(), &WidgetOf(*next.To));
            EXPECT_EQ(ShownHint(), nullptr);
            EXPECT_EQ(toldHide(trace), "hide reason=key") << "a keyboard hint";
        }
        Hints().MouseLeft();
    }
}

TEST_F(HintTrace, AFailedPaintIsToldWithTheMessageOfTheErrorBox)
{
    const HintPicture picture;
    picture.Remove();
    HintWindowClass = ClassRef<TGraphicHintWindow>();
    std::vector<std::string> reported;
    Application->OnException = [&](TObject*, const std::exception& E) { reported.push_back(E.what()); };
    TraceCapture trace;
    RestOn(*Form().ButtonFirst);
    ASSERT_NE(ShownHint(), nullptr);
    // grab renders the window at once, which forces the paint that has to fail without waiting for
    // the platform to ask for one.
    WidgetOf(*ShownHint()).grab();
    // The report comes once control is back in the message loop.
    QCoreApplication::processEvents();
    const std::vector<std::string> failures = trace.StepLines("paint");
    ASSERT_FALSE(failures.empty());
    // The trace ends the message with a full stop, as the error box does; the exception's own
    // text, checked below, has none.
    EXPECT_EQ(failures.front(), "500 paint failed: Cannot open file " + picture.Path() + ".");
    ASSERT_FALSE(reported.empty()) << "and reported as before";
    EXPECT_EQ(reported.front(), "Cannot open file " + picture.Path());
    // The picture is still missing: no report may reach the tests after this one.
    Hints().MouseLeft();
    for (int round = 0; round < 3; ++round)
        QCoreApplication::processEvents();
}

// A name and a text from outside the program may hold control characters:
// on the trace they are escaped, and each step stays one line.
TEST_F(HintTrace, ControlCharactersInANameOrATextAreEscaped)
{
    Form().ButtonFirst->SetName("Bottone\x1b[2J");
    TApplicationEvents hook(nullptr);
    // A hex escape in C++ takes in every hex digit that follows. Here a bracket or a backslash
    // ends each one; a letter from a to f straight after it would change the character.
    hook.OnShowHint = [](std::string& HintStr, bool&, THintInfo&) { HintStr = "Testo\x1b]0;titolo\x07\tfine\r\nseconda"; };
    TraceCapture trace;
    RestOn(*Form().ButtonFirst);
    const std::vector<std::string> rests = trace.StepLines("rest");
    ASSERT_EQ(rests.size(), 1u);
    EXPECT_NE(rests.front().find(" rest Bottone\\x1b[2J by pointer"), std::string::npos) << rests.front();
    const std::vector<std::string> shows = trace.StepLines("show");
    ASSERT_EQ(shows.size(), 1u);
    // The tab comes out as \t and the others by their hex code, and the text ends before the line
    // end, so "seconda" is missing. The doubled backslashes stand for single ones in the line.
    EXPECT_NE(shows.front().find(" \"Testo\\x1b]0;titolo\\x07\\tfine\" at "), std::string::npos) << shows.front();
    // Looks for the raw characters in each line, so the event line, which carries the same text,
    // is covered too.
    for (const std::string& line : trace.Lines())
        EXPECT_EQ(line.find_first_of("\x1b\x07\t\r\n"), std::string::npos) << line;
    Hints().MouseLeft();
}

// The tests run on Qt's offscreen platform, which the trace names as Qt does.
TEST_F(HintTrace, TheWindowSystemIsToldByName)
{
    TraceCapture trace;
    TraceWindowSystem(Clock());
    EXPECT_EQ(trace.Lines(), std::vector<std::string>{"0 window system offscreen"});
}

TEST_F(HintTrace, NothingIsToldWhileTheCategoryIsOff)
{
    TraceCapture trace(TraceCapture::TCategory::Off);
    EXPECT_FALSE(HintTraceOn());
    TraceWindowSystem(Clock());
    RestOn(*Form().ButtonFirst);
    // Proves that a hint did show, so the empty trace at the end is due to the category and not to
    // nothing having happened.
    ASSERT_NE(ShownHint(), nullptr);
    Clock().Advance(DefaultHintHidePause);
    FocusOn(*Form().ButtonSecond);
    PressCtrlF1();
    PressKeyInWindow(Qt::Key_Escape);
    EXPECT_TRUE(trace.Lines().empty());
}

TEST_F(TwoLineHintTrace, ATextWithCrLfLineEndsIsToldUpToTheLineEndWithoutTheCarriageReturn)
{
    {
        TraceCapture trace;
        RestOn(*Form().ButtonTwoLines);
        const std::vector<std::string> shows = trace.StepLines("show");
        ASSERT_EQ(shows.size(), 1u);
        EXPECT_NE(shows.front().find(" show THintWindow \"Prima riga\" at "), std::string::npos) << shows.front();
    }
    // Ends the first hint; otherwise the pointer would still be resting on the button and the
    // second half would get no new event.
    Hints().MouseLeft();

    TApplicationEvents hook(nullptr);
    hook.OnShowHint = [](std::string& HintStr, bool&, THintInfo&) { HintStr = "Altra riga\r\nultima riga"; };
    TraceCapture trace;
    RestOn(*Form().ButtonTwoLines);
    const std::vector<std::string> events = trace.StepLines("event");
    ASSERT_EQ(events.size(), 1u);
    // Both texts are cut before the carriage return; cutting at the line feed alone would leave it
    // at the end of each. As the match starts at "event changed" and runs to the line's end, it
    // also shows that no other field changed.
    EXPECT_TRUE(events.front().ends_with(" event changed text \"Prima riga\" -> \"Altra riga\"")) << events.front();
    const std::vector<std::string> shows = trace.StepLines("show");
    ASSERT_EQ(shows.size(), 1u);
    EXPECT_NE(shows.front().find(" show THintWindow \"Altra riga\" at "), std::string::npos) << shows.front();
}

} // namespace
