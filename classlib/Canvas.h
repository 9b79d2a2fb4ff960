// The canvas: what a control paints its client area with.
#pragma once

#include "classlib/Graphics.h"

#include <string>

class TBitmap;
// The painter a control lends its canvas for one paint (classlib/private/QtBridge.h).
class TPainter;

// Draws on a control's client area while it paints, and measures text in its
// font at any time.
class TCanvas {
public:
    TFont Font;
    TBrush Brush;
    TPen Pen;

    // Fills the rectangle with the brush and outlines it with the pen; the
    // right and bottom edges are exclusive.
    void Rectangle(int X1, int Y1, int X2, int Y2);
    // Draws the bitmap at its own size with its top-left corner at X, Y.
    void Draw(int X, int Y, const TBitmap& Bitmap);
    // Writes the text in one line with its top-left corner at X, Y, on the
    // brush colour unless the brush is clear.
    void TextOut(int X, int Y, const std::string& Text);

    int TextHeight(const std::string& Text) const;
    // The extent of the text word-wrapped within MaxWidth pixels.
    TRect WrappedTextRect(int MaxWidth, const std::string& Text) const;
    // Writes the text word-wrapped within the rectangle, in the font's colour.
    void TextRect(const TRect& Rect, const std::string& Text);

    // The control that owns the canvas lends it a painter for one paint.
    void BeginPaint(TPainter& Painter);
    void EndPaint();

private:
    TPainter& PainterForDrawing() const;

    TPainter* painter_ = nullptr;
};
