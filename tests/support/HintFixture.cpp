/*
 * Runs the application's hint manager on a manual clock and feeds it input as Qt events. SetUp
 * resets the shared hint settings and installs the clock, and TearDown resets the settings again
 * and returns the pointer to its old place. In between, a test sends pointer, key or wheel events,
 * moves the clock, and asks ShownHint for the result. Most helpers send synthetic events straight
 * to a widget or window; the Place helpers move the real pointer instead.
 */
#include "support/HintFixture.h"

#include "classlib/HintWindow.h"
#include "classlib/private/QtBridge.h"

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

void ResetApplicationHintSettings()
{
    Application->SetHintColor(DefaultHintColor);
    Application->SetHintHidePause(DefaultHintHidePause);
    Application->SetHintPause(DefaultHintPause);
    HintWindowClass = ClassRef<THintWindow>();
    // The handler belongs to the one shared application, so a handler left by one test would
    // otherwise still be there in the next.
    Application->OnException = nullptr;
}

TRect WrappedTextWithMargins(THintWindow& Window, int MaxWidth, const std::string& Text)
{
    const QFontMetrics metrics(ToQFont(Window.Canvas().Font));
    // The zero height does not limit the result: boundingRect returns the extent the wrapped text
    // needs. An extent of 100 by 15 then gives a rectangle of 106 by 17.
    const QRect extent = metrics.boundingRect(QRect(0, 0, MaxWidth, 0), Qt::AlignLeft | Qt::TextWordWrap,
        QString::fromStdString(Text));
    return Bounds(0, 0, extent.width() + 6, extent.height() + 2);
}

void HintFixture::SetUp()
{
    pointerBefore_ = QCursor::pos();
    ResetApplicationHintSettings();
    auto clock = std::make_unique<TManualClock>();
    // A plain pointer is kept because ownership moves to the hint manager below; it is good only
    // while the manager holds this clock. Each test gets a new clock that starts at zero.
    clock_ = clock.get();
    Application->HintManager().MouseLeft();
    Application->HintManager().SetClock(std::move(clock));
}

void HintFixture::TearDown()
{
    Application->HintManager().MouseLeft();
    ResetApplicationHintSettings();
    PlacePointerAt(pointerBefore_);
}

void HintFixture::PointAt(TWinControl& Control)
{
    PointAt(Control, {Control.Width() / 2, Control.Height() / 2});
}

void HintFixture::PointAt(TWinControl& Control, TPoint Offset)
{
    const QPoint global = WidgetOf(Control).mapToGlobal(QPoint(Offset.X, Offset.Y));
    QWidget* window = WidgetOf(Control).window();
    // The receiver may be a child lying over the control, or the control's parent when the offset
    // falls outside it. A null result means bare window, which then takes the event itself.
    QWidget* target = window->childAt(window->mapFromGlobal(global));
    if (!target)
        target = window;
    QMouseEvent move(QEvent::MouseMove, target->mapFromGlobal(global), global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
}

void HintFixture::RestOn(TWinControl& Control)
{
    PointAt(Control);
    // The pause is read at the time of the call, so a test that changes it beforehand still
    // advances by exactly enough.
    Clock().Advance(Application->HintPause());
}

THintWindow* HintFixture::ShownHint() const
{
    THintWindow* window = Application->HintManager().Window();
    return window && window->Visible() ? window : nullptr;
}

void HintFixture::PointerEntersAgain(TWinControl& Control)
{
    QWidget& widget = WidgetOf(Control);
    const QPointF local(widget.width() / 2, widget.height() / 2);
    QEnterEvent enter(local, local, widget.mapToGlobal(local));
    QApplication::sendEvent(&widget, &enter);
    PointAt(Control);
}

void HintFixture::ExpectNoHintFor(int Milliseconds)
{
    constexpr int step = 100;
    // Time moves in whole steps, so 250 ms is run as three steps, 300 ms in all. A hint that shows
    // and hides again within one step goes unnoticed.
    for (int waited = 0; waited < Milliseconds; waited += step) {
        Clock().Advance(step);
        QCoreApplication::processEvents();
        if (ShownHint()) {
            ADD_FAILURE() << "a hint showed after " << waited + step << " ms: " << ShownHint()->Caption();
            return;
        }
    }
}

void HintFixture::FocusOn(TWinControl& Control)
{
    WidgetOf(Control).activateWindow();
    // The activation has to be handled first, since Qt reports a focus widget only for the active
    // window.
    QCoreApplication::processEvents();
    WidgetOf(Control).setFocus();
    ASSERT_EQ(QApplication::focusWidget(), &WidgetOf(Control));
}

void HintFixture::PressKeyInWindow(Qt::Key Key, Qt::KeyboardModifiers Modifiers)
{
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    // The native window handle belongs to the top-level widget, hence the step through window();
    // it is null until that window has been created.
    QWindow* window = focused->window()->windowHandle();
    ASSERT_NE(window, nullptr);
    QKeyEvent press(QEvent::KeyPress, Key, Modifiers);
    QApplication::sendEvent(window, &press);
    QKeyEvent release(QEvent::KeyRelease, Key, Modifiers);
    QApplication::sendEvent(window, &release);
}

void HintFixture::PressCtrlF1()
{
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    QWindow* window = focused->window()->windowHandle();
    ASSERT_NE(window, nullptr);
    const auto send = [window](QEvent::Type Type, Qt::Key Key, Qt::KeyboardModifiers Modifiers) {
        QKeyEvent key(Type, Key, Modifiers);
        QApplication::sendEvent(window, &key);
    };
    send(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    send(QEvent::KeyPress, Qt::Key_F1, Qt::ControlModifier);
    send(QEvent::KeyRelease, Qt::Key_F1, Qt::ControlModifier);
    // Ctrl is already up at its own release, so this event carries no modifier, while both F1
    // events still do.
    send(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
}

void HintFixture::PressButtonOn(TWinControl& Control)
{
    QWidget& widget = WidgetOf(Control);
    // Only the press is sent, with no release after it, so the button counts as still held down.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), widget.mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
}

void HintFixture::TurnWheelOn(TWinControl& Control)
{
    QWidget& widget = WidgetOf(Control);
    // Qt counts the angle in eighths of a degree, so 120 is 15 degrees, one notch of a common
    // wheel; positive turns away from the user.
    QWheelEvent wheel(QPointF(5, 5), widget.mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&widget, &wheel);
}

void HintFixture::PlacePointerAt(QPoint Screen)
{
    QCursor::setPos(Screen);
    // Lets the move events that the platform queues for the new position arrive before the test
    // goes on.
    QCoreApplication::processEvents();
}

void HintFixture::PlacePointerOn(TWinControl& Control)
{
    const QWidget& widget = WidgetOf(Control);
    PlacePointerAt(widget.mapToGlobal(widget.rect().center()));
}
