// The real Tessivo on an X server of its own: what a person pointing,
// clicking and typing sees.
#include "MainWindowPoints.h"
#include "XSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;


// The colours Qt gives a tooltip and a silver strip, as the server shows them.
constexpr Rgb TooltipYellow{255, 255, 220};
constexpr Rgb White{255, 255, 255};
constexpr Rgb Silver{192, 192, 192};
constexpr Rgb Gray{128, 128, 128};
constexpr Rgb Blue{0, 0, 255};
constexpr Rgb Green{0, 128, 0};

// GoogleTest builds a fresh fixture for each test, so each one starts its own session and its own
// Tessivo. A box checked, a colour chosen or a duration entered in one test never carries over to
// the next.
class Tessivo : public ::testing::Test {
protected:
    void SetUp() override { session_.StartTessivo(); }

    // Confirms a colour, typed as six hexadecimal digits, in the colour dialog.
    void ChooseColour(Point P, const std::string& Hex)
    {
        session_.Click(session_.ScreenX(P), session_.ScreenY(P));
        ASSERT_TRUE(session_.WaitForDialog(3s)) << "the colour dialog opens";
        // Alt+H is the mnemonic of the HTML field in Qt's colour dialog. Ctrl+A then selects the
        // colour already there, so the typed one replaces it instead of joining it.
        session_.PressChord("Alt_L", "h");
        session_.PressChord("Control_L", "a");
        session_.Type("#" + Hex);
        session_.PressKey("Return");
        // A fatal assertion returns from this helper only; the calling test carries on with its
        // next statement.
        ASSERT_TRUE(session_.WaitForNoDialog(3s));
    }
    // How long the next hint at P stays on screen.
    std::chrono::milliseconds HintLifetime(Point P)
    {
        const auto hint = session_.HintAt(P);
        // ASSERT_TRUE needs a function that returns void, so this helper can only record the
        // failure and go on.
        EXPECT_TRUE(hint);
        // Timing starts once HintAt has returned with the hint already showing, so the result can
        // fall short of the true lifetime. The callers' bounds leave room for that: a 2.5 s hint
        // need only exceed 2000 ms.
        const auto shown = Clock::now();
        EXPECT_TRUE(session_.WaitForNoHint(6s));
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - shown);
    }
    // The text covers less of a hint than its background does, so the commonest colour is the
    // background.
    Rgb Background(const ShownWindow& Hint) { return session_.Grab(Hint.Rect).Commonest(); }
    void SaveScreenshot(const ShownWindow& Hint, const std::string& Name)
    {
        // Setting the variable is enough, even to an empty value.
        if (!std::getenv("TESSIVO_SAVE_SCREENSHOTS"))
            return;
        const ScreenRect main = session_.MainWindow();
        // The picture starts 8 pixels left of and above the main window, and the added 16 makes up
        // for those 8 and leaves 8 more at the far side. Only the right and bottom edges stretch
        // to take in the hint, which opens at the pointer's column and below it.
        const ScreenRect both{main.X - 8, main.Y - 8, std::max(main.Right(), Hint.Rect.Right()) - main.X + 16,
            std::max(main.Bottom(), Hint.Rect.Bottom()) - main.Y + 16};
        session_.SaveScreenshot(both, std::string(TESSIVO_SCREENSHOTS) + "/" + Name);
    }

    XSession session_;
};

TEST_F(Tessivo, StandardHintShowsBelowThePointerInTheTooltipColour)
{
    const ScreenRect main = session_.MainWindow();
    EXPECT_EQ(main, (ScreenRect{188, 161, 489, 161}));
    // Taken before the move, so a slow move can only lengthen the measured wait and cannot fail
    // the 450 ms lower bound.
    const auto pointed = Clock::now();
    session_.MovePointer(session_.ScreenX(LeftColour), session_.ScreenY(LeftColour));
    const auto hint = session_.WaitForHint(1s);
    ASSERT_TRUE(hint) << "a hint within a second";
    EXPECT_GE(Clock::now() - pointed, 450ms) << "not before the pause";
    EXPECT_EQ(hint->Rect.X, session_.ScreenX(LeftColour));
    EXPECT_EQ(hint->Rect.Y, session_.ScreenY(LeftColour) + 20);
    EXPECT_EQ(Background(*hint), TooltipYellow);
    EXPECT_TRUE(session_.IsTopmost(hint->Id));
    EXPECT_NE(session_.FocusWindow(), hint->Id);
}

TEST_F(Tessivo, WideningKeepsTheGroupBoxesAtTheirWidths)
{
    session_.ResizeMainWindow(800, 300);
    // The point is at x 479, inside the 489 of the designed width, and at y 250, which lies below
    // the designed height of 161. A hint there shows that the group box grew downwards.
    const auto inRightGroup = session_.HintAt({169 + 310, 250});
    ASSERT_TRUE(inRightGroup) << "the right group box reaches 489 and the new bottom";
    const auto rightOfGroups = session_.HintAt({489 + 20, 250});
    EXPECT_FALSE(rightOfGroups) << "right of both group boxes is the bare window, which has no hints";
    const ScreenRect main = session_.MainWindow();
    // The sample begins 11 pixels right of the group boxes' edge at 489 and ends at 750 by 260,
    // still inside the 800 by 300 window.
    const Pixels bare = session_.Grab({main.X + 500, main.Y + 10, 250, 250});
    EXPECT_EQ(bare.Commonest(), bare.At(0, 0));
    // Every pixel must equal the first one. The commonest colour alone would overlook a few stray
    // pixels.
    EXPECT_EQ(bare.Data.size(), std::size_t(std::count(bare.Data.begin(), bare.Data.end(), bare.At(0, 0))))
        << "the window's colour only";
}

TEST_F(Tessivo, GraphicHintIsLargerAndPaintedOnWhiteUntilAnnulla)
{
    const auto standard = session_.HintAt(LeftColour);
    ASSERT_TRUE(standard);
    session_.ClickOn(LeftGraphic);
    const auto graphic = session_.HintAt(LeftColour);
    ASSERT_TRUE(graphic);
    // The graphic window measures the text in its own bold Arial, then adds
    // 20 by 14: the same height as the standard hint plus 14, and a margin
    // of the measure's 6 pixels less the frame right of the text.
    EXPECT_EQ(graphic->Rect.Height, standard->Rect.Height + 14);
    EXPECT_EQ(graphic->Rect.X, standard->Rect.X);
    EXPECT_EQ(graphic->Rect.Y, standard->Rect.Y);
    EXPECT_TRUE(session_.IsTopmost(graphic->Id));
    EXPECT_NE(session_.FocusWindow(), graphic->Id);

    const Pixels pixels = session_.Grab(graphic->Rect);
    // In the coordinates below, the leading 1 steps over the hint's frame and the second number
    // counts within it. The strip's outline is thus at 0 and 17, with silver from 1 on.
    const int middle = pixels.Height / 2;
    EXPECT_EQ(pixels.At(1, middle), Gray) << "the strip's outline";
    EXPECT_EQ(pixels.At(1 + 17, 1 + 2), Gray);
    EXPECT_EQ(pixels.At(1 + 1, 1 + 2), Silver) << "the strip";
    EXPECT_EQ(pixels.Commonest(), White);
    // The search starts at column 19, just past the strip, so that the strip's grey outline is not
    // taken for text.
    const int textStart = pixels.FirstDarkColumn(1 + 18);
    EXPECT_GE(textStart, 1 + 20) << "the text starts right of the strip";
    EXPECT_LE(textStart, 1 + 23);
    const int textEnd = pixels.LastDarkColumn(1 + 18);
    // For a hint 120 pixels wide, the last dark column must lie from 112 to 118.
    EXPECT_GE(textEnd, pixels.Width - 1 - 1 - 6);
    EXPECT_LE(textEnd, pixels.Width - 1 - 1);
    SaveScreenshot(*graphic, "graphic-hint.png");

    session_.ClickOn(LeftReset);
    const auto afterReset = session_.HintAt(LeftColour);
    ASSERT_TRUE(afterReset);
    EXPECT_EQ(afterReset->Rect, standard->Rect) << "standard hints again, though the box stays checked";
    EXPECT_EQ(Background(*afterReset), TooltipYellow);
}

TEST_F(Tessivo, DurationEnteredChangesHowLongTheNextHintStays)
{
    EXPECT_GT(HintLifetime(LeftColour), 2000ms) << "2.5 s at start";
    ASSERT_TRUE(session_.EnterDuration(LeftDuration, "0.5"));
    const auto lifetime = HintLifetime(LeftColour);
    EXPECT_GT(lifetime, 300ms);
    // The ranges do not overlap: a hint still on the 2.5 s setting lasts over 2000 ms and fails
    // here.
    EXPECT_LT(lifetime, 1800ms);

    session_.Click(session_.ScreenX(LeftDuration), session_.ScreenY(LeftDuration));
    const auto prompt = session_.WaitForDialog(3s);
    ASSERT_TRUE(prompt);
    session_.Type("abc");
    session_.PressKey("Return");
    // The prompt's id is passed so that the prompt itself is not taken for the message box.
    const auto message = session_.WaitForDialogAfter(prompt->Id, 3s);
    ASSERT_TRUE(message) << "the message box for an invalid entry";
    EXPECT_EQ(session_.Title(message->Id), "Tessivo") << "captioned with the program's name";
    session_.PressKey("Return");
    ASSERT_TRUE(session_.WaitForNoDialog(3s));
    const auto unchanged = HintLifetime(LeftColour);
    // The 0.5 s entered earlier must still hold; a fall back to 2.5 s would exceed this bound.
    EXPECT_LT(unchanged, 1800ms) << "the invalid entry changed nothing";
}

TEST_F(Tessivo, ClosingTheMainWindowEndsTheProgramWithExitCodeZero)
{
    session_.CloseMainWindow();
    EXPECT_EQ(session_.WaitForTessivoExit(5s), std::optional(0)) << session_.TessivoLog();
}

// Qt's connection is the only one: the program pays for no other to find
// out whether the display is there.
TEST_F(Tessivo, StartsWithOneConnectionToTheXServer)
{
    // The count comes after a hint has shown, so a connection opened for the first hint would be
    // counted too.
    EXPECT_TRUE(session_.HintAt(LeftColour));
    EXPECT_EQ(session_.ServerConnectionsOf(session_.TessivoPid()), 1);
}

// The icon is set once the window has been painted: the window manager
// finds it on the main window a moment after the window shows.
TEST_F(Tessivo, TheMainWindowCarriesTheProgramsIcon)
{
    EXPECT_EQ(session_.WaitForIconSize(session_.MainWindowId(), 2s), std::pair(32, 32));
}

TEST_F(Tessivo, ColourConfirmedInTheDialogColoursTheNextHint)
{
    ChooseColour(LeftColour, "0000ff");
    // The hint is asked for at another control than the one clicked, so the colour has to apply
    // beyond that button.
    const auto hint = session_.HintAt(LeftDuration);
    ASSERT_TRUE(hint);
    EXPECT_EQ(Background(*hint), Blue);
}

TEST_F(Tessivo, EventHintsTakeTheEventSettingsAndTheTagColours)
{
    const auto taggedBlue = session_.HintAt(BluePanel);
    ASSERT_TRUE(taggedBlue);
    EXPECT_EQ(Background(*taggedBlue), TooltipYellow) << "unchecked: the application colour, tag and all";
    const auto taggedGreen = session_.HintAt(GreenPanel);
    ASSERT_TRUE(taggedGreen);
    EXPECT_EQ(Background(*taggedGreen), TooltipYellow);

    session_.ClickOn(LeftGraphic); // Left settings changed meanwhile must not leak into event hints.
    ASSERT_TRUE(session_.EnterDuration(RightDuration, "0.5"));
    session_.ClickOn(UseEvents);
    const auto blue = session_.HintAt(BluePanel);
    ASSERT_TRUE(blue);
    EXPECT_EQ(Background(*blue), Blue);
    // Both hints come from the same panel, so only the text that was removed can make this one
    // narrower.
    EXPECT_LT(blue->Rect.Width, taggedBlue->Rect.Width) << "the tag is gone from the text";
    SaveScreenshot(*blue, "blue-event-hint.png");
    const auto green = session_.HintAt(GreenPanel);
    ASSERT_TRUE(green);
    EXPECT_EQ(Background(*green), Green);
    EXPECT_LT(green->Rect.Width, taggedGreen->Rect.Width);

    const auto other = session_.HintAt(LeftDuration);
    ASSERT_TRUE(other);
    // The left graphic box is checked by now, so a leak of the left settings would show white
    // here.
    EXPECT_EQ(Background(*other), TooltipYellow) << "the event colour, a standard window";
    const auto lifetime = HintLifetime(LeftDuration);
    EXPECT_LT(lifetime, 1800ms) << "the event hide time-out";

    session_.ClickOn(UseEvents);
    const auto graphicAgain = session_.HintAt(LeftDuration);
    ASSERT_TRUE(graphicAgain);
    // Compared with the hint at the same point, so the text is the same and the 14 pixels come
    // from the graphic window alone.
    EXPECT_EQ(graphicAgain->Rect.Height, other->Rect.Height + 14) << "the left settings apply again";
}

TEST_F(Tessivo, WithTheEventGraphicBoxEveryHintIsGraphicOnWhite)
{
    session_.ClickOn(UseEvents);
    session_.ClickOn(RightGraphic);
    // Two panels with colour tags and one control without: the graphic window has to win over the
    // tag colours as well as the plain one.
    for (const Point place : {BluePanel, GreenPanel, LeftColour}) {
        const auto hint = session_.HintAt(place);
        ASSERT_TRUE(hint);
        const Pixels pixels = session_.Grab(hint->Rect);
        EXPECT_EQ(pixels.Commonest(), White);
        // Column 1 is the strip's outline, which tells a graphic hint from a standard one that
        // merely has a white background.
        EXPECT_EQ(pixels.At(1, 1 + 2), Gray);
        EXPECT_FALSE(pixels.Contains(Blue));
    }
}

} // namespace
