#include "UnitGraphicHintWindow.h"

#include "classlib/Application.h"
#include "classlib/Bitmap.h"
#include "classlib/WinApi.h"

namespace {

// The strip down the left edge, and where the text starts to the right of it.
constexpr int StripWidth = 18;
constexpr int PictureLeft = 2;
constexpr int TextLeft = 20;
// The window is larger than the text's measure by the strip and a margin.
constexpr int ExtraWidth = 20;
constexpr int ExtraHeight = 14;

TRect VirtualDesktop()
{
    return Bounds(GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
        GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN));
}

} // namespace

TGraphicHintWindow::TGraphicHintWindow(TComponent* AOwner) : THintWindow(AOwner), picture_("hint.bmp")
{
    Canvas().Font.Name = "Arial";
    Canvas().Font.Style.insert(fsBold);
    Canvas().Font.Color = clBlack;
}

void TGraphicHintWindow::ActivateHint(TRect Rect, const std::string& AHint)
{
    SetCaption(AHint);
    Rect.Bottom += ExtraHeight;
    Rect.Right += ExtraWidth;
    SetBoundsRect(Rect);
    // The desktop's far edges are its left + width and top + height, so that
    // a desktop that does not start at 0, 0 (a monitor left of or above the
    // primary one) keeps hints on it too.
    const TRect placed = KeepInside(Rect, VirtualDesktop());
    SetWindowPos(Handle(), HWND_TOPMOST, placed.Left, placed.Top, Width(), Height(), SWP_SHOWWINDOW | SWP_NOACTIVATE);
    Invalidate();
}

void TGraphicHintWindow::Paint()
{
    const int height = ClientHeight();
    {
        // The picture is read from beside the executable at every paint that
        // finds the file changed, so that a file replaced on disk shows at once.
        const TBitmap& bitmap = picture_.Load(Application->ExeFolder());
        Canvas().Brush.Style = bsSolid;
        Canvas().Brush.Color = clSilver;
        Canvas().Pen.Color = clGray;
        Canvas().Rectangle(0, 0, StripWidth, height + 1);
        Canvas().Draw(PictureLeft, height / 2 - bitmap.Height() / 2, bitmap);
    }
    // Whatever colour the hint manager gave, the hint ends up on white: the
    // change repaints the window with a white background.
    SetColor(clWhite);
    Canvas().Brush.Style = bsClear;
    Canvas().TextOut(TextLeft, height / 2 - Canvas().TextHeight(Caption()) / 2, Caption());
}
