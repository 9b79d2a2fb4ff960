#include "classlib/HintManager.h"

#include "classlib/Controls.h"
#include "classlib/HintClock.h"
#include "classlib/HintTrace.h"
#include "classlib/Screen.h"
#include "classlib/SysUtils.h"

#include <algorithm>
#include <optional>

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
        if (pointerControl_ && !pointerControl_->ScreenRect().Contains(CursorPos))
            pointerControl_ = nullptr;
        return;
    }
    if (afterModal_ && CursorPos == cursor_)
        return;
    afterModal_ = false;
    cursor_ = CursorPos;
    TControl* target = HintControlFor(Control);
    // Within the control it is on, the pointer changes nothing, whatever
    // hint the keyboard has brought or taken away meanwhile.
    if (target == pointerControl_.Get())
        return;
    pointerControl_ = target;
    // Onto the control whose keyboard hint shows, it changes nothing either.
    if (target == control_.Get() && state_ == TState::Keyboard)
        return;
    if (!target) {
        HideHint(THideReason::PointerLeft);
        TransitionTo(TState::Idle, nullptr);
    } else if (state_ == TState::Showing || state_ == TState::Keyboard) {
        ShowAtOnce(*target, THintSource::Pointer);
    } else {
        TransitionTo(TState::Pausing, target);
    }
}

void THintManager::MouseLeft()
{
    if (state_ == TState::Blocked)
        return;
    afterModal_ = false;
    pointerControl_ = nullptr;
    HideHint(THideReason::PointerLeft);
    TransitionTo(TState::Idle, nullptr);
}

void THintManager::Dismiss(THideReason Reason)
{
    if (state_ == TState::Pausing || state_ == TState::Showing || state_ == TState::Keyboard) {
        HideHint(Reason);
        TransitionTo(TState::Spent, control_.Get());
    }
}

void THintManager::KeyPressed(THintKey Key, TControl* Focused)
{
    // Tab moves a keyboard hint along with the focus, and Shift or Ctrl on
    // their own may be the start of Shift+Tab or of Ctrl+F1.
    if (state_ == TState::Keyboard && (Key == THintKey::Tab || Key == THintKey::Modifier))
        return;
    if (Key == THintKey::CtrlF1 && state_ != TState::Keyboard && state_ != TState::Blocked)
        ShowFocusedHint(Focused);
    else
        Dismiss(Key == THintKey::Escape ? THideReason::Escape : THideReason::Key);
}

void THintManager::FocusMoved(TControl* Focused)
{
    if (state_ != TState::Keyboard)
        return;
    TControl* target = HintControlFor(Focused);
    if (target == control_.Get())
        return;
    if (target) {
        ShowAtOnce(*target, THintSource::Keyboard);
    } else {
        HideHint(THideReason::Key);
        TransitionTo(TState::Idle, nullptr);
    }
}

void THintManager::ModalStarted()
{
    HideHint(THideReason::ModalWindow);
    TransitionTo(TState::Blocked, control_.Get());
}

void THintManager::ModalEnded()
{
    if (state_ != TState::Blocked)
        return;
    afterModal_ = true;
    TransitionTo(TState::Spent, control_.Get());
}

void THintManager::ControlFreed()
{
    HideHint(THideReason::ControlFreed);
    TransitionTo(state_ == TState::Blocked ? TState::Blocked : TState::Idle, nullptr);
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
    TransitionTo(state_, control_.Get());
}

TControl* THintManager::HintControlFor(TControl* Control) const
{
    if (!host_.ShowHint())
        return nullptr;
    TControl* control = Control;
    while (control && !control->EffectiveShowHint())
        control = control->Parent();
    return control;
}

void THintManager::ClockElapsed()
{
    switch (state_) {
    case TState::Pausing:
        TransitionTo(ShowHintOf(*control_, THintSource::Pointer) ? TState::Showing : TState::Spent, control_.Get());
        break;
    case TState::Showing:
    case TState::Keyboard:
        HideHint(THideReason::TimeOut);
        TransitionTo(TState::Spent, control_.Get());
        break;
    case TState::Idle:
    case TState::Spent:
    case TState::Blocked:
        break;
    }
}

void THintManager::ShowAtOnce(TControl& Control, THintSource Source)
{
    TraceRest(*clock_, Control, Source, 0);
    const TState shown = Source == THintSource::Keyboard ? TState::Keyboard : TState::Showing;
    TransitionTo(ShowHintOf(Control, Source) ? shown : TState::Spent, &Control);
}

void THintManager::ShowFocusedHint(TControl* Focused)
{
    TControl* target = HintControlFor(Focused);
    if (target)
        ShowAtOnce(*target, THintSource::Keyboard);
    else
        Dismiss(THideReason::Key);
}

bool THintManager::ShowHintOf(TControl& Control, THintSource Source)
{
    // A hint that shows and gets no successor goes because the pointer or
    // the keyboard moved on from its control.
    const THideReason movedOn = Source == THintSource::Pointer ? THideReason::PointerLeft : THideReason::Key;
    try {
        THintInfo info = FreshHintInfo(Control, Source);
        std::string text = info.HintStr;
        bool canShow = true;
        const std::optional<THintInfo> offered = HintTraceOn() ? std::optional(info) : std::nullopt;
        host_.DoShowHint(text, canShow, info);
        if (offered)
            TraceShowHintEvent(*clock_, *offered, info, text, canShow);
        if (!canShow || text.empty()) {
            HideHint(movedOn);
            return false;
        }
        const THintWindowClass& windowClass = info.HintWindowClass ? *info.HintWindowClass : host_.HintWindowClass();
        lastRecordClass_ = &windowClass;
        lastApplicationClass_ = &host_.HintWindowClass();
        THintWindow& window = WindowOfClass(windowClass);
        const TRect rect = window.CalcHintRect(info.HintMaxWidth, text, info.HintData).OffsetBy(info.HintPos);
        if (window.Visible())
            TraceHide(*clock_, THideReason::Replaced);
        window.SetColor(info.HintColor);
        window.ActivateHint(rect, text);
        hideTimeout_ = info.HideTimeout;
        TraceShow(*clock_, window.ClassName(), text, window.BoundsRect(), info.HintColor, hideTimeout_);
        return true;
    } catch (...) {
        // The hint cannot show: it goes as if dismissed.
        HideHint(movedOn);
        TransitionTo(TState::Spent, &Control);
        throw;
    }
}

THintInfo THintManager::FreshHintInfo(TControl& Control, THintSource Source) const
{
    const TRect area = Control.ScreenRect();
    const bool byKeyboard = Source == THintSource::Keyboard;
    THintInfo info;
    info.HintControl = &Control;
    info.HintWindowClass = &host_.HintWindowClass();
    info.HintColor = host_.HintColor();
    info.HideTimeout = host_.HintHidePause();
    info.ReshowTimeout = 0;
    info.CursorPos = byKeyboard ? TPoint{area.Left + area.Width() / 2, area.Top + area.Height() / 2} : cursor_;
    info.HintPos = byKeyboard ? KeyboardHintPos(Control) : TPoint{cursor_.X, cursor_.Y + CursorHeightMargin};
    info.HintMaxWidth = host_.Screen().Width();
    info.CursorRect = area;
    info.HintStr = GetShortHint(Control.Hint());
    return info;
}

TPoint THintManager::KeyboardHintPos(const TControl& Control) const
{
    // A hint keeps to the monitor its top-left corner is on; below a control
    // at a monitor's bottom edge, that corner is brought back onto the
    // control's monitor, so that the hint stays beside its control.
    const TRect area = Control.ScreenRect();
    const TRect monitor = host_.Screen().MonitorRectAt({area.Left + area.Width() / 2, area.Top + area.Height() / 2});
    return {std::clamp(area.Left, monitor.Left, monitor.Right - 1),
        std::clamp(area.Bottom + KeyboardHintMargin, monitor.Top, monitor.Bottom - 1)};
}

THintWindow& THintManager::WindowOfClass(const THintWindowClass& Class)
{
    if (!window_ || !Class.IsClassOf(*window_)) {
        TComponent& owner = host_.HintWindowOwner();
        if (window_) {
            HideHint(THideReason::ClassChanged);
            owner.FreeComponent(*window_);
        }
        window_ = &owner.InsertComponent(Class.Create(&owner));
        window_->OnPaintFailed = [this](const std::exception& Error) { PaintFailed(Error); };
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
    const THintWindowClass& applicationClass = host_.HintWindowClass();
    if (lastRecordClass_ && lastApplicationClass_ == &applicationClass)
        return *lastRecordClass_;
    return applicationClass;
}

void THintManager::HideHint(THideReason Reason)
{
    if (!window_)
        return;
    if (window_->Visible())
        TraceHide(*clock_, Reason);
    window_->ReleaseHandle();
}

void THintManager::PaintFailed(const std::exception& Error)
{
    TracePaintFailure(*clock_, MessageWithFullStop(Error.what()));
}

void THintManager::TransitionTo(TState State, TControl* Control)
{
    state_ = State;
    control_ = Control;
    try {
        BeginState(State);
    } catch (...) {
        // The hint cannot come: it goes as if dismissed.
        HideHint(THideReason::Failure);
        TransitionTo(TState::Spent, control_.Get());
        throw;
    }
}

void THintManager::BeginState(TState State)
{
    switch (State) {
    case TState::Pausing:
        TraceRest(*clock_, *control_, THintSource::Pointer, host_.HintPause());
        clock_->Start(host_.HintPause(), [this] { ClockElapsed(); });
        PrepareWindow();
        break;
    case TState::Showing:
    case TState::Keyboard:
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
