// Forms: top-level windows built from a form description, with the table of
// fields and handlers by which the description reaches the form's code.
#pragma once

#include "classlib/Controls.h"
#include "classlib/Published.h"

#include <string_view>

class TForm : public TWinControl {
public:
    explicit TForm(TComponent* AOwner);
    ~TForm() override;

    std::string_view ClassName() const override { return "TForm"; }

    // Builds the form from the description embedded under its class name,
    // then raises OnCreate.
    void Create();
    // The same from a description given as text.
    void CreateFrom(std::string_view Description);

    void Show();

    TFont Font() const { return font_; }
    void SetFont(const TFont& Font);

    TNotifyEvent OnCreate;

    // The screen resolution and the height of a line of text that the form
    // was designed at, as its description gives them (0 where it gives
    // none). They change nothing on Linux: Qt lays the form out in logical
    // pixels and scales it by the screen's own ratio.
    int PixelsPerInch = 0;
    int TextHeight = 0;

    bool ReadProperty(std::string_view Name, const TPropertyValue& Value, TFormReader& Reader) override;
    void Loaded() override;

    // The part of the form's outer size that its frame and title take, as on
    // the platform it was designed on; Width and Height are the outer size.
    static constexpr int DesignFrameWidth = 8;
    static constexpr int DesignFrameHeight = 34;

protected:
    // The fields and handlers of the form's class that its description names.
    virtual const TPublishedTable& Published() const = 0;

    void BoundsChanged() override;
    void CaptionChanged() override;

private:
    friend class TFormWidget;
    void WidgetResized(int ClientWidth, int ClientHeight);
    bool ReadFontProperty(std::string_view Name, const TPropertyValue& Value);
    void ApplyTabOrder();

    TFont font_;
};
