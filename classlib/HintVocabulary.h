// The words of the hint manager's state machine (classlib/HintManager.h):
// the keys it knows, what brought a hint, and why a hint went. The input
// speaks them to the manager, and the trace of hints tells them.
#pragma once

// The keys that concern hints.
enum class THintKey {
    // Ctrl+F1: the focused control's hint, or away with a keyboard hint.
    CtrlF1,
    // Tab or Shift+Tab, which move the focus.
    Tab,
    Escape,
    // Shift, Ctrl, Alt and the like on their own.
    Modifier,
    Other,
};

// What brought a control's hint: the pointer resting on it, or the keyboard
// (Ctrl+F1, Tab) on the focused control.
enum class THintSource { Pointer, Keyboard };

// Why a shown hint went. The trace prints each as a fixed word
// (HideReasonNames in classlib/HintTrace.h), which the help text takes from
// there and the README and the manual page list.
enum class THideReason {
    TimeOut,
    PointerLeft,
    Press,
    Wheel,
    Key,
    Escape,
    Deactivation,
    ModalWindow,
    ControlFreed,
    ClassChanged,
    Replaced,
    // The hint's timer could not be started.
    Failure,
};
