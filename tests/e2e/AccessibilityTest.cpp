// The real Tessivo as a screen reader meets it: through AT-SPI on a session
// bus of the test's own, and through the keyboard alone.
#include "AccessibilityBus.h"
#include "MainWindowPoints.h"
#include "XSession.h"

#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;


// The roles of the form's controls, as AT-SPI names them.
bool IsControlRole(const std::string& Role)
{
    return Role == "panel" || Role == "push button" || Role == "check box" || Role == "label";
}

std::vector<AccessibleNode> ControlsOf(const std::vector<AccessibleNode>& Tree)
{
    std::vector<AccessibleNode> controls;
    std::copy_if(Tree.begin(), Tree.end(), std::back_inserter(controls),
        [](const AccessibleNode& node) { return IsControlRole(node.Role); });
    return controls;
}

// Tool tips that are in the tree but not showing are passed over; the first showing one is
// returned, or nothing.
std::optional<AccessibleNode> ShowingToolTip(const std::vector<AccessibleNode>& Tree)
{
    const auto tip = std::find_if(Tree.begin(), Tree.end(),
        [](const AccessibleNode& node) { return node.Role == "tool tip" && node.Showing; });
    return tip == Tree.end() ? std::nullopt : std::optional(*tip);
}

// Each test gets its own bus and its own Tessivo, so focus, ticked boxes and queued events do not
// carry over from one test to the next.
class TessivoAccessibility : public ::testing::Test {
protected:
    void SetUp() override
    {
        bus_.Listen();
        session_.StartTessivo({.WithPicture = true, .Environment = bus_.Environment()});
    }


    // The tree once Tessivo has registered its controls.
    std::vector<AccessibleNode> ControlsOnceRegistered()
    {
        // Thirteen is the number of controls the form has: two panels, six push buttons, three
        // check boxes and two labels. Controls may register one after another, so a smaller tree
        // is read again. After ten seconds the last tree is returned even if it is short, and the
        // caller has to notice.
        return ControlsOf(bus_.WaitForTree(10s, [](const auto& tree) { return ControlsOf(tree).size() >= 13; }));
    }
    // Detail is 1 when the state is gained and 0 when it is lost, so one check serves both the
    // showing and the hiding of a tool tip.
    static bool IsShowingChange(const AccessibleEvent& Event, int Detail, const std::string& Name)
    {
        return Event.Type == "object:state-changed:showing" && Event.Detail == Detail && Event.Role == "tool tip"
            && Event.Name == Name;
    }

    // Destroyed after the session, so that Tessivo goes before its bus.
    AccessibilityBus bus_;
    XSession session_;
};

// Controls are matched to rows by position, since names such as Colore and Durata occur in both
// group boxes. Texts are compared exactly, including the tag in "%BLUE% Tooltip blu" and the two
// spaces in "tooltip  di evento".
TEST_F(TessivoAccessibility, EveryControlDescribesItselfWithItsHintText)
{
    struct Row {
        std::string Role;
        std::string Name;
        std::string Description;
    };
    // In the order of the tree: the left group box, then the right one.
    const std::vector<Row> rows{
        {"panel", "Application Tooltip", "Customizzare i tooltip di applicazione"},
        {"push button", "Colore", "Cambia il colore dei tooltip per tutta l'applicazione"},
        {"push button", "Durata", "Cambia la durata dei tooltip per tutta l'applicazione"},
        {"push button", "Annulla", "Annulla tutte le modifiche effettuate ai tooltip di applicazione"},
        {"check box", "Tooltip grafico", "Visualizza un tooltip totalmente personalizzato nella grafica"},
        {"panel", "Tooltip di evento", "Customizzare i tooltip di applicazione"},
        {"push button", "Colore", "Cambia il colore dei tooltip di evento"},
        {"push button", "Durata", "Cambia la durata dei tooltip di evento"},
        {"push button", "Annulla", "Annulla tutte le modifiche effettuate ai tooltip  di evento"},
        {"label", "ToolTip BLU", "%BLUE% Tooltip blu"},
        {"label", "ToolTip Verde", "%GREE% Tooltip verde"},
        {"check box", "Usa tooltip da evento", ""},
        {"check box", "Tooltip grafico", "Visualizza un tooltip totalmente personalizzato nella grafica"},
    };
    const std::vector<AccessibleNode> controls = ControlsOnceRegistered();
    // Stops the test on a wrong count, because the loop below indexes both lists with the same
    // number.
    ASSERT_EQ(controls.size(), rows.size());
    for (std::size_t index = 0; index < rows.size(); ++index) {
        SCOPED_TRACE(rows[index].Name);
        EXPECT_EQ(controls[index].Role, rows[index].Role);
        EXPECT_EQ(controls[index].Name, rows[index].Name);
        EXPECT_EQ(controls[index].Description, rows[index].Description);
    }
}

// The rows share one running Tessivo, so what an earlier row clicked stays clicked for the later
// ones and the order of the rows matters. Each row checks the tree and the announcement
// separately, first for showing and then for hiding.
TEST_F(TessivoAccessibility, AShownHintIsAnAnnouncedToolTipNamedByItsTextGoneWhenItHides)
{
    struct Row {
        const char* What;
        std::optional<Point> ClickFirst;
        Point RestOn;
        std::string ShownText;
    };
    // The description of the blue label is "%BLUE% Tooltip blu", but its shown hint is expected to
    // read just "Tooltip blu".
    const std::vector<Row> rows{
        {"standard", std::nullopt, LeftColour, "Cambia il colore dei tooltip per tutta l'applicazione"},
        {"graphic", LeftGraphic, LeftDuration, "Cambia la durata dei tooltip per tutta l'applicazione"},
        {"event hint without its tag", UseEvents, BluePanel, "Tooltip blu"},
    };
    ControlsOnceRegistered();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.What);
        if (row.ClickFirst)
            session_.ClickOn(*row.ClickFirst);
        // A click leaves the pointer on the check box, so it is moved away before it comes to rest
        // on the control under test.
        session_.MoveAway();
        ASSERT_TRUE(session_.RestAndWaitForHint(session_.ScreenX(row.RestOn), session_.ScreenY(row.RestOn)));

        // A hint window on the screen does not mean the accessible tree has it yet, so the tree is
        // polled as well.
        const auto shown = ShowingToolTip(bus_.WaitForTree(5s, [](const auto& tree) { return ShowingToolTip(tree).has_value(); }));
        ASSERT_TRUE(shown) << "a showing tool tip";
        EXPECT_EQ(shown->Name, row.ShownText);
        EXPECT_TRUE(bus_.WaitForEvent(5s, [&](const auto& event) { return IsShowingChange(event, 1, row.ShownText); }))
            << "announced when it shows";

        session_.MoveAway();
        const auto tree = bus_.WaitForTree(5s, [](const auto& tree) { return !ShowingToolTip(tree).has_value(); });
        EXPECT_FALSE(ShowingToolTip(tree)) << "no showing tool tip once the hint hides";
        // The wait for the showing event has already dropped that event and the earlier ones, so
        // this can match only a hiding that was reported after it.
        EXPECT_TRUE(bus_.WaitForEvent(5s, [&](const auto& event) { return IsShowingChange(event, 0, row.ShownText); }))
            << "announced when it hides";
    }
}

TEST_F(TessivoAccessibility, ReturnOnTheFocusedDurationButtonOpensTheDurationPrompt)
{
    const std::string leftDuration = "Cambia la durata dei tooltip per tutta l'applicazione";
    // Both duration buttons are named Durata; only the description tells the left one from the
    // right one.
    const auto focusedIsLeftDuration = [&](const std::vector<AccessibleNode>& tree) {
        return std::any_of(tree.begin(), tree.end(),
            [&](const AccessibleNode& node) { return node.Focused && node.Description == leftDuration; });
    };
    // Counts panels and labels too, so it serves as an upper limit on Tab presses that ends the
    // loop if the button never gets the focus.
    const std::size_t tabStops = ControlsOnceRegistered().size();
    session_.FocusMainWindow();
    bool focused = false;
    for (std::size_t presses = 0; presses < tabStops && !focused; ++presses) {
        session_.PressKey("Tab");
        // WaitForTree returns its last tree even when time runs out, so the condition is tested
        // again on the result. A press that lands elsewhere therefore costs about a second before
        // the next Tab.
        focused = focusedIsLeftDuration(bus_.WaitForTree(1s, focusedIsLeftDuration));
    }
    ASSERT_TRUE(focused) << "Tab reaches the left Durata button";
    EXPECT_TRUE(session_.Dialogs().empty());

    session_.PressKey("Return");
    ASSERT_TRUE(session_.WaitForDialog(3s)) << "the prompt opens";
    const auto tree = bus_.WaitForTree(5s, [](const auto& tree) {
        return std::any_of(tree.begin(), tree.end(),
            [](const AccessibleNode& node) { return node.Role == "dialog" && node.Name == "Durata" && node.Showing; });
    });
    EXPECT_TRUE(std::any_of(tree.begin(), tree.end(),
        [](const AccessibleNode& node) { return node.Role == "dialog" && node.Name == "Durata"; }))
        << "the duration prompt";
    session_.PressKey("Escape");
    EXPECT_TRUE(session_.WaitForNoDialog(3s));
}

// Follows one hint through the keyboard alone: Ctrl+F1 opens it, Tab carries it to the next
// control and Esc closes it. Positions are taken from the hint's window on the X server, texts
// from the accessibility bus.
TEST_F(TessivoAccessibility, CtrlF1ShowsTheFocusedControlsHintBelowItTabMovesItEscHidesIt)
{
    const std::string leftColour = "Cambia il colore dei tooltip per tutta l'applicazione";
    const std::string leftDuration = "Cambia la durata dei tooltip per tutta l'applicazione";
    const auto focusedIsLeftColour = [&](const std::vector<AccessibleNode>& tree) {
        return std::any_of(tree.begin(), tree.end(),
            [&](const AccessibleNode& node) { return node.Focused && node.Description == leftColour; });
    };
    const auto toolTipNamed = [](const std::string& Name) {
        // Name is captured by value because the returned predicate outlives the parameter it was
        // made from.
        return [Name](const std::vector<AccessibleNode>& tree) {
            const auto tip = ShowingToolTip(tree);
            return tip && tip->Name == Name;
        };
    };
    const std::size_t tabStops = ControlsOnceRegistered().size();
    session_.FocusMainWindow();
    // The focus may already be on the left Colore button, and a Tab pressed before looking would
    // move past it.
    bool focused = focusedIsLeftColour(bus_.WaitForTree(1s, focusedIsLeftColour));
    for (std::size_t presses = 0; presses < tabStops && !focused; ++presses) {
        session_.PressKey("Tab");
        focused = focusedIsLeftColour(bus_.WaitForTree(1s, focusedIsLeftColour));
    }
    ASSERT_TRUE(focused) << "Tab reaches the left Colore button";
    ASSERT_FALSE(session_.WaitForHint(100ms)) << "no hint before Ctrl+F1";

    session_.PressChord("Control_L", "F1");
    const auto hint = session_.WaitForHint(5s);
    ASSERT_TRUE(hint) << "Ctrl+F1 shows a hint";
    // The left Colore button stands at 8, 24 and is 25 high.
    const ScreenRect main = session_.MainWindow();
    EXPECT_EQ(hint->Rect.X, main.X + 8) << "at the control's left edge";
    // With the main window at 100, 50 the hint belongs at 108, 103: 50 + 24 + 25 + 4 = 103.
    EXPECT_EQ(hint->Rect.Y, main.Y + 24 + 25 + 4) << "4 pixels below the control";
    EXPECT_TRUE(toolTipNamed(leftColour)(bus_.WaitForTree(5s, toolTipNamed(leftColour))))
        << "the accessibility bus sees the tool tip";
    EXPECT_TRUE(bus_.WaitForEvent(5s, [&](const auto& event) { return IsShowingChange(event, 1, leftColour); }))
        << "announced when it shows";
    EXPECT_NE(session_.FocusWindow(), hint->Id) << "the hint never takes the focus";

    session_.PressKey("Tab");
    EXPECT_TRUE(toolTipNamed(leftDuration)(bus_.WaitForTree(5s, toolTipNamed(leftDuration))))
        << "Tab: the next control's hint";
    // The left Durata button stands at 8, 56 and is 25 high.
    std::optional<ShownWindow> next;
    // The first hint may still be on the screen just after Tab, so any hint is not enough: the
    // wait goes on until one stands 32 pixels lower, at 85 below the window's top instead of 53.
    // No pause is needed between tries, as WaitForHint is given 100 ms itself.
    WaitUntil(
        5s,
        [&] {
            next = session_.WaitForHint(100ms);
            return next && next->Rect.Y == main.Y + 56 + 25 + 4;
        },
        0ms);
    // Guards the reads below. If the hint never moved, next still holds the old one and the check
    // of Y fails.
    ASSERT_TRUE(next);
    EXPECT_EQ(next->Rect.X, main.X + 8);
    EXPECT_EQ(next->Rect.Y, main.Y + 56 + 25 + 4);

    session_.PressKey("Escape");
    EXPECT_TRUE(session_.WaitForNoHint(5s)) << "Esc: gone";
    const auto tree = bus_.WaitForTree(5s, [](const auto& tree) { return !ShowingToolTip(tree).has_value(); });
    EXPECT_FALSE(ShowingToolTip(tree));
}

} // namespace
