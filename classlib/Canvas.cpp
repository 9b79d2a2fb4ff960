/*
 * Paints and measures text through Qt, converting the canvas's font and colours afresh at each
 * call, so a change to them shows from the next call. Drawing uses the painter lent between
 * BeginPaint and EndPaint; outside them PainterForDrawing raises Exception. Measuring needs no
 * painter.
 */
#include "classlib/Canvas.h"

#include "classlib/Bitmap.h"
#include "classlib/SysUtils.h"
#include "classlib/private/QtBridge.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRegion>

TPainter& TCanvas::PainterForDrawing() const
{
    if (!painter_)
        throw Exception("Canvas does not allow drawing");
    return *painter_;
}

void TCanvas::Rectangle(int X1, int Y1, int X2, int Y2)
{
    QPainter& painter = PainterForDrawing();
    // Rectangle(0, 0, 10, 6) leaves 8 by 4 pixels inside; a side of two or less leaves none, and
    // the outline covers everything.
    const QRect inside(X1 + 1, Y1 + 1, X2 - X1 - 2, Y2 - Y1 - 2);
    if (Brush.Style == bsSolid)
        painter.fillRect(inside, ToQColor(Brush.Color));
    // The outline is filled as the rectangle's outer pixels rather than
    // stroked, so that on a scaled screen it is one logical pixel wide and
    // leaves no gap at the right and bottom edges, which stay exclusive.
    QRegion outline(QRect(X1, Y1, X2 - X1, Y2 - Y1));
    outline -= inside;
    for (const QRect& band : outline)
        painter.fillRect(band, ToQColor(Pen.Color));
}

void TCanvas::Draw(int X, int Y, const TBitmap& Bitmap)
{
    // An empty bitmap draws nothing, and raises nothing even outside a paint.
    if (!Bitmap.Empty())
        PainterForDrawing().drawImage(X, Y, Bitmap.Image());
}

void TCanvas::TextOut(int X, int Y, const std::string& Text)
{
    QPainter& painter = PainterForDrawing();
    const QFont font = ToQFont(Font);
    const QFontMetrics metrics(font);
    const QString text = ToQString(Text);
    if (Brush.Style == bsSolid)
        painter.fillRect(QRect(X, Y, metrics.horizontalAdvance(text), metrics.height()), ToQColor(Brush.Color));
    painter.setFont(font);
    painter.setPen(ToQColor(Font.Color));
    // Qt takes the baseline here: with Y 20 and an ascent of 12 it is 32.
    painter.drawText(X, Y + metrics.ascent(), text);
}

int TCanvas::TextHeight(const std::string& Text) const
{
    return QFontMetrics(ToQFont(Font)).size(Qt::TextSingleLine, ToQString(Text)).height();
}

TRect TCanvas::WrappedTextRect(int MaxWidth, const std::string& Text) const
{
    const QFontMetrics metrics(ToQFont(Font));
    // The zero height sets no limit: the result grows with the wrapped lines.
    const QRect extent = metrics.boundingRect(QRect(0, 0, MaxWidth, 0), Qt::AlignLeft | Qt::TextWordWrap, ToQString(Text));
    return {0, 0, extent.width(), extent.height()};
}

void TCanvas::TextRect(const TRect& Rect, const std::string& Text)
{
    QPainter& painter = PainterForDrawing();
    painter.setFont(ToQFont(Font));
    painter.setPen(ToQColor(Font.Color));
    painter.drawText(ToQRect(Rect), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, ToQString(Text));
}

void TCanvas::BeginPaint(TPainter& Painter)
{
    // Only the address is kept, so Painter must live until EndPaint.
    painter_ = &Painter;
}

void TCanvas::EndPaint()
{
    painter_ = nullptr;
}
