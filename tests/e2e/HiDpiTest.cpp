// The real Tessivo on scaled screens: the hint's frame at the scaled width,
// the hint 20 logical pixels below the pointer, and hints for the control
// under the pointer on monitors of different scales.
#include "XSession.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// A point in the main window's client area, in logical pixels.
struct LogicalPoint {
    int X, Y;
};
constexpr LogicalPoint LeftColour{80, 36};

struct Scaling {
    const char* What;
    std::vector<std::string> Environment;
    std::string Resources;
    double Scale;
};

void PrintTo(const Scaling& S, std::ostream* Out)
{
    *Out << S.What;
}

class HiDpiHint : public ::testing::TestWithParam<Scaling> {};

TEST_P(HiDpiHint, FrameIsTheScaledWidthWithNothingOutsideAndTheHintIs20LogicalPixelsBelow)
{
    const Scaling& scaling = GetParam();
    XSession session({.Screen = "1600x1000x24", .Monitors = {}, .Resources = scaling.Resources, .Display = {}});
    session.StartTessivo({.WithPicture = true, .Environment = scaling.Environment});
    const ScreenRect main = session.MainWindow();
    ASSERT_EQ(main.Width, int(std::lround(489 * scaling.Scale))) << "the window is scaled";
    const int pointerX = main.X + int(std::lround(LeftColour.X * scaling.Scale));
    const int pointerY = main.Y + int(std::lround(LeftColour.Y * scaling.Scale));
    const auto hint = session.RestAndWaitForHint(pointerX, pointerY);
    ASSERT_TRUE(hint);
    // At a fractional scale the pointer's logical position is rounded.
    const double rounding = scaling.Scale - std::floor(scaling.Scale) > 0 ? 1 : 0;
    EXPECT_NEAR(hint->Rect.Y - pointerY, 20 * scaling.Scale, rounding);
    EXPECT_NEAR(hint->Rect.X, pointerX, rounding);

    const int thickness = std::max(1, int(std::lround(scaling.Scale)));
    const Pixels pixels = session.Grab(hint->Rect);
    const Rgb background = pixels.Commonest();
    const Rgb light = pixels.At(0, 0);
    const Rgb dark = pixels.At(pixels.Width - 1, pixels.Height - 1);
    EXPECT_NE(light, background);
    EXPECT_NE(dark, background);
    EXPECT_NE(light, dark);
    for (int y = 0; y < pixels.Height; ++y)
        for (int x = 0; x < pixels.Width; ++x) {
            const bool bottomOrRight = x >= pixels.Width - thickness || y >= pixels.Height - thickness;
            const bool topOrLeft = !bottomOrRight && (x < thickness || y < thickness);
            if (bottomOrRight) {
                ASSERT_EQ(pixels.At(x, y), dark) << x << "," << y;
            } else if (topOrLeft) {
                ASSERT_EQ(pixels.At(x, y), light) << x << "," << y;
            }
        }
    const int middleX = pixels.Width / 2, middleY = pixels.Height / 2;
    EXPECT_EQ(pixels.At(thickness, middleY), background) << "the frame is no wider on the left";
    EXPECT_EQ(pixels.At(middleX, thickness), background) << "nor at the top";
    EXPECT_EQ(pixels.At(pixels.Width - thickness - 1, middleY), background) << "nor on the right";
    EXPECT_EQ(pixels.At(middleX, pixels.Height - thickness - 1), background) << "nor at the bottom";
}

INSTANTIATE_TEST_SUITE_P(Scales, HiDpiHint,
    ::testing::Values(Scaling{"unscaled", {}, "", 1.0}, Scaling{"QT_SCALE_FACTOR 1.5", {"QT_SCALE_FACTOR=1.5"}, "", 1.5},
        Scaling{"QT_SCALE_FACTOR 2", {"QT_SCALE_FACTOR=2"}, "", 2.0},
        Scaling{"Xft.dpi 192", {}, "Xft.dpi:\t192\n", 2.0}),
    [](const ::testing::TestParamInfo<Scaling>& Info) {
        std::string name;
        for (const char c : std::string(Info.param.What))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

// Two monitors side by side on one Xvfb screen: LEFT at scale 1 and RIGHT
// at scale 2, the boundary at x 1280.
constexpr int Boundary = 1280;
const Monitor Left{"LEFT", {0, 0, Boundary, 800}};
const Monitor Right{"RIGHT", {Boundary, 0, 1280, 800}};

struct PlaceToPoint {
    const char* What;
    LogicalPoint Point;
};

struct Straddle {
    const char* What;
    // Brings the main window to its place.
    std::function<void(XSession&)> Place;
    // The scale of the monitor the window is on.
    double Scale;
    std::vector<PlaceToPoint> Places;
};

TEST(HiDpiTwoMonitors, HintsShowForTheControlUnderThePointerWhereverTheWindowStands)
{
    XSession session({.Screen = "2560x800x24", .Monitors = {Left, Right}, .Resources = "", .Display = {}});
    session.StartTessivo({.WithPicture = true, .Environment = {"QT_SCREEN_SCALE_FACTORS=LEFT=1;RIGHT=2"}});
    const std::vector<Straddle> straddles{
        {"window on the left monitor, its right part beyond the boundary",
            [](XSession& S) { S.MoveMainWindow(1030, 100, 489); }, 1.0,
            {{"left colour button, on the left monitor", LeftColour},
                {"right colour button, across the boundary, pointed beyond it", {269, 52}},
                {"blue panel, on the right monitor", {169 + 220, 64}}}},
        // A window changes monitor when its middle crosses the boundary. Qt
        // 6.4 gives a window that an outside move brings onto a monitor of
        // another scale that scale but keeps its size in device pixels; the
        // resize a window manager would make gives it back its logical size.
        {"window on the right monitor, its left part before the boundary",
            [](XSession& S) {
                S.MoveMainWindow(1100, 100, 489);
                S.ResizeMainWindow(978, 322);
                S.MoveMainWindow(960, 100, 978);
            },
            2.0,
            {{"left colour button, on the left monitor", LeftColour},
                {"left group box, across the boundary, pointed beyond it", {165, 115}},
                {"blue panel, on the right monitor", {169 + 220, 64}}}},
    };
    // Each control's hint, measured first with the window at its start, whole
    // on the left monitor, tells by its size which control a hint is for.
    std::vector<std::vector<ScreenRect>> expected;
    for (const Straddle& straddle : straddles) {
        expected.emplace_back();
        for (const PlaceToPoint& place : straddle.Places) {
            const ScreenRect main = session.MainWindow();
            session.MoveAway();
            const auto hint = session.RestAndWaitForHint(main.X + place.Point.X, main.Y + place.Point.Y);
            ASSERT_TRUE(hint) << place.What << " at the window's start";
            expected.back().push_back(hint->Rect);
        }
    }
    for (std::size_t index = 0; index < straddles.size(); ++index) {
        const Straddle& straddle = straddles[index];
        SCOPED_TRACE(straddle.What);
        session.MoveAway();
        straddle.Place(session);
        const ScreenRect main = session.MainWindow();
        ASSERT_LT(main.X, Boundary);
        ASSERT_GT(main.Right(), Boundary);
        for (std::size_t at = 0; at < straddle.Places.size(); ++at) {
            const PlaceToPoint& place = straddle.Places[at];
            SCOPED_TRACE(place.What);
            const int x = main.X + int(std::lround(place.Point.X * straddle.Scale));
            const int y = main.Y + int(std::lround(place.Point.Y * straddle.Scale));
            session.MoveAway();
            const auto hint = session.RestAndWaitForHint(x, y);
            ASSERT_TRUE(hint) << "a hint at " << x << "," << y;
            const Monitor& under = x < Boundary ? Left : Right;
            const int scale = x < Boundary ? 1 : 2;
            // Text measured at another scale may come out a pixel wider or narrower.
            EXPECT_NEAR(hint->Rect.Width, expected[index][at].Width * scale, 2 * scale) << "the hint of that control";
            EXPECT_NEAR(hint->Rect.Height, expected[index][at].Height * scale, 2 * scale);
            EXPECT_NEAR(hint->Rect.Y - y, 20 * scale, 1) << "20 logical pixels below the pointer";
            EXPECT_GE(hint->Rect.X, under.Rect.X) << "on the pointer's monitor";
            EXPECT_LE(hint->Rect.Right(), under.Rect.Right());
        }
    }
}

} // namespace
