// Where the controls are inside Tessivo's main window, relative to its
// client area at the designed size; a check box takes clicks on its box and
// its caption only.
#pragma once

struct Point {
    int X, Y;
};

inline constexpr Point LeftColour{80, 36};
inline constexpr Point LeftDuration{80, 68};
inline constexpr Point LeftGraphic{80, 96};
inline constexpr Point LeftReset{80, 140};
inline constexpr Point UseEvents{169 + 40, 24};
inline constexpr Point RightColour{169 + 64, 52};
inline constexpr Point RightDuration{169 + 64, 84};
inline constexpr Point RightGraphic{169 + 64, 112};
inline constexpr Point RightReset{169 + 64, 140};
inline constexpr Point BluePanel{169 + 220, 64};
inline constexpr Point GreenPanel{169 + 220, 124};
