#include "classlib/HintManager.h"

#include "classlib/Controls.h"
#include "classlib/HintClock.h"
#include "classlib/Screen.h"

THintManager::THintManager(THintHost& Host, std::unique_ptr<THintClock> Clock)
    : host_(Host), clock_(std::move(Clock))
{
}

THintManager::~THintManager()
{
    clock_->Stop();
}

void THintManager::MouseMoved(TControl* Control, TPoint CursorPos)
{
    // While a modal window is open the pointer is only followed, so that
    // once it closes a pointer still where it was counts as no move.
    if (state_ == TState::Blocked) {
        cursor_ = CursorPos;
        // Off the control's bounds, over the modal window or not, the
        // pointer has left the control.
        if (control_ && !control_->ScreenRect().Contains(CursorPos))
            control_ = nullptr;
        return;
    }
    if (afterModal_ && CursorPos == cursor_)
        return;
    afterModal_ = false;
    cursor_ = CursorPos;
    TControl* target = host_.HintsEnabled() ? HintControlFor(Control) : nullptr;
    if (target == control_.Get() && state_ != TState::Idle)
        return;
    if (!target) {
        HideHint();
        Enter(TState::Idle, nullptr);
    } else if (state_ == TState::Showing) {
        Enter(ShowHintOf(*target) ? TState::Showing : TState::Spent, target);
    } else {
        Enter(TState::Pausing, target);
    }
}

void THintManager::MouseLeft()
{
    if (state_ == TState::Blocked)
        return;
    afterModal_ = false;
    HideHint();
    Enter(TState::Idle, nullptr);
}

void THintManager::Dismiss()
{
    if (state_ == TState::Pausing || state_ == TState::Showing) {
        HideHint();
        Enter(TState::Spent, control_.Get());
    }
}

void THintManager::ModalStarted()
{
    HideHint();
    Enter(TState::Blocked, control_.Get());
}

void THintManager::ModalEnded()
{
    if (state_ != TState::Blocked)
        return;
    afterModal_ = true;
    Enter(TState::Spent, control_.Get());
}

void THintManager::ControlFreed()
{
    HideHint();
    Enter(state_ == TState::Blocked ? TState::Blocked : TState::Idle, nullptr);
}

void THintManager::WindowLost()
{
    if (window_)
        host_.HintWindowOwner().FreeComponent(*window_);
}

void THintManager::RecolorWindow(TColor Color)
{
    if (window_)
        window_->SetColor(Color);
}

void THintManager::SetClock(std::unique_ptr<THintClock> Clock)
{
    clock_->Stop();
    clock_ = std::move(Clock);
    Enter(state_, control_.Get());
}

TControl* THintManager::HintControlFor(TControl* UnderMouse)
{
    TControl* control = UnderMouse;
    while (control && !control->HintEnabled())
        control = control->Parent();
    return control;
}

void THintManager::ClockElapsed()
{
    switch (state_) {
    case TState::Pausing:
        Enter(ShowHintOf(*control_) ? TState::Showing : TState::Spent, control_.Get());
        break;
    case TState::Showing:
        HideHint();
        Enter(TState::Spent, control_.Get());
        break;
    case TState::Idle:
    case TState::Spent:
    case TState::Blocked:
        break;
    }
}

bool THintManager::ShowHintOf(TControl& Control)
{
    try {
        THintInfo info = FreshHintInfo(Control);
        std::string text = info.HintStr;
        bool canShow = true;
        host_.DoShowHint(text, canShow, info);
        if (!canShow || text.empty()) {
            HideHint();
            return false;
        }
        const THintWindowClass& windowClass = info.HintWindowClass ? *info.HintWindowClass : *HintWindowClass;
        lastRecordClass_ = &windowClass;
        lastApplicationClass_ = HintWindowClass;
        THintWindow& window = WindowOfClass(windowClass);
        const TRect rect = window.CalcHintRect(info.HintMaxWidth, text, info.HintData).OffsetBy(info.HintPos);
        window.SetColor(info.HintColor);
        window.ActivateHint(rect, text);
        hideTimeout_ = info.HideTimeout;
        return true;
    } catch (const std::exception& error) {
        HideHint();
        host_.HandleException(error);
        return false;
    }
}

THintInfo THintManager::FreshHintInfo(TControl& Control) const
{
    THintInfo info;
    info.HintControl = &Control;
    info.HintWindowClass = HintWindowClass;
    info.HintColor = host_.HintColor();
    info.HideTimeout = host_.HintHidePause();
    info.ReshowTimeout = 0;
    info.CursorPos = cursor_;
    info.HintPos = {cursor_.X, cursor_.Y + CursorHeightMargin};
    info.HintMaxWidth = Screen->Width();
    info.CursorRect = Control.ScreenRect();
    info.HintStr = GetShortHint(Control.Hint());
    return info;
}

THintWindow& THintManager::WindowOfClass(const THintWindowClass& Class)
{
    if (!window_ || !Class.IsClassOf(*window_)) {
        TComponent& owner = host_.HintWindowOwner();
        if (window_)
            owner.FreeComponent(*window_);
        window_ = &owner.InsertComponent(Class.Create(&owner));
    }
    return *window_;
}

void THintManager::PrepareWindow()
{
    // The pause is spent making the window the hint will most likely need,
    // so that showing it costs no more than mapping it. The show-hint event
    // may still pick another class; the window is then replaced as usual.
    WindowOfClass(ExpectedClass()).CreateHandle();
}

const THintWindowClass& THintManager::ExpectedClass() const
{
    // The show-hint event tends to pick the same class for every hint: the
    // last hint's class stands until the application's own class changes.
    if (lastRecordClass_ && lastApplicationClass_ == HintWindowClass)
        return *lastRecordClass_;
    return *HintWindowClass;
}

void THintManager::HideHint()
{
    if (window_)
        window_->ReleaseHandle();
}

void THintManager::Enter(TState State, TControl* Control)
{
    state_ = State;
    control_ = Control;
    try {
        BeginState(State);
    } catch (const std::exception& error) {
        // The hint cannot come: it goes as if dismissed, reported once.
        HideHint();
        Enter(TState::Spent, control_.Get());
        host_.HandleException(error);
    }
}

void THintManager::BeginState(TState State)
{
    switch (State) {
    case TState::Pausing:
        clock_->Start(host_.HintPause(), [this] { ClockElapsed(); });
        PrepareWindow();
        break;
    case TState::Showing:
        // A hide time-out of zero or less leaves the hint until something else dismisses it.
        if (hideTimeout_ > 0)
            clock_->Start(hideTimeout_, [this] { ClockElapsed(); });
        else
            clock_->Stop();
        break;
    case TState::Idle:
    case TState::Spent:
    case TState::Blocked:
        clock_->Stop();
        break;
    }
}
