// A native window handle, and the handle that stands for a place in the
// stacking order rather than for a window.
#pragma once

struct HWND__;
// A native window, as the window system knows it.
using HWND = HWND__*;

// Where SetWindowPos puts the window in the stacking order: above all
// windows that are not top-most, and staying there.
inline const HWND HWND_TOPMOST = reinterpret_cast<HWND>(-1);
