// The standard hint window: a bordered top-level tool window that stays on
// top, never takes the focus and lets the mouse pass through, showing its
// caption word-wrapped on its colour.
#pragma once

#include "classlib/Canvas.h"
#include "classlib/Controls.h"
#include "classlib/Graphics.h"
#include "classlib/HintInfo.h"

#include <exception>
#include <functional>
#include <string>
#include <string_view>

class TPainter;

class THintWindow : public TWinControl {
public:
    static constexpr std::string_view StaticClassName = "THintWindow";

    explicit THintWindow(TComponent* AOwner);
    ~THintWindow() override;

    std::string_view ClassName() const override { return StaticClassName; }

    TCanvas& Canvas() { return canvas_; }

    // The rectangle the text needs: its extent in the canvas font,
    // word-wrapped within MaxWidth, widened by 6 and heightened by 2 for the
    // border and margins; the top-left corner is at 0, 0.
    virtual TRect CalcHintRect(int MaxWidth, const std::string& AHint, void* AData);
    // Shows the text in the rectangle, given in screen coordinates (on
    // Wayland, in the main window's frame).
    virtual void ActivateHint(TRect Rect, const std::string& AHint);
    // Hides the window; it stays ready for the next hint.
    void ReleaseHandle();
    // Makes the native window and loads the font now, once, so that showing
    // the window later only maps it.
    void CreateHandle();

    bool Visible() const;
    void Invalidate();

    // The client area lies inside a frame one logical pixel wide; on a
    // scaled screen the frame is that many device pixels, rounded.
    static constexpr int BorderWidth = 1;
    int ClientWidth() const override;
    int ClientHeight() const override;

    // Paints the frame and the background, then the client area through
    // Paint, with the painter the window system lends for one paint. An
    // error in Paint goes on to the caller once the canvas has given the
    // painter back and OnPaintFailed has been told.
    void PaintWindow(TPainter& Painter);
    // Told of an error that ended a paint, before the error is reported;
    // the hint manager tells it in the trace of hints.
    std::function<void(const std::exception& Error)> OnPaintFailed;

protected:
    // Draws the client area, whose top-left corner is 0, 0 on the canvas.
    virtual void Paint();

    // The bounds are only recorded: the native window moves when the hint is shown.
    void BoundsChanged() override {}
    // Assistive technologies read the shown text as the window's name.
    void CaptionChanged() override;
    void ColorChanged() override;

private:
    friend class THintWidget;

    TCanvas canvas_;
};

// The class the hint manager creates its hint window from unless the
// show-hint event picks another.
extern const THintWindowClass* HintWindowClass;
