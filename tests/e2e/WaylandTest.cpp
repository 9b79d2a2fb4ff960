// Tessivo in a Wayland session of the test's own (Weston), where it is a
// native client of the compositor: its hints are popups of the main window,
// and follow every rule they follow on X11.
#include "AccessibilityBus.h"
#include "MainWindowPoints.h"
#include "WaylandSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The colours Qt gives a tooltip and a silver strip, as the output shows them.
constexpr Rgb TooltipYellow{255, 255, 220};
constexpr Rgb White{255, 255, 255};
constexpr Rgb Silver{192, 192, 192};
constexpr Rgb Gray{128, 128, 128};
constexpr Rgb Blue{0, 0, 255};

const std::string ColourHint = "Cambia il colore dei tooltip per tutta l'applicazione";

class Wayland : public ::testing::Test {
protected:
    void SetUp() override { session_.StartTessivo(); }

    WaylandSession session_;
};

TEST_F(Wayland, TessivoIsANativeClientOfTheCompositorWhateverDisplaySays)
{
    XSession& screen = session_.Screen();
    EXPECT_EQ(screen.ServerConnectionsOf(screen.TessivoPid()), 0) << "DISPLAY names an X server it never opens";
    EXPECT_NE(screen.TessivoLog().find(" window system Wayland, positions in the main window's frame\n"), std::string::npos)
        << screen.TessivoLog();
    EXPECT_EQ(session_.MainWindow().Width, 489);
    EXPECT_EQ(session_.MainWindow().Height, 161);
}

TEST_F(Wayland, APointerHintShowsBelowThePointerInTheTooltipColourAndGoesWhenThePointerLeaves)
{
    const auto hint = session_.HintAt(LeftColour);
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->Text, ColourHint);
    EXPECT_EQ(hint->Rect.X, LeftColour.X);
    EXPECT_EQ(hint->Rect.Y, LeftColour.Y + 20);
    EXPECT_EQ(session_.Shown(*hint).Commonest(), TooltipYellow) << "where the trace says, over the window";
    session_.MoveAway();
    EXPECT_EQ(session_.WaitForHide(2s), "pointer-left");
}

TEST_F(Wayland, EveryWayOfDismissingAHintHoldsAsOnX11)
{
    XSession& screen = session_.Screen();
    struct Row {
        const char* What;
        std::function<void()> Dismiss;
        const char* Reason;
    };
    const std::vector<Row> rows{
        {"a press", [&] { screen.Click(session_.ScreenX(LeftReset.X), session_.ScreenY(LeftReset.Y)); }, "press"},
        {"Esc", [&] { screen.PressKey("Escape"); }, "esc"},
        {"another key", [&] { screen.PressKey("a"); }, "key"},
        {"the wheel", [&] { screen.TurnWheel(); }, "wheel"},
        {"the time-out", [] {}, "time-out"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.What);
        ASSERT_TRUE(session_.HintAt(LeftReset));
        row.Dismiss();
        EXPECT_EQ(session_.WaitForHide(4s), std::optional<std::string>(row.Reason));
        // Gone for good while the pointer stays on the control.
        screen.MovePointer(session_.ScreenX(LeftReset.X) + 1, session_.ScreenY(LeftReset.Y));
        EXPECT_FALSE(session_.WaitForShow(1s));
    }
}

TEST_F(Wayland, FromOneHintedControlToAnotherTheNextHintShowsWithNoPause)
{
    ASSERT_TRUE(session_.HintAt(LeftColour));
    session_.RestOn(LeftDuration);
    EXPECT_EQ(session_.WaitForHide(2s), "replaced");
    const auto next = session_.WaitForShow(2s);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->Text, "Cambia la durata dei tooltip per tutta l'applicazione");
    // The pointer's coming to rest on the second control, told just before
    // the first hint went, had no pause.
    const std::string trace = session_.Screen().TessivoLog();
    const std::size_t rest = trace.rfind(" rest ", trace.find(" hide reason=replaced"));
    ASSERT_NE(rest, std::string::npos) << trace;
    const std::string restLine = trace.substr(rest, trace.find('\n', rest) - rest);
    EXPECT_NE(restLine.find(" by pointer, pause 0 ms"), std::string::npos) << restLine;
}

TEST_F(Wayland, AnotherClientsWindowTakingTheFocusDismissesTheHint)
{
    session_.ForgetTrace();
    session_.Screen().PressChord("Control_L", "F1");
    ASSERT_TRUE(session_.WaitForShow(2s));
    session_.StartAnotherClient();
    EXPECT_EQ(session_.WaitForHide(5s), "deactivation");
}

TEST_F(Wayland, TheKeyboardHintShowsBelowItsControlAndMovesWithTheFocus)
{
    XSession& screen = session_.Screen();
    session_.ForgetTrace();
    screen.PressChord("Control_L", "F1");
    const auto first = session_.WaitForShow(2s);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Text, ColourHint);
    EXPECT_EQ(first->Rect.X, 8) << "the left edge of the focused button, in the window's frame";
    EXPECT_EQ(first->Rect.Y, 49 + 4) << "4 pixels below the button";
    EXPECT_EQ(session_.Shown(*first).Commonest(), TooltipYellow);
    screen.PressKey("Tab");
    const auto second = session_.WaitForShow(2s);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->Text, "Cambia la durata dei tooltip per tutta l'applicazione");
    screen.PressKey("Escape");
    EXPECT_EQ(session_.WaitForHide(2s), "esc");
}

TEST_F(Wayland, TheGraphicHintPaintsItsStripPictureAndBoldTextOnWhite)
{
    const auto standard = session_.HintAt(LeftColour);
    ASSERT_TRUE(standard);
    session_.ClickOn(LeftGraphic);
    const auto graphic = session_.HintAt(LeftColour);
    ASSERT_TRUE(graphic);
    EXPECT_EQ(graphic->WindowClass, "TGraphicHintWindow");
    EXPECT_EQ(graphic->Rect.Height, standard->Rect.Height + 14);
    EXPECT_EQ(graphic->Rect.X, standard->Rect.X);
    EXPECT_EQ(graphic->Rect.Y, standard->Rect.Y);
    const Pixels pixels = session_.Shown(*graphic);
    EXPECT_EQ(pixels.At(1, pixels.Height / 2), Gray) << "the strip's outline";
    EXPECT_EQ(pixels.At(1 + 1, 1 + 2), Silver) << "the strip";
    EXPECT_EQ(pixels.Commonest(), White);
    EXPECT_GE(pixels.FirstDarkColumn(1 + 18), 1 + 20) << "the text starts right of the strip";
}

// A hint takes no input: a click where it covers a control reaches the control.
TEST_F(Wayland, AHintLetsThePointerThroughToTheControlItCovers)
{
    // The window shown again, as every hint's is.
    ASSERT_TRUE(session_.HintAt(LeftColour));
    const auto hint = session_.HintAt(LeftDuration);
    ASSERT_TRUE(hint);
    const Point onTheCaption{hint->Rect.X + 5, LeftGraphic.Y};
    ASSERT_GT(onTheCaption.Y, hint->Rect.Y);
    ASSERT_LT(onTheCaption.Y, hint->Rect.Y + hint->Rect.Height) << "the hint covers the check box's caption";
    session_.ClickOn(onTheCaption);
    const auto next = session_.HintAt(LeftColour);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->WindowClass, "TGraphicHintWindow") << "the click beneath the hint checked \"Tooltip grafico\"";
}

TEST_F(Wayland, TheShowHintEventsTagColoursShowOnTheCompositor)
{
    session_.ClickOn(UseEvents);
    const auto blue = session_.HintAt(BluePanel);
    ASSERT_TRUE(blue);
    EXPECT_EQ(session_.Shown(*blue).Commonest(), Blue);
}

TEST_F(Wayland, WithTheEventsGraphicBoxEveryHintIsGraphicOnWhite)
{
    session_.ClickOn(UseEvents);
    session_.ClickOn(RightGraphic);
    const auto hint = session_.HintAt(LeftColour);
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->WindowClass, "TGraphicHintWindow") << "the show-hint event swapped the class";
    EXPECT_EQ(session_.Shown(*hint).Commonest(), White);
}

TEST_F(Wayland, ADurationOfZeroLeavesTheHintUntilThePointerLeaves)
{
    XSession& screen = session_.Screen();
    screen.Click(session_.ScreenX(LeftDuration.X), session_.ScreenY(LeftDuration.Y));
    ASSERT_TRUE(session_.WaitForAnotherWindow(3s)) << "the prompt opens";
    screen.PressChord("Control_L", "a");
    screen.Type("0");
    screen.PressKey("Return");
    ASSERT_TRUE(session_.WaitForTheMainWindowAlone(3s)) << "the prompt goes";
    ASSERT_TRUE(session_.HintAt(LeftColour));
    EXPECT_FALSE(session_.WaitForHide(4s)) << "no time-out";
    session_.MoveAway();
    EXPECT_EQ(session_.WaitForHide(2s), "pointer-left");
}

TEST_F(Wayland, NoHintShowsWhileAModalWindowIsOpenAndTheNextComesOnceItHasGone)
{
    XSession& screen = session_.Screen();
    ASSERT_TRUE(session_.HintAt(LeftDuration));
    screen.Click(session_.ScreenX(LeftDuration.X), session_.ScreenY(LeftDuration.Y));
    EXPECT_EQ(session_.WaitForHide(2s), "press");
    // The prompt is open: no hint comes while the pointer rests on the window.
    session_.RestOn(LeftColour);
    EXPECT_FALSE(session_.WaitForShow(1500ms));
    screen.PressKey("Escape");
    ASSERT_TRUE(session_.WaitForTheMainWindowAlone(3s)) << "the prompt goes";
    // A Wayland client hears of the pointer only as it moves over its
    // windows: no look for it where it rests, as on X11.
    screen.MovePointer(session_.ScreenX(LeftColour.X) + 1, session_.ScreenY(LeftColour.Y));
    const auto hint = session_.WaitForShow(2s);
    ASSERT_TRUE(hint) << screen.TessivoLog();
    EXPECT_EQ(hint->Text, ColourHint);
}

// Without its picture the graphic hint fails to paint: one box says so,
// and closed, it stays closed while the pointer stays.
TEST(WaylandWithoutThePicture, AFailedGraphicHintGivesOneBox)
{
    WaylandSession session;
    session.StartTessivo({.WithPicture = false});
    session.ClickOn(LeftGraphic);
    session.RestOn(LeftColour);
    ASSERT_TRUE(session.WaitForAnotherWindow(3s)) << "a box beside the main window";
    EXPECT_NE(session.Screen().TessivoLog().find(" paint failed: Cannot open file"), std::string::npos)
        << session.Screen().TessivoLog();
    session.Screen().PressKey("Return");
    ASSERT_TRUE(session.WaitForTheMainWindowAlone(3s)) << "the box closes";
    session.ForgetTrace();
    EXPECT_FALSE(session.WaitForAnotherWindow(1500ms)) << "and stays closed while the pointer stays";
    EXPECT_FALSE(session.WaitForShow(0ms));
}

// Screen readers reach the program through the session bus, whatever the
// window system: the controls' descriptions and the hint's tool tip node.
TEST(WaylandAccessibility, ControlsAreDescribedAndAShownHintIsAnAnnouncedToolTip)
{
    // Made first, gone last: Tessivo goes before its bus.
    AccessibilityBus bus;
    bus.Listen();
    WaylandSession session;
    session.StartTessivo({.Environment = bus.Environment()});
    const auto described = [](const std::vector<AccessibleNode>& Tree) {
        return std::any_of(Tree.begin(), Tree.end(), [](const AccessibleNode& Node) {
            return Node.Role == "push button" && Node.Name == "Colore" && Node.Description == ColourHint;
        });
    };
    EXPECT_TRUE(described(bus.WaitForTree(10s, described))) << "\"Colore\" is described by its hint";
    ASSERT_TRUE(session.HintAt(LeftColour));
    EXPECT_TRUE(bus.WaitForEvent(3s, [](const AccessibleEvent& Event) {
        return Event.Type == "object:state-changed:showing" && Event.Detail == 1 && Event.Role == "tool tip"
            && Event.Name == ColourHint;
    })) << "the hint is announced as a tool tip named by its text";
}

// At an output scale of 2 a hint is drawn at twice the size in pixels of its
// own, not enlarged from one drawn at the size of the frame: its text has
// detail finer than two pixels.
TEST(WaylandAtScaleTwo, HintsAreDrawnSharpAtTheOutputsScale)
{
    WaylandSession session({.Scale = 2});
    session.StartTessivo();
    const auto hint = session.HintAt(LeftColour);
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->Rect.Y, LeftColour.Y + 20) << "the frame's positions stay the window's own";
    const Pixels pixels = session.Shown(*hint);
    ASSERT_EQ(pixels.Width, hint->Rect.Width * 2);
    int blocks = 0;
    int mixed = 0;
    for (int y = 0; y + 1 < pixels.Height; y += 2)
        for (int x = 0; x + 1 < pixels.Width; x += 2) {
            const Rgb corner = pixels.At(x, y);
            ++blocks;
            mixed += !(pixels.At(x + 1, y) == corner && pixels.At(x, y + 1) == corner && pixels.At(x + 1, y + 1) == corner);
        }
    EXPECT_GT(mixed, blocks / 50) << "an enlarged hint would be made of uniform 2x2 blocks";
}

// The desktop's theme reaches Tessivo on the compositor as on X11: the
// window takes its colours, and hints stay legible in both.
TEST(WaylandDesktop, TheMainWindowTakesTheThemesColoursAndHintsStayLegible)
{
    struct Row {
        const char* Theme;
        std::string Variant;
        bool Dark;
    };
    const std::vector<Row> rows{
        {"GTK's Adwaita, dark", "GTK_THEME=Adwaita:dark", true},
        {"GTK's Adwaita", "GTK_THEME=Adwaita", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Theme);
        WaylandSession session;
        session.StartTessivo({.Environment = {"QT_QPA_PLATFORMTHEME=gtk3", row.Variant}});
        const Rgb window = session.Screen().Grab(session.MainWindow()).Commonest();
        if (row.Dark)
            EXPECT_LT(Brightness(window), 96) << window;
        else
            EXPECT_GT(Brightness(window), 192) << window;
        const auto hint = session.HintAt(LeftColour);
        ASSERT_TRUE(hint);
        EXPECT_GT(session.Shown(*hint).Contrast(), 128) << "the hint's text is legible";
    }
}

// Qt's own dialogs speak the session's language, through Qt's translations,
// as on X11.
TEST(WaylandDesktop, QtsColourDialogSpeaksTheSessionsLanguage)
{
    AccessibilityBus bus;
    WaylandSession session;
    std::vector<std::string> environment = bus.Environment();
    environment.insert(environment.end(), {"LANG=it_IT.UTF-8", "LC_ALL="});
    session.StartTessivo({.Environment = environment});
    session.Screen().Click(session.ScreenX(LeftColour.X), session.ScreenY(LeftColour.Y));
    ASSERT_TRUE(session.WaitForAnotherWindow(3s)) << "the colour dialog opens";
    // Qt offers no picking of a colour from the screen on Wayland, which
    // shows a client no other's pixels: the dialog has three buttons.
    const auto tree =
        bus.WaitForTree(10s, [](const auto& Tree) { return PushButtonsIn(Tree, "Seleziona colore").size() >= 3; });
    const std::vector<std::string> buttons = PushButtonsIn(tree, "Seleziona colore");
    for (const std::string button : {"Aggiungi ai colori personalizzati", "OK", "Annulla"})
        EXPECT_NE(std::find(buttons.begin(), buttons.end(), button), buttons.end()) << button;
}

// Dead keys compose their letter in the duration prompt, as on X11, through
// the keyboard layout the compositor gives its clients; a screen reader
// reads the prompt's edit.
TEST(WaylandDesktop, DeadKeysComposeTheirLetterInTheDurationPrompt)
{
    AccessibilityBus bus;
    // The international US layout: the apostrophe and the grave accent keys
    // are dead keys.
    WaylandSession session({.KeyboardLayout = "us", .KeyboardVariant = "intl"});
    session.StartTessivo({.Environment = bus.Environment()});
    XSession& screen = session.Screen();
    const auto edited = [&](const std::string& Expected) {
        const auto holds = [&](const std::vector<AccessibleNode>& Tree) {
            return std::any_of(Tree.begin(), Tree.end(),
                [&](const AccessibleNode& Node) { return Node.Window == "Durata" && Node.Text == Expected; });
        };
        return holds(bus.WaitForTree(5s, holds));
    };
    screen.Click(session.ScreenX(LeftDuration.X), session.ScreenY(LeftDuration.Y));
    ASSERT_TRUE(session.WaitForAnotherWindow(3s)) << "the prompt opens";
    // A plain letter shown in the edit tells that the prompt takes the keys.
    screen.PressChord("Control_L", "a");
    screen.Type("x");
    ASSERT_TRUE(edited("x"));
    screen.PressKey("dead_acute");
    screen.PressKey("e");
    EXPECT_TRUE(edited("xé"));
    screen.PressKey("dead_grave");
    screen.PressKey("a");
    EXPECT_TRUE(edited("xéà"));
}

TEST(WaylandChoice, PlatformXcbRunsTessivoThroughTheXServerInAWaylandSession)
{
    WaylandSession session;
    XSession& screen = session.Screen();
    std::vector<std::string> environment = session.Environment();
    environment.push_back("QT_QPA_PLATFORM");
    screen.StartTessivo({.Environment = environment, .Arguments = {"-platform", "xcb", "--trace-hints"}});
    EXPECT_GT(screen.ServerConnectionsOf(screen.TessivoPid()), 0);
    EXPECT_NE(screen.TessivoLog().find(" window system X11\n"), std::string::npos) << screen.TessivoLog();
}

} // namespace
