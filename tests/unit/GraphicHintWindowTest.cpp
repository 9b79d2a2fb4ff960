// The graphic hint window: where activation puts it, and what its paint
// leaves on the screen, grabbed from the real window.
#include "UnitGraphicHintWindow.h"

#include "support/BitmapFiles.h"
#include "support/HintFixture.h"
#include "support/HintPicture.h"

#include "classlib/Application.h"
#include "classlib/SysUtils.h"
#include "classlib/WinApi.h"
#include "classlib/private/QtBridge.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Tests where the hint window is placed and what it paints. KeepInside and MessageWithFullStop are
// called as plain functions; the other tests share a fixture that owns one window, a picture file
// on disk and a list of the errors that reached the application. They usually activate the window,
// grab it into an image and read single pixels. The order of steps counts: the first successful
// paint changes the window's colour, and paint errors reach the list only when queued events are
// delivered.
struct PlacementCase {
    const char* What;
    TRect Rect;
    TRect Desktop;
    TRect Placed;
};

// A rectangle keeps its size and is only moved. With 200 x 30 at (1200, 790) the right edge is at
// 1400 and the bottom at 820, so it moves by 120 and 20 to (1080, 770). When it is larger than the
// desktop both edges cannot fit, and the left or top one wins.
TEST(KeepInside, MovesTheRectangleOntoTheDesktopInItsOrder)
{
    const TRect screen = Bounds(0, 0, 1280, 800);
    // Its right edge is at -1280 + 3200 = 1920 and its bottom at -200 + 1280 = 1080, which gives
    // 1720 and 1020 for the 200 x 60 rectangle below.
    const TRect twoMonitors = Bounds(-1280, -200, 3200, 1280); // A monitor left of and above the primary one.
    const std::vector<PlacementCase> cases{
        {"inside stays", Bounds(100, 100, 200, 30), screen, Bounds(100, 100, 200, 30)},
        {"bottom-right corner moves up and left", Bounds(1200, 790, 200, 30), screen, Bounds(1080, 770, 200, 30)},
        {"touching the far edges stays", Bounds(1080, 770, 200, 30), screen, Bounds(1080, 770, 200, 30)},
        {"wider than the desktop starts at its left", Bounds(300, 10, 2000, 30), screen, Bounds(0, 10, 2000, 30)},
        {"taller than the desktop starts at its top", Bounds(10, 300, 100, 1000), screen, Bounds(10, 0, 100, 1000)},
        {"left of the desktop", Bounds(-50, 10, 100, 30), screen, Bounds(0, 10, 100, 30)},
        {"above the desktop", Bounds(10, -50, 100, 30), screen, Bounds(10, 0, 100, 30)},
        {"on the left monitor stays", Bounds(-1000, 100, 200, 30), twoMonitors, Bounds(-1000, 100, 200, 30)},
        {"above the primary, on the left monitor", Bounds(-600, -150, 200, 30), twoMonitors, Bounds(-600, -150, 200, 30)},
        {"far right of a shifted desktop", Bounds(1900, 1050, 200, 60), twoMonitors, Bounds(1720, 1020, 200, 60)},
        {"left of a shifted desktop", Bounds(-1400, -300, 200, 30), twoMonitors, Bounds(-1280, -200, 200, 30)},
    };
    for (const PlacementCase& placement : cases) {
        SCOPED_TRACE(placement.What);
        EXPECT_EQ(KeepInside(placement.Rect, placement.Desktop), placement.Placed);
    }
}

// A graphic hint window of its own, with the picture beside the test
// executable put back as it was afterwards.
class GraphicHint : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetApplicationHintSettings();
        // Made without an owner, so the unique_ptr alone decides when it is destroyed.
        window_ = std::make_unique<TGraphicHintWindow>(nullptr);
        // Collects the messages instead of letting the application show them; the tests read the
        // list to see when an error was reported and how often.
        Application->OnException = [this](TObject*, const std::exception& E) { errors_.push_back(E.what()); };
    }
    void TearDown() override
    {
        window_.reset();
        ResetApplicationHintSettings();
    }

    void WritePicture(const std::string& Bytes) { picture_.Write(Bytes); }
    void RemovePicture() { picture_.Remove(); }

    // Paints the window and returns its client area as painted.
    QImage PaintClient()
    {
        // grab() runs the widget's paint code synchronously, so each call is one more paint and
        // can change the window's state. The fixed format makes the pixels comparable whatever the
        // platform's own is.
        const QImage whole = WidgetOf(*window_).grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Cuts off the one-pixel border: a window 30 high gives an image 28 high, and pixel (0, 0)
        // here is (1, 1) of the window.
        return whole.copy(1, 1, whole.width() - 2, whole.height() - 2);
    }
    void DeliverQueuedEvents() { QCoreApplication::processEvents(); }

    // Const although tests write and remove the file: those calls change what is on disk, not this
    // object. Googletest makes a new fixture for each test, so each starts with its own.
    const HintPicture picture_;
    std::unique_ptr<TGraphicHintWindow> window_;
    std::vector<std::string> errors_;
};

bool IsDark(QRgb Pixel)
{
    // Takes in black text and its darker smoothed edges, but not the outline (128), the silver
    // (192) or pure blue, whose blue channel is 255.
    return qRed(Pixel) < 96 && qGreen(Pixel) < 96 && qBlue(Pixel) < 96;
}

// The columns and rows that hold dark (text) pixels, right of the strip.
struct DarkExtent {
    // Starts inside out, so the first dark pixel sets all four. With no dark pixel Left stays huge
    // and Right stays -1.
    int Left = 1 << 20, Right = -1, Top = 1 << 20, Bottom = -1;
};

DarkExtent TextExtent(const QImage& Client)
{
    DarkExtent extent;
    // Columns 0 to 17 belong to the strip; starting at 18 keeps a dark picture from being taken
    // for text.
    for (int y = 0; y < Client.height(); ++y)
        for (int x = 18; x < Client.width(); ++x)
            if (IsDark(Client.pixel(x, y))) {
                extent.Left = std::min(extent.Left, x);
                extent.Right = std::max(extent.Right, x);
                extent.Top = std::min(extent.Top, y);
                extent.Bottom = std::max(extent.Bottom, y);
            }
    return extent;
}

TEST_F(GraphicHint, ConstructionSetsBoldBlackArialAtTheHintFontsSize)
{
    const THintWindow standard(nullptr);
    TGraphicHintWindow& graphic = *window_;
    EXPECT_EQ(graphic.Canvas().Font.Name, "Arial");
    EXPECT_TRUE(graphic.Canvas().Font.Style.contains(fsBold));
    EXPECT_EQ(graphic.Canvas().Font.Color, clBlack);
    // Compared with a plain hint window instead of a number, so the test follows whatever size the
    // hint font has.
    EXPECT_EQ(graphic.Canvas().Font.Height, const_cast<THintWindow&>(standard).Canvas().Font.Height);
}

TEST_F(GraphicHint, ActivationGrowsPlacesAndShowsWithoutActivating)
{
    const TRect desktop = TScreen::VirtualDesktop();
    struct Case {
        const char* What;
        TRect Given;
        TRect Shown;
    };
    // Activation adds 20 to the width and 14 to the height, then places the result: 150 x 18
    // becomes 170 x 32. The corner case depends on that order, because a window fitted at 150 wide
    // and enlarged afterwards would stick out by 20.
    const std::vector<Case> cases{
        {"ordinary", Bounds(100, 120, 150, 18), Bounds(100, 120, 170, 32)},
        {"bottom-right corner", Bounds(desktop.Right - 50, desktop.Bottom - 5, 150, 18),
            Bounds(desktop.Right - 170, desktop.Bottom - 32, 170, 32)},
        {"wider than the desktop", Bounds(40, 60, desktop.Width() + 100, 18), Bounds(desktop.Left, 60, desktop.Width() + 120, 32)},
    };
    // The same window serves all the cases, so from the second on a hint is activated while the
    // previous one is still showing.
    for (const Case& hint : cases) {
        SCOPED_TRACE(hint.What);
        window_->ActivateHint(hint.Given, "Suggerimento");
        EXPECT_EQ(window_->Caption(), "Suggerimento");
        EXPECT_EQ(WidgetOf(*window_).geometry(), QRect(hint.Shown.Left, hint.Shown.Top, hint.Shown.Width(), hint.Shown.Height()));
        EXPECT_EQ(window_->BoundsRect(), hint.Shown);
        EXPECT_TRUE(window_->Visible());
        // A hint that became the active window would take the keyboard away from the window the
        // user is working in.
        EXPECT_FALSE(WidgetOf(*window_).isActiveWindow());
    }
}

TEST_F(GraphicHint, PaintsStripPictureAndTextOnWhite)
{
    WritePicture(SolidBitmap(6, 4, 255, 0, 0));
    window_->SetColor(clBlue);
    window_->ActivateHint(Bounds(10, 10, 120, 16), "Prova");
    // No queued events are delivered before this. Showing the window asks for a paint of its own,
    // and this grab has to be the first to see the colour that was set.
    const QImage first = PaintClient();
    const int height = first.height();
    // The 16 given plus 14 is 30, less the border at top and bottom: 28. It is an ASSERT because
    // the coordinates below are derived from it.
    ASSERT_EQ(height, 30 - 2);
    EXPECT_EQ(first.pixelColor(40, 1), QColor(0, 0, 255)) << "the first paint erases in the colour given";
    EXPECT_EQ(window_->Color(), clWhite);

    // The background is erased before the paint code turns the colour white, so white appears only
    // from the second paint on.
    const QImage client = PaintClient();
    EXPECT_EQ(client.pixelColor(client.width() - 1, 0), QColor(255, 255, 255)) << "then the window is white";
    for (int y = 0; y < height; ++y) {
        SCOPED_TRACE(y);
        EXPECT_EQ(client.pixelColor(0, y), QColor(128, 128, 128)) << "left outline";
        EXPECT_EQ(client.pixelColor(17, y), QColor(128, 128, 128)) << "right outline";
        EXPECT_NE(client.pixelColor(18, y), QColor(128, 128, 128)) << "the strip is 18 pixels wide";
    }
    EXPECT_EQ(client.pixelColor(5, 0), QColor(128, 128, 128)) << "top outline";
    EXPECT_EQ(client.pixelColor(1, 1), QColor(192, 192, 192)) << "silver inside";
    EXPECT_EQ(client.pixelColor(1, height - 1), QColor(192, 192, 192)) << "the bottom outline falls outside";

    // Centred on whole pixels: 28 / 2 - 4 / 2 = 12, so the red picture fills rows 12 to 15 and,
    // starting at column 2, columns 2 to 7.
    const int pictureTop = height / 2 - 4 / 2;
    for (int y = 0; y < height; ++y)
        for (int x = 1; x < 17; ++x) {
            const bool inPicture = x >= 2 && x < 8 && y >= pictureTop && y < pictureTop + 4;
            if (inPicture) {
                EXPECT_EQ(client.pixelColor(x, y), QColor(255, 0, 0)) << x << "," << y;
            } else if (y > 0) {
                // Row 0 is left out because the top outline runs there; the other pixels between
                // the two outlines must be silver.
                EXPECT_EQ(client.pixelColor(x, y), QColor(192, 192, 192)) << x << "," << y;
            }
        }

    const DarkExtent text = TextExtent(client);
    // A range, because the first dark column depends on the empty space at the left of the letter
    // and on smoothing.
    EXPECT_GE(text.Left, 20);
    EXPECT_LE(text.Left, 22);
    const int textHeight = window_->Canvas().TextHeight("Prova");
    // The text is centred by its measured height: with a height of 16, for instance, it would lie
    // between rows 6 and 22.
    EXPECT_GE(text.Top, height / 2 - textHeight / 2);
    EXPECT_LE(text.Bottom, height / 2 - textHeight / 2 + textHeight);
    EXPECT_TRUE(errors_.empty());
}

TEST_F(GraphicHint, MultiLineTextIsDrawnInOneClippedLine)
{
    const std::string text = "Una frase abbastanza lunga da andare a capo nella misura del suggerimento";
    const TRect measure = window_->CalcHintRect(150, text, nullptr);
    // Without a wrapped measure the window would be one line high, and the checks below would say
    // nothing about a text of several lines.
    ASSERT_GT(measure.Height(), 2 * window_->Canvas().TextHeight(text)) << "the measure wraps it";
    window_->ActivateHint(measure.OffsetBy({30, 30}), text);
    // This paint is thrown away: it is still erased in the old colour, and the next one has the
    // white background.
    PaintClient();
    const QImage client = PaintClient();
    const int lineHeight = window_->Canvas().TextHeight(text);
    const int top = client.height() / 2 - lineHeight / 2;
    const DarkExtent extent = TextExtent(client);
    EXPECT_GE(extent.Top, top);
    EXPECT_LE(extent.Bottom, top + lineHeight);
    // The three columns allow for a gap between letters falling right at the edge.
    EXPECT_GE(extent.Right, client.width() - 3) << "the line runs on to the right edge";
}

// The measure is the standard one, in the window's own font: the window
// that activation makes from it is 20 x 14 larger, so that on a desktop
// narrower than one line of the text the window runs past its right edge,
// and its paint cuts the line there.
TEST_F(GraphicHint, TheMeasureIsTheStandardOneAndActivationAddsTheStrip)
{
    const std::string text = "Visualizza un tooltip totalmente personalizzato nella grafica";
    for (const int maxWidth : {100000, 290, 200, 150}) {
        SCOPED_TRACE(maxWidth);
        const TRect measure = window_->CalcHintRect(maxWidth, text, nullptr);
        // The expected rectangle is measured with the same window's font, so the comparison does
        // not depend on the fonts installed.
        EXPECT_EQ(measure, WrappedTextWithMargins(*window_, maxWidth, text));
        window_->ActivateHint(measure.OffsetBy({0, 30}), text);
        EXPECT_EQ(window_->Width(), measure.Width() + 20);
        EXPECT_EQ(window_->Height(), measure.Height() + 14);
    }
}

TEST_F(GraphicHint, APictureTallerThanTheWindowIsCentredAndClipped)
{
    WritePicture(SolidBitmap(4, 200, 0, 0, 255));
    window_->ActivateHint(Bounds(10, 10, 100, 16), "Alta");
    const QImage client = PaintClient();
    // The client area is 28 high, so the picture starts at 14 - 100 = -86 and covers both the
    // first and the last row. It is 4 wide and takes columns 2 to 5, which leaves column 6 silver.
    EXPECT_EQ(client.pixelColor(3, 0), QColor(0, 0, 255));
    EXPECT_EQ(client.pixelColor(3, client.height() - 1), QColor(0, 0, 255));
    EXPECT_EQ(client.pixelColor(6, client.height() / 2), QColor(192, 192, 192));
}

TEST_F(GraphicHint, AnEmptyPictureFileDrawsTheStripAlone)
{
    WritePicture("");
    window_->ActivateHint(Bounds(10, 10, 100, 16), "Vuota");
    const QImage client = PaintClient();
    // Errors from a paint are reported through the queue, so an empty list means something only
    // after this call.
    DeliverQueuedEvents();
    EXPECT_TRUE(errors_.empty());
    EXPECT_EQ(client.pixelColor(0, 5), QColor(128, 128, 128));
    EXPECT_EQ(client.pixelColor(5, client.height() / 2), QColor(192, 192, 192));
}

TEST_F(GraphicHint, AFailedPaintIsReportedOnceAfterwardsAndTheNextPaintTriesAgain)
{
    struct Broken {
        const char* What;
        // Run inside the loop, not while the table is built, so each kind of damage is done just
        // before its own round.
        std::function<void()> Break;
        std::string Message;
    };
    const std::vector<Broken> cases{
        {"missing", [this] { RemovePicture(); }, "Cannot open file " + picture_.Path()},
        {"not a bitmap", [this] { WritePicture("GIF89a, certo non una bitmap"); }, "Bitmap image is not valid"},
        {"cut short", [this] { WritePicture(SolidBitmap(8, 8, 1, 2, 3).substr(0, 100)); }, "Stream read error"},
    };
    for (const Broken& broken : cases) {
        SCOPED_TRACE(broken.What);
        broken.Break();
        // Needed in each round: the mended paint that ends a round turns the window white, and the
        // check for clInfoBk would then fail in the next.
        window_->SetColor(clInfoBk);
        window_->ActivateHint(Bounds(10, 10, 100, 16), "Rotta");
        DeliverQueuedEvents(); // The paint that showing the window asks for.
        // Drops the report of the paint just delivered and those of earlier rounds, so that the
        // count below belongs to the three paints that follow.
        errors_.clear();
        const QImage client = PaintClient();
        PaintClient();
        PaintClient();
        EXPECT_TRUE(errors_.empty()) << "nothing is reported from inside a paint";
        DeliverQueuedEvents();
        // An ASSERT, because front() on an empty vector is undefined.
        ASSERT_EQ(errors_.size(), 1u) << "one report for paints in a row";
        EXPECT_EQ(errors_.front(), broken.Message);
        EXPECT_EQ(client.pixelColor(0, 5), client.pixelColor(30, 5)) << "no strip: only the erased background";
        // A failed paint leaves the colour alone; only one that succeeds changes it to white.
        EXPECT_EQ(window_->Color(), clInfoBk);

        WritePicture(SolidBitmap(4, 4, 0, 255, 0));
        // The window is not activated again, so the new picture can show only because the paint
        // reads the file afresh.
        const QImage mended = PaintClient();
        EXPECT_EQ(mended.pixelColor(3, mended.height() / 2), QColor(0, 255, 0)) << "a replaced picture shows at the next paint";
        DeliverQueuedEvents();
        EXPECT_EQ(errors_.size(), 1u);
    }
}

TEST_F(GraphicHint, AFailedPaintTellsItsListenersAndLetsTheErrorGoOnWithTheCanvasGivenBack)
{
    RemovePicture();
    std::vector<std::string> told;
    // Captures the local list by reference and is called during PaintWindow below, while the list
    // is alive.
    window_->OnPaintFailed = [&](const std::exception& E) { told.push_back(E.what()); };
    WidgetOf(*window_).resize(100, 32);
    QImage image(WidgetOf(*window_).size(), QImage::Format_RGB32);
    {
        TPainter painter(&image);
        // Calling PaintWindow directly lets the exception reach the caller, whereas a grab goes
        // through Qt and has the error reported later.
        EXPECT_THROW(window_->PaintWindow(painter), EFOpenError);
    }
    EXPECT_EQ(told, std::vector<std::string>{"Cannot open file " + picture_.Path()});
    // The painter above ended with its block, so a canvas still holding it would draw through a
    // dead object. Throwing shows that the failed paint took it back.
    EXPECT_THROW(window_->Canvas().TextOut(0, 0, "fuori"), Exception) << "no painter is left lent to the canvas";
    DeliverQueuedEvents();
    EXPECT_TRUE(errors_.empty()) << "the caller decides what becomes of the error";
}

TEST_F(GraphicHint, DefaultHandlingShowsTheMessageWithAFullStop)
{
    // The stop is added only when the text does not already end in one; an empty message becomes
    // the stop alone.
    EXPECT_EQ(MessageWithFullStop("Bitmap image is not valid"), "Bitmap image is not valid.");
    EXPECT_EQ(MessageWithFullStop("Già finito."), "Già finito.");
    EXPECT_EQ(MessageWithFullStop(""), ".");
}

// Run with a desktop of two monitors, the left one at a negative origin.
class GraphicHintOnTwoMonitors : public GraphicHint {
protected:
    void SetUp() override
    {
        if (!std::getenv("TESSIVO_TWO_MONITORS"))
            GTEST_SKIP() << "needs the two-monitor offscreen configuration";
        GraphicHint::SetUp();
    }
};

TEST_F(GraphicHintOnTwoMonitors, HintsStayOnAVirtualDesktopThatStartsLeftOfZero)
{
    // The positions in the table below hold for this desktop only, so any other ends the test
    // here.
    ASSERT_EQ(TScreen::VirtualDesktop(), Bounds(-1280, -200, 3200, 1280));
    EXPECT_EQ(GetSystemMetrics(SM_XVIRTUALSCREEN), -1280);
    EXPECT_EQ(GetSystemMetrics(SM_YVIRTUALSCREEN), -200);
    EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), 3200);
    EXPECT_EQ(GetSystemMetrics(SM_CYVIRTUALSCREEN), 1280);
    struct Case {
        const char* What;
        TRect Given;
        TRect Shown;
    };
    // Negative coordinates are left alone while they lie on the desktop. At the bottom right 100 x
    // 16 grows to 120 x 30 and is moved to 1920 - 120 = 1800 and 1080 - 30 = 1050.
    const std::vector<Case> cases{
        {"on the left monitor", Bounds(-900, 300, 100, 16), Bounds(-900, 300, 120, 30)},
        {"above the primary on the left monitor", Bounds(-300, -150, 100, 16), Bounds(-300, -150, 120, 30)},
        {"bottom-right of the primary", Bounds(1900, 1070, 100, 16), Bounds(1800, 1050, 120, 30)},
        {"beyond the left monitor", Bounds(-1500, -400, 100, 16), Bounds(-1280, -200, 120, 30)},
    };
    for (const Case& hint : cases) {
        SCOPED_TRACE(hint.What);
        window_->ActivateHint(hint.Given, "Due schermi");
        EXPECT_EQ(window_->BoundsRect(), hint.Shown);
    }
}

} // namespace
