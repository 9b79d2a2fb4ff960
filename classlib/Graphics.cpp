#include "classlib/Graphics.h"

#include "classlib/Bitmap.h"
#include "classlib/PropertyValue.h"
#include "classlib/QtBridge.h"
#include "classlib/SysUtils.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string_view>
#include <utility>

namespace {

constexpr std::array<std::pair<std::string_view, TColor>, 11> ColorNames{{
    {"clBlack", clBlack}, {"clWhite", clWhite}, {"clSilver", clSilver}, {"clGray", clGray},
    {"clBlue", clBlue}, {"clGreen", clGreen}, {"clRed", clRed}, {"clWindowText", clWindowText},
    {"clBtnFace", clBtnFace}, {"clInfoText", clInfoText}, {"clInfoBk", clInfoBk},
}};

constexpr std::array<std::pair<std::string_view, TFontStyle>, 4> FontStyleNames{{
    {"fsBold", fsBold}, {"fsItalic", fsItalic}, {"fsUnderline", fsUnderline}, {"fsStrikeOut", fsStrikeOut},
}};

bool IsColorNumber(long long Number)
{
    return Number >= 0 && Number <= std::numeric_limits<TColor>::max();
}

} // namespace

TColor ColorFromValue(const TPropertyValue& Value)
{
    if (Value.Kind() == TPropertyValue::TKind::Integer && IsColorNumber(Value.AsInt64()))
        return TColor(Value.AsInt64());
    if (Value.Kind() == TPropertyValue::TKind::Identifier) {
        const auto found = std::ranges::find(ColorNames, Value.AsIdentifier(), &std::pair<std::string_view, TColor>::first);
        if (found != ColorNames.end())
            return found->second;
    }
    throw EFormReadError("expected a colour");
}

TFontStyles FontStylesFromValue(const TPropertyValue& Value)
{
    TFontStyles styles;
    for (const std::string& name : Value.AsSet()) {
        const auto found = std::ranges::find(FontStyleNames, name, &std::pair<std::string_view, TFontStyle>::first);
        if (found == FontStyleNames.end())
            throw EFormReadError("'" + name + "' is not a font style");
        styles.insert(found->second);
    }
    return styles;
}

// Sizes and heights convert in floating point, so that no height, however
// large, overflows on the way; a size beyond what a height can hold gives
// the largest height.
int TFont::Size() const
{
    return int(std::lround(-double(Height) * 72.0 / 96.0));
}

void TFont::SetSize(int Points)
{
    const double height = -std::round(double(Points) * 96.0 / 72.0);
    Height = int(std::clamp(height, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

TRect KeepInside(TRect Rect, const TRect& Area)
{
    const int width = Rect.Width();
    const int height = Rect.Height();
    const int left = std::max(Area.Left, std::min(Rect.Left, Area.Right - width));
    const int top = std::max(Area.Top, std::min(Rect.Top, Area.Bottom - height));
    return Bounds(left, top, width, height);
}

TPainter& TCanvas::PainterForDrawing() const
{
    if (!painter_)
        throw Exception("Canvas does not allow drawing");
    return *painter_;
}

void TCanvas::Rectangle(int X1, int Y1, int X2, int Y2)
{
    QPainter& painter = PainterForDrawing();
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
    painter.drawText(X, Y + metrics.ascent(), text);
}

int TCanvas::TextHeight(const std::string& Text) const
{
    return QFontMetrics(ToQFont(Font)).size(Qt::TextSingleLine, ToQString(Text)).height();
}

TRect TCanvas::WrappedTextRect(int MaxWidth, const std::string& Text) const
{
    const QFontMetrics metrics(ToQFont(Font));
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
    painter_ = &Painter;
}

void TCanvas::EndPaint()
{
    painter_ = nullptr;
}
