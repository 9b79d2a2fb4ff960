// The hint manager: shows the hint of the control under the mouse after a
// pause, through the show-hint event, in a hint window of the class that
// event settles on, and hides it again.
//
// It is a small state machine. Its inputs are the control under the mouse,
// the reasons to dismiss a hint, and its clock; each input makes one
// transition:
//
//   state     mouse on another     mouse off any       dismissed   clock                               modal window
//             hint control         hint control                                                        opens / closes
//   Idle      Pausing              Idle                Idle        -                                   Blocked / -
//   Pausing   Pausing (again)      Idle                Spent       Showing, or Spent if nothing shows  Blocked / -
//   Showing   Showing (at once)    Idle                Spent       Spent                               Blocked / -
//   Spent     Pausing              Idle                Spent       -                                   Blocked / -
//   Blocked   -                    -                   -           -                                   - / Spent
//
// Moving within the current hint control changes nothing. Spent means the
// hint of that control went away and does not come back until the mouse
// has left the control. The mouse leaving the application's windows leads
// to Idle from every state but Blocked. Entering Pausing also makes the hint
// window the coming hint will most likely need, so that showing it is quick.
// When starting the clock or making that window fails, the hint goes as if
// dismissed (Spent) and the failure is reported once.
//
// A modal window (a dialog, an error box) dismisses the hint like a key
// would, and the pointer traffic it causes (leaving the windows it covers,
// entering them again when it closes) does not count as the pointer moving:
// once it has closed, nothing changes until the pointer moves from where it
// stood then, and the hint of the control that was under the pointer stays
// away until the pointer has left that control. Without this, an error box
// about a hint would bring that hint, and so the box, back the moment it
// closed. While the modal window is open the mouse is only followed, but its
// leaving the bounds of that control (to reach the modal window's buttons,
// say) is the leaving that counts: the control is let go, and the Spent
// state that follows the closing holds no control's hint back.
#pragma once

#include "classlib/Graphics.h"
#include "classlib/HintInfo.h"
#include "classlib/HintWindow.h"

#include <exception>
#include <memory>
#include <string>

class TComponent;
class TControl;
// The hint manager's timer (classlib/HintClock.h).
class THintClock;

// What the hint manager needs of the application it serves: its hint
// settings, its show-hint event, the owner of the hint windows and where an
// error in showing a hint goes.
class THintHost {
public:
    virtual int HintPause() const = 0;
    virtual int HintHidePause() const = 0;
    virtual TColor HintColor() const = 0;
    // The application's switch for all hints.
    virtual bool HintsEnabled() const = 0;
    // Raises the show-hint event.
    virtual void DoShowHint(std::string& HintStr, bool& CanShow, THintInfo& HintInfo) = 0;
    // Owns and frees the hint windows that the hint manager makes.
    virtual TComponent& HintWindowOwner() = 0;
    virtual void HandleException(const std::exception& E) = 0;

protected:
    ~THintHost() = default;
};

class THintManager {
public:
    enum class TState { Idle, Pausing, Showing, Spent, Blocked };

    THintManager(THintHost& Host, std::unique_ptr<THintClock> Clock);
    ~THintManager();
    THintManager(const THintManager&) = delete;
    THintManager& operator=(const THintManager&) = delete;

    // The mouse is over Control (null where no control is) at CursorPos, in
    // screen coordinates.
    void MouseMoved(TControl* Control, TPoint CursorPos);
    // The mouse has left the application's windows.
    void MouseLeft();
    // A mouse button or key was pressed, or the application lost activation.
    void Dismiss();
    // A modal window opened, and the last of them closed.
    void ModalStarted();
    void ModalEnded();

    // The window system has lost the hint window (another program destroyed
    // it): it is freed, and the next hint makes a new one.
    void WindowLost();
    // Gives an existing hint window its new colour at once.
    void RecolorWindow(TColor Color);
    void SetClock(std::unique_ptr<THintClock> Clock);

    TState State() const { return state_; }
    TControl* HintControl() const { return control_.Get(); }
    // The hint window, once one has been created; it outlives single hints,
    // and its owner frees it.
    THintWindow* Window() const { return window_.Get(); }

    // How far below the cursor's hot spot a hint starts: the cursor's height.
    static constexpr int CursorHeightMargin = 20;

    // The control whose hint shows for the control under the mouse: itself,
    // or its nearest enclosing control whose hint flag is on.
    static TControl* HintControlFor(TControl* UnderMouse);

private:
    void ClockElapsed();
    // The hint control is being freed.
    void ControlFreed();
    // Prepares, offers to the show-hint event and shows the control's hint;
    // false when the hint turned out to have nothing to show.
    bool ShowHintOf(TControl& Control);
    THintInfo FreshHintInfo(TControl& Control) const;
    THintWindow& WindowOfClass(const THintWindowClass& Class);
    void PrepareWindow();
    const THintWindowClass& ExpectedClass() const;
    void HideHint();
    void Enter(TState State, TControl* Control);
    // What entering the state starts: the clock, and during the pause the window.
    void BeginState(TState State);

    THintHost& host_;
    std::unique_ptr<THintClock> clock_;
    TComponentRef<THintWindow> window_;
    TState state_ = TState::Idle;
    TComponentRef<TControl> control_{[this] { ControlFreed(); }};
    TPoint cursor_;
    // A modal window has closed and the mouse has not moved since.
    bool afterModal_ = false;
    int hideTimeout_ = 0;
    // The class of the last hint shown, and the application's class then.
    const THintWindowClass* lastRecordClass_ = nullptr;
    const THintWindowClass* lastApplicationClass_ = nullptr;
};
