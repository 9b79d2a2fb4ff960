#include "classlib/private/HintInput.h"

#include "classlib/ApplicationServices.h"
#include "classlib/Controls.h"
#include "classlib/HintManager.h"
#include "classlib/HintWindow.h"
#include "classlib/private/ControlWidget.h"
#include "classlib/private/LostWindow.h"
#include "classlib/private/QtBridge.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>

// Watches the input of the whole application and tells the hint manager
// what concerns hints. Every reason to dismiss a hint is in this one switch.
class THintInput::TInputWatch : public QObject {
public:
    explicit TInputWatch(THintManager& Hints) : hints_(Hints) { QCoreApplication::instance()->installEventFilter(this); }
    ~TInputWatch() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        CallFromEventLoop([&] { Watch(Watched, Event); });
        return false;
    }

private:
    void Watch(QObject* Watched, QEvent* Event)
    {
        switch (Event->type()) {
        case QEvent::MouseMove: {
            const auto& move = static_cast<QMouseEvent&>(*Event);
            MouseAt(qobject_cast<QWidget*>(Watched), move.position(), move.globalPosition());
            break;
        }
        // The pointer can arrive without a move of its own, as when it is
        // warped or a window appears beneath it.
        case QEvent::Enter: {
            const auto& enter = static_cast<QEnterEvent&>(*Event);
            MouseAt(qobject_cast<QWidget*>(Watched), enter.position(), enter.globalPosition());
            break;
        }
        // A modal window that opens over the pointer makes Qt send the window
        // beneath a leave before it tells that window it is blocked: while a
        // modal window shows, a leave is its doing, not the pointer's.
        case QEvent::Leave:
            if (IsWindow(*Watched) && !ModalWindowShown()) {
                hints_.MouseLeft();
                // Qt tells the window itself of every leave, and its widget
                // of most of them too: one look for the pointer serves both.
                if (qobject_cast<QWindow*>(Watched))
                    LookForThePointerLater();
            }
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseButtonPress:
            hints_.Dismiss(THideReason::Press);
            break;
        case QEvent::Wheel:
            hints_.Dismiss(THideReason::Wheel);
            break;
        case QEvent::KeyPress:
            KeyPressed(*Watched, static_cast<QKeyEvent&>(*Event));
            break;
        case QEvent::FocusIn:
            if (auto* widget = qobject_cast<QWidget*>(Watched))
                hints_.FocusMoved(ControlOfWidget(widget));
            break;
        case QEvent::WindowDeactivate:
        case QEvent::ApplicationDeactivate:
            hints_.Dismiss(THideReason::Deactivation);
            break;
        // Each window a modal window blocks hears of it, the dialogs beneath
        // a nested box included: the hint manager hears of the first block
        // and of the end of the last.
        case QEvent::WindowBlocked:
            hints_.ModalStarted();
            break;
        // The pointer may have left every window of the application while
        // the modal window showed, with no move over them to tell of it: once
        // the last modal window has gone, where the pointer is decides.
        case QEvent::WindowUnblocked:
            if (!QGuiApplication::modalWindow() && hints_.State() == THintManager::TState::Blocked) {
                hints_.ModalEnded();
                LookForThePointerLater();
            }
            break;
        default:
            break;
        }
    }

    // Qt hands a key press to the window first, then to the focused widget
    // and, while none takes it, to its parents in turn. Every key but Ctrl+F1
    // may be told again; Ctrl+F1, which shows a hint and takes it away again,
    // counts once, as the window hears of it, and not again while it is held
    // down and repeats.
    void KeyPressed(QObject& Watched, const QKeyEvent& Key)
    {
        const THintKey key = HintKeyOf(Key);
        if (key == THintKey::CtrlF1 && (Key.isAutoRepeat() || !qobject_cast<QWindow*>(&Watched)))
            return;
        hints_.KeyPressed(key, ControlOfWidget(QApplication::focusWidget()));
    }

    static THintKey HintKeyOf(const QKeyEvent& Key)
    {
        const Qt::KeyboardModifiers modifiers = Key.modifiers() & ~Qt::KeypadModifier;
        switch (Key.key()) {
        case Qt::Key_F1:
            return modifiers == Qt::ControlModifier ? THintKey::CtrlF1 : THintKey::Other;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return (modifiers & ~Qt::ShiftModifier) == Qt::NoModifier ? THintKey::Tab : THintKey::Other;
        case Qt::Key_Escape:
            return THintKey::Escape;
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_Hyper_L:
        case Qt::Key_Hyper_R:
            return THintKey::Modifier;
        default:
            return THintKey::Other;
        }
    }

    // Qt tells a window that the pointer has left it, and then the widgets
    // it was over, as far as it still knows them: after a modal window has
    // closed it may know none, so the window's own word is listened to too.
    // Only a top-level window's: a control with a native window of its own
    // hears of the pointer leaving it for a sibling.
    static bool IsWindow(QObject& Object)
    {
        if (auto* widget = qobject_cast<QWidget*>(&Object))
            return widget->isWindow();
        auto* window = qobject_cast<QWindow*>(&Object);
        return window && window->isTopLevel();
    }

    static bool ModalWindowShown()
    {
        const QWidgetList windows = QApplication::topLevelWidgets();
        return std::any_of(windows.begin(), windows.end(), [](const QWidget* window) {
            return window->isVisible() && window->isModal();
        });
    }

    // Qt may read the pointer's leaving a window and its coming back
    // together, as a busy program does when the pointer jumps out and in
    // again: it then tells the window and the controls the pointer was over
    // that they were left, but the control the pointer came back to hears
    // no enter, and a pointer that came back without moving sends no move.
    // So once Qt has dealt with a leave, or a modal window has gone, the
    // pointer is looked for where it really is: over a window of the
    // application it counts as having moved there, elsewhere as having left.
    // Only a global position tells where that is, which in a window across
    // monitors of different scales may name a point beside the pointer (see
    // MouseAt); the pointer's next move puts it right. A Wayland client is
    // told nothing of the pointer off its own windows, and the position Qt
    // would give is only the last it heard of: there nothing is looked for,
    // and a pointer that rests counts once it moves.
    void LookForThePointerLater()
    {
        if (OnWayland())
            return;
        QMetaObject::invokeMethod(this, &TInputWatch::LookForThePointer, Qt::QueuedConnection);
    }
    void LookForThePointer()
    {
        CallFromEventLoop([this] {
            if (ModalWindowShown())
                return;
            const QPoint global = QCursor::pos();
            if (QWidget* window = QApplication::topLevelAt(global))
                MouseAt(window, window->mapFromGlobal(QPointF(global)), QPointF(global));
            else
                hints_.MouseLeft();
        });
    }

    // Qt hands a mouse move to the widget under the mouse and then to its
    // parents in turn, each time at the position relative to that widget,
    // and an enter to each widget entered; looking the control up from the
    // window gives the same answer at each of them. The lookup goes through
    // the window-local position because a global position does not map back
    // into a window that stands across monitors of different scales: Qt
    // converts it with the scale of the monitor under the pointer, but maps
    // it back with the scale of the window's monitor. The global position
    // only places the hint.
    void MouseAt(QWidget* Widget, QPointF Local, QPointF Global)
    {
        if (!Widget)
            return;
        QWidget* window = Widget->window();
        TWinControl* control = ControlAtWindowPosition(*window, Widget->mapTo(window, Local.toPoint()));
        const QPoint cursor = Global.toPoint();
        hints_.MouseMoved(control, {cursor.x(), cursor.y()});
    }

    THintManager& hints_;
};

THintInput::THintInput(THintManager& Hints)
    : inputWatch_(std::make_unique<TInputWatch>(Hints)),
      // The hint manager makes a new window for the next hint. Only on X11
      // can another client take a window of the program's away.
      lostWindowWatch_(OnX11() ? std::make_unique<TLostWindowWatch>([&Hints] { return Hints.Window(); }, [&Hints] { Hints.WindowLost(); })
                               : nullptr)
{
}

THintInput::~THintInput() = default;
