// A hint window drawn by the program itself: a grey-outlined silver strip
// down the left edge with the picture from "hint.bmp" in it, and the hint
// text in one line of bold black Arial on white.
#pragma once

#include "classlib/Bitmap.h"
#include "classlib/HintWindow.h"

#include <string>
#include <string_view>

class TGraphicHintWindow : public THintWindow {
public:
    static constexpr std::string_view StaticClassName = "TGraphicHintWindow";

    explicit TGraphicHintWindow(TComponent* AOwner);

    std::string_view ClassName() const override { return StaticClassName; }

    void ActivateHint(TRect Rect, const std::string& AHint) override;

protected:
    void Paint() override;

private:
    TBitmapFile picture_;
};
