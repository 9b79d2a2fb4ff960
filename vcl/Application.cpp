#include "vcl/Application.h"

#include "vcl/Controls.h"
#include "vcl/Dialogs.h"
#include "vcl/FormReader.h"
#include "vcl/Forms.h"
#include "vcl/QtBridge.h"
#include "vcl/SysUtils.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>

TApplication* Application = nullptr;

namespace {

// Watches the input of the whole application and tells the hint manager
// what concerns hints. Every reason to dismiss a hint is in this one switch.
class TInputWatch : public QObject {
public:
    explicit TInputWatch(TApplication& Owner) : owner_(Owner) {}

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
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
        case QEvent::Leave:
            if (auto* widget = qobject_cast<QWidget*>(Watched); widget && widget->isWindow())
                owner_.HintManager().MouseLeft();
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::Wheel:
        case QEvent::KeyPress: // Esc among them.
        case QEvent::WindowDeactivate:
        case QEvent::ApplicationDeactivate:
            owner_.HintManager().Dismiss();
            break;
        default:
            break;
        }
        return false;
    }

private:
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
        owner_.HintManager().MouseMoved(control, {cursor.x(), cursor.y()});
    }

    TApplication& owner_;
};

} // namespace

TApplication::TApplication(int argc, char** argv) : TComponent(nullptr)
{
    programName_ = argc > 0 && argv[0] ? argv[0] : "Tessivo";
    argv_[0] = programName_.data();
    qt_ = std::make_unique<QApplication>(argc_, argv_);
    screen_ = std::make_unique<TScreen>();
    Application = this;
    Screen = screen_.get();
}

TApplication::~TApplication()
{
    qt_->removeEventFilter(inputWatch_.get());
    DestroyComponents();
    hintManager_.reset();
    Screen = nullptr;
    Application = nullptr;
}

void TApplication::Initialize()
{
    QApplication::setWindowIcon(QIcon(":/icons/MAINICON.png"));
    inputWatch_ = std::make_unique<TInputWatch>(*this);
    qt_->installEventFilter(inputWatch_.get());
}

int TApplication::Run()
{
    if (mainForm_)
        mainForm_->Show();
    return QApplication::exec();
}

std::string TApplication::Title() const
{
    return FromQString(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
}

std::string TApplication::ExeName() const
{
    return FromQString(QCoreApplication::applicationFilePath());
}

void TApplication::SetHintColor(TColor Color)
{
    if (Color == hintColor_)
        return;
    hintColor_ = Color;
    if (hintManager_)
        hintManager_->RecolorWindow(Color);
}

THintManager& TApplication::HintManager()
{
    if (!hintManager_)
        hintManager_ = std::make_unique<THintManager>(*this, std::make_unique<TPreciseClock>());
    return *hintManager_;
}

void TApplication::ControlDestroyed(const TControl& Control)
{
    if (hintManager_)
        hintManager_->ControlDestroyed(Control);
}

void TApplication::DoShowHint(std::string& HintStr, bool& CanShow, THintInfo& HintInfo)
{
    for (TApplicationEvents* events : events_)
        if (events->OnShowHint)
            events->OnShowHint(HintStr, CanShow, HintInfo);
}

void TApplication::AddEvents(TApplicationEvents& Events)
{
    events_.push_back(&Events);
}

void TApplication::RemoveEvents(TApplicationEvents& Events)
{
    std::erase(events_, &Events);
}

void TApplication::HandleException(const std::exception& E)
{
    if (OnException) {
        OnException(this, E);
        return;
    }
    if (showingException_)
        return;
    showingException_ = true;
    ShowException(E);
    showingException_ = false;
}

void TApplication::HandleExceptionLater(const std::exception& E)
{
    if (exceptionPending_)
        return;
    exceptionPending_ = true;
    QMetaObject::invokeMethod(
        qt_.get(),
        [this, message = std::string(E.what())] {
            exceptionPending_ = false;
            HandleException(Exception(message));
        },
        Qt::QueuedConnection);
}

void TApplication::ShowException(const std::exception& E)
{
    ShowErrorBox(Title(), MessageWithFullStop(E.what()));
}

TApplicationEvents::TApplicationEvents(TComponent* AOwner) : TComponent(AOwner)
{
    Application->AddEvents(*this);
}

TApplicationEvents::~TApplicationEvents()
{
    if (Application)
        Application->RemoveEvents(*this);
}

bool TApplicationEvents::ReadProperty(std::string_view Name, const TPropertyValue& Value, TFormReader& Reader)
{
    if (Name == "OnShowHint")
        OnShowHint = Reader.ShowHintEvent(Value);
    else
        return TComponent::ReadProperty(Name, Value, Reader);
    return true;
}
