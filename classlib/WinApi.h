// The few window-system calls the program makes by name, over Qt.
#pragma once

#include "classlib/Handle.h"

#include <cstdint>

using UINT = std::uint32_t;

inline constexpr UINT SWP_NOACTIVATE = 0x0010;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;

// The virtual screen: the bounding rectangle of all monitors.
inline constexpr int SM_XVIRTUALSCREEN = 76;
inline constexpr int SM_YVIRTUALSCREEN = 77;
inline constexpr int SM_CXVIRTUALSCREEN = 78;
inline constexpr int SM_CYVIRTUALSCREEN = 79;

// Moves and sizes the window in one step. With HWND_TOPMOST it stays above
// other windows; SWP_SHOWWINDOW shows it; SWP_NOACTIVATE leaves the active
// window and the focus where they are. Returns false for a null window.
bool SetWindowPos(HWND Window, HWND InsertAfter, int X, int Y, int Width, int Height, UINT Flags);

// The virtual-screen metrics above; 0 for any other index.
int GetSystemMetrics(int Index);
