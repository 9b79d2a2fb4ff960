// The hint windows painted at device pixel ratios 1, 1.5 and 2: the raised
// frame is a whole number of device pixels wide and reaches the window's
// edges, and the graphic hint's strip outline is a logical pixel wide.
#include "UnitGraphicHintWindow.h"

#include "support/HintFixture.h"

#include "classlib/Application.h"
#include "classlib/HintWindow.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A colour no hint paints, to show any pixel the paint leaves out.
const QColor Unpainted(255, 0, 255);
const QColor Blue(0, 0, 255);
const QColor Gray(128, 128, 128);
const QColor Silver(192, 192, 192);
const QColor White(255, 255, 255);

// Paints the window as the window system would at the ratio: into an image
// of the window's size in device pixels, which the window system rounds.
QImage PaintAtRatio(THintWindow& Window, qreal Ratio)
{
    const QSize logical = WidgetOf(Window).size();
    QImage image(qRound(logical.width() * Ratio), qRound(logical.height() * Ratio), QImage::Format_RGB32);
    image.setDevicePixelRatio(Ratio);
    image.fill(Unpainted);
    TPainter painter(&image);
    Window.PaintWindow(painter);
    return image;
}

class HintFrame : public ::testing::TestWithParam<qreal> {
protected:
    void SetUp() override { ResetApplicationHintSettings(); }
    void TearDown() override { ResetApplicationHintSettings(); }

    int Thickness() const { return GetParam() < 1.5 ? 1 : 2; }
};

TEST_P(HintFrame, StandardFrameIsLightTopLeftDarkBottomRightUpToTheEdges)
{
    THintWindow window(nullptr);
    window.ActivateHint(Bounds(10, 10, 61, 21), "Prova");
    window.SetColor(clBlue);
    const QImage image = PaintAtRatio(window, GetParam());
    const QColor light = QApplication::palette().color(QPalette::Light);
    const QColor dark = QApplication::palette().color(QPalette::Dark);
    const int t = Thickness();
    const int width = image.width();
    const int height = image.height();
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y) {
            const bool bottomOrRight = x >= width - t || y >= height - t;
            const bool topOrLeft = !bottomOrRight && (x < t || y < t);
            const QRgb expected = bottomOrRight ? dark.rgb() : topOrLeft ? light.rgb() : image.pixel(x, y);
            ASSERT_EQ(image.pixel(x, y), expected) << x << "," << y;
            ASSERT_NE(image.pixel(x, y), Unpainted.rgb()) << x << "," << y;
        }
    for (const QPoint inside : {QPoint(t, t), QPoint(width - t - 1, height - t - 1), QPoint(t, height - t - 1)})
        EXPECT_EQ(image.pixel(inside), Blue.rgb()) << "the background right inside the frame at " << inside.x() << "," << inside.y();
}

INSTANTIATE_TEST_SUITE_P(Ratios, HintFrame, ::testing::Values(1.0, 1.5, 2.0));

class GraphicStrip : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { ResetApplicationHintSettings(); }
    void TearDown() override { ResetApplicationHintSettings(); }
};

TEST_P(GraphicStrip, OutlineIsALogicalPixelWideAndTouchesTheFrame)
{
    const int ratio = GetParam();
    TGraphicHintWindow window(nullptr);
    window.ActivateHint(Bounds(10, 10, 100, 16), "Prova");
    window.SetColor(clWhite);
    const QImage image = PaintAtRatio(window, ratio);
    const QColor dark = QApplication::palette().color(QPalette::Dark);
    const QColor light = QApplication::palette().color(QPalette::Light);
    // The strip starts right inside the frame, at logical 1, 1, and is 18 wide.
    const int row = 2 * ratio; // Above the picture, which is centred.
    std::vector<QRgb> expected;
    for (int x = 0; x < ratio; ++x)
        expected.push_back(light.rgb());
    for (int x = 0; x < ratio; ++x)
        expected.push_back(Gray.rgb());
    for (int x = 0; x < 16 * ratio; ++x)
        expected.push_back(Silver.rgb());
    for (int x = 0; x < ratio; ++x)
        expected.push_back(Gray.rgb());
    expected.push_back(White.rgb());
    for (int x = 0; x < int(expected.size()); ++x)
        EXPECT_EQ(image.pixel(x, row), expected[std::size_t(x)]) << "column " << x;
    for (int y = 0; y < ratio; ++y) {
        EXPECT_EQ(image.pixel(4 * ratio, y), light.rgb()) << "frame row " << y;
        EXPECT_EQ(image.pixel(4 * ratio, ratio + y), Gray.rgb()) << "top outline row " << ratio + y;
        EXPECT_EQ(image.pixel(4 * ratio, image.height() - 1 - y), dark.rgb()) << "frame row from the bottom " << y;
    }
    EXPECT_EQ(image.pixel(4 * ratio, 2 * ratio), Silver.rgb()) << "silver right below the top outline";
    EXPECT_EQ(image.pixel(4 * ratio, image.height() - ratio - 1), Silver.rgb()) << "the bottom outline falls under the frame";
}

INSTANTIATE_TEST_SUITE_P(Ratios, GraphicStrip, ::testing::Values(1, 2));

} // namespace
