#include "classlib/HintWindow.h"

#include "classlib/ApplicationServices.h"
#include "classlib/Screen.h"
#include "classlib/private/ControlWidget.h"
#include "classlib/private/QtBridge.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QPainter>
#include <QToolTip>
#include <QTransform>
#include <QWidget>
#include <QWindow>

#include <algorithm>

// The native window of a hint: a tool tip window, which X11 maps without the
// window manager (override-redirect), on top, never focused, and with an
// empty input shape so that the mouse reaches the window beneath.
class THintWidget : public TWidgetOf<QWidget> {
public:
    explicit THintWidget(THintWindow& Window)
        : TWidgetOf<QWidget>(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                                 | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus),
          window_(Window)
    {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::NoFocus);
        // Installed once, before anything asks for a hint window's interface.
        [[maybe_unused]] static const bool accessibleAsToolTip = [] {
            QAccessible::installFactory(AccessibleHint);
            return true;
        }();
    }

protected:
    // Qt announces a window that shows to assistive technologies, but leaves
    // tool tip windows out; a hint is announced all the same, as screen
    // readers read a tool tip when it starts showing.
    void showEvent(QShowEvent*) override
    {
        QAccessibleEvent event(this, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&event);
    }
    // A message box opened from inside a paint would paint again beneath
    // itself: a failed paint is reported once the paint has ended.
    void paintEvent(QPaintEvent*) override
    {
        TPainter painter(this);
        CallFromEventLoop([&] { window_.PaintWindow(painter); });
    }
    // The window system has the last word on where the window is.
    void moveEvent(QMoveEvent*) override { window_.StoreBounds(FromQRect(geometry())); }
    void resizeEvent(QResizeEvent*) override { window_.StoreBounds(FromQRect(geometry())); }

private:
    // Assistive technologies see a hint window as a tool tip, named by the
    // text it shows; Qt would see a bare window.
    static QAccessibleInterface* AccessibleHint(const QString&, QObject* Object)
    {
        auto* hint = dynamic_cast<THintWidget*>(Object);
        return hint ? new QAccessibleWidget(hint, QAccessible::ToolTip) : nullptr;
    }

    THintWindow& window_;
};

namespace {

// The frame is drawn in device pixels, so that at any scale it is a whole
// number of them wide and reaches the window's edges: in logical pixels, a
// one-pixel line stays one device pixel wide, and at a fractional scale the
// window's device size, which the window system rounds, is no multiple of
// the logical one.
QSize DeviceSize(const QSize& Logical, qreal Ratio)
{
    return {qRound(Logical.width() * Ratio), qRound(Logical.height() * Ratio)};
}

int FrameThickness(qreal Ratio)
{
    return std::max(1, qRound(Ratio));
}

// Light along the top and the left, dark along the bottom and the right,
// which are drawn last and so take the corners they share with the others.
void DrawRaisedFrame(QPainter& Painter, const QSize& Device, int Thickness)
{
    const QPalette palette = QApplication::palette();
    const QColor light = palette.color(QPalette::Light);
    const QColor dark = palette.color(QPalette::Dark);
    Painter.fillRect(QRect(0, 0, Device.width(), Thickness), light);
    Painter.fillRect(QRect(0, 0, Thickness, Device.height()), light);
    Painter.fillRect(QRect(0, Device.height() - Thickness, Device.width(), Thickness), dark);
    Painter.fillRect(QRect(Device.width() - Thickness, 0, Thickness, Device.height()), dark);
}

// Qt's Wayland platform (6.4) gives a window that takes no input the whole
// of its surface as its input region all the same: there a mask that lies
// off the window, which Qt hands the compositor as the input region, leaves
// the hint none, and the pointer reaches the window beneath. On X11 the
// empty input shape comes with the window's flags, and a mask would cut
// the window itself.
void LetThePointerThrough(QWidget& Hint)
{
    if (OnWayland())
        Hint.windowHandle()->setMask(QRegion(-1, -1, 1, 1));
}

} // namespace

const THintWindowClass* HintWindowClass = ClassRef<THintWindow>();

std::unique_ptr<THintWindow> THintWindowClass::Create(TComponent* Owner) const
{
    return factory_(Owner);
}

bool THintWindowClass::IsClassOf(const THintWindow& Window) const
{
    return typeid(Window) == type_;
}

THintWindow::THintWindow(TComponent* AOwner) : TWinControl(AOwner, std::make_unique<THintWidget>(*this))
{
    canvas_.Font = FromQFont(QToolTip::font());
    canvas_.Font.Color = clInfoText;
    SetColor(clInfoBk);
}

THintWindow::~THintWindow() = default;

TRect THintWindow::CalcHintRect(int MaxWidth, const std::string& AHint, void*)
{
    TRect rect = canvas_.WrappedTextRect(MaxWidth, AHint);
    rect.Right += 6;
    rect.Bottom += 2;
    return rect;
}

void THintWindow::ActivateHint(TRect Rect, const std::string& AHint)
{
    SetCaption(AHint);
    // Keep the hint on the monitor it starts on.
    const TRect placed = KeepInside(Rect, Screen->MonitorRectAt({Rect.Left, Rect.Top}));
    SetBoundsRect(placed);
    // The widget shows without taking the activation, as it was made to.
    QWidget& widget = WidgetOf(*this);
    widget.setGeometry(ToQRect(placed));
    widget.show();
    LetThePointerThrough(widget);
    widget.raise();
    Invalidate();
}

void THintWindow::ReleaseHandle()
{
    WidgetOf(*this).hide();
}

void THintWindow::CreateHandle()
{
    QWidget& widget = WidgetOf(*this);
    if (widget.testAttribute(Qt::WA_WState_Created))
        return;
    widget.ensurePolished();
    widget.winId();
    // Measuring once loads the canvas font, which the first hint would otherwise wait for.
    canvas_.TextHeight(Caption());
}

bool THintWindow::Visible() const
{
    return WidgetOf(*this).isVisible();
}

void THintWindow::Invalidate()
{
    WidgetOf(*this).update();
}

int THintWindow::ClientWidth() const
{
    return std::max(0, Width() - 2 * BorderWidth);
}

int THintWindow::ClientHeight() const
{
    return std::max(0, Height() - 2 * BorderWidth);
}

void THintWindow::PaintWindow(TPainter& Painter)
{
    const QRect whole = WidgetOf(*this).rect();
    Painter.fillRect(whole, ToQColor(Color()));
    const qreal ratio = Painter.device()->devicePixelRatioF();
    const QSize device = DeviceSize(whole.size(), ratio);
    const int thickness = FrameThickness(ratio);
    Painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
    DrawRaisedFrame(Painter, device, thickness);
    // The client area is clipped inside the frame in device pixels too, so
    // that at a fractional scale it cannot paint over the frame's inner edge.
    Painter.setClipRect(QRect(QPoint(thickness, thickness), device - QSize(2 * thickness, 2 * thickness)));
    Painter.resetTransform();
    Painter.translate(BorderWidth, BorderWidth);
    canvas_.BeginPaint(Painter);
    try {
        Paint();
    } catch (const std::exception& error) {
        canvas_.EndPaint();
        if (OnPaintFailed)
            OnPaintFailed(error);
        throw;
    }
    canvas_.EndPaint();
}

void THintWindow::Paint()
{
    canvas_.TextRect({2, 1, ClientWidth(), ClientHeight()}, Caption());
}

void THintWindow::CaptionChanged()
{
    WidgetOf(*this).setAccessibleName(ToQString(Caption()));
}

void THintWindow::ColorChanged()
{
    Invalidate();
}
