// The hint manager: shows the hint of the control under the mouse after a
// pause, or of the focused control at once on Ctrl+F1, through the
// show-hint event, in a hint window of the class that event settles on, and
// hides it again.
//
// It is a small state machine. Its inputs are the control under the mouse,
// the keys that concern hints, the keyboard focus, the reasons to dismiss a
// hint, and its clock; each input makes one transition:
//
//   state     mouse on another  mouse off any  dismissed,  clock             modal window    Ctrl+F1                  focus
//             hint control      hint control   other key                     opens / closes                           moves
//   Idle      Pausing           Idle           Idle        -                 Blocked / -     Keyboard, Spent or Idle  -
//   Pausing   Pausing (again)   Idle           Spent       Showing or Spent  Blocked / -     Keyboard or Spent        -
//   Showing   Showing or Spent  Idle           Spent       Spent             Blocked / -     Keyboard or Spent        -
//   Keyboard  Showing or Spent  Idle           Spent       Spent             Blocked / -     Spent                    Keyboard, Spent or Idle
//   Spent     Pausing           Idle           Spent       -                 Blocked / -     Keyboard or Spent        -
//   Blocked   -                 -              -           -                 - / Spent       -                        -
//
// Every way into Showing or Keyboard but the clock's shows the hint at
// once, with no pause; "or Spent" beside them is where the hint turns out to
// have nothing to show (the show-hint event refused it, or left it no text)
// or showing it failed.
//
// Keyboard is Showing for a hint the keyboard brought: Ctrl+F1 shows the
// focused control's hint at once, below the control, and takes it away
// again. While it shows, Tab and Shift+Tab do not dismiss it, nor do Shift
// or Ctrl alone (the start of Shift+Tab and of Ctrl+F1); the focus moving on
// brings the newly focused control's hint at once, Spent where that hint has
// nothing to show, Idle on a control without hints (its hints off, as
// those of the controls around it), and nothing new on a control whose hint
// is the one that shows. Ctrl+F1 on a control without hints counts as any
// other key: Idle stays Idle. To the mouse a keyboard
// hint is a hint like any other.
//
// The mouse counts only when the hint control under it changes: when it
// comes onto another hint control than the one it was on ("another" in the
// table), or off the one it was on ("off any"). Moving within its control
// changes nothing, whatever the keyboard has shown or hidden meanwhile, and
// so does coming onto the control whose keyboard hint shows: the manager
// keeps the control the mouse is on apart from the hint control, which the
// keyboard may have moved elsewhere. Spent means the hint went away; the
// hint of the control under the mouse does not come back until the mouse
// has left the control. The mouse leaving the application's windows, and
// the hint control being freed, lead to Idle from every state but Blocked.
// Entering Pausing also makes the hint window the coming hint will most
// likely need, so that showing it is quick. When starting the clock, making
// that window or showing the hint fails, the hint goes as if dismissed
// (Spent) and the error goes on to the input's caller, which reports it
// once control is back in the message loop (CallFromEventLoop,
// classlib/ApplicationServices.h). Every hint that goes, goes for a reason
// (THideReason, classlib/HintVocabulary.h), which the trace of hints tells
// (classlib/HintTrace.h).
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
// state that follows the closing holds no control's hint back. The pointer
// may also have left every window of the application with no move to tell
// of it: once the modal window has gone, the input looks where the pointer
// is and tells of it as a move or a leave (classlib/private/HintInput.h).
#pragma once

#include "classlib/Graphics.h"
#include "classlib/HintHost.h"
#include "classlib/HintInfo.h"
#include "classlib/HintVocabulary.h"
#include "classlib/HintWindow.h"

#include <memory>
#include <string>

class TControl;
// The hint manager's timer (classlib/HintClock.h).
class THintClock;

class THintManager {
public:
    enum class TState { Idle, Pausing, Showing, Keyboard, Spent, Blocked };

    THintManager(THintHost& Host, std::unique_ptr<THintClock> Clock);
    ~THintManager();
    THintManager(const THintManager&) = delete;
    THintManager& operator=(const THintManager&) = delete;

    // The mouse is over Control (null where no control is) at CursorPos, in
    // screen coordinates (on Wayland, in the main window's frame, the only
    // one a client knows).
    void MouseMoved(TControl* Control, TPoint CursorPos);
    // The mouse has left the application's windows.
    void MouseLeft();
    // A mouse button was pressed, the wheel turned, or the application lost
    // activation: Reason says which.
    void Dismiss(THideReason Reason);
    // A key was pressed; Focused is the control with the keyboard focus, if any.
    void KeyPressed(THintKey Key, TControl* Focused);
    // The keyboard focus has moved to Focused.
    void FocusMoved(TControl* Focused);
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
    // How far below its control a hint that the keyboard brought starts.
    static constexpr int KeyboardHintMargin = 4;

private:
    // The control whose hint shows for a control the pointer or the focus
    // is on: itself, or its nearest enclosing control whose hint flag is on;
    // none while the application's hints are off.
    TControl* HintControlFor(TControl* Control) const;
    void ClockElapsed();
    // The hint control is being freed.
    void ControlFreed();
    // Shows the control's hint without a pause, in place of any hint that shows.
    void ShowAtOnce(TControl& Control, THintSource Source);
    // The focused control's hint at once, for Ctrl+F1.
    void ShowFocusedHint(TControl* Focused);
    // Prepares, offers to the show-hint event and shows the control's hint;
    // false when the hint turned out to have nothing to show. When showing
    // fails, the hint is hidden and the manager Spent on the control before
    // the error goes on.
    bool ShowHintOf(TControl& Control, THintSource Source);
    THintInfo FreshHintInfo(TControl& Control, THintSource Source) const;
    // Where the hint that the keyboard brings starts: below the control, on
    // the control's monitor.
    TPoint KeyboardHintPos(const TControl& Control) const;
    THintWindow& WindowOfClass(const THintWindowClass& Class);
    void PrepareWindow();
    const THintWindowClass& ExpectedClass() const;
    // Hides the hint, if one shows, for the reason given.
    void HideHint(THideReason Reason);
    void PaintFailed(const std::exception& Error);
    // Goes to State with Control as the hint control, and sets the clock
    // for what the state waits for.
    void TransitionTo(TState State, TControl* Control);
    // What entering the state starts: the clock, and during the pause the window.
    void BeginState(TState State);

    THintHost& host_;
    std::unique_ptr<THintClock> clock_;
    TComponentRef<THintWindow> window_;
    TState state_ = TState::Idle;
    TComponentRef<TControl> control_{[this] { ControlFreed(); }};
    // The hint control the pointer is on, which the pointer must leave
    // before it counts as having moved: the hint control itself while the
    // pointer's hint pauses or shows, another while the keyboard's does.
    TComponentRef<TControl> pointerControl_;
    TPoint cursor_;
    // A modal window has closed and the mouse has not moved since.
    bool afterModal_ = false;
    int hideTimeout_ = 0;
    // The class of the last hint shown, and the application's class then.
    const THintWindowClass* lastRecordClass_ = nullptr;
    const THintWindowClass* lastApplicationClass_ = nullptr;
};
