// Controls: components with a place on the screen, a caption, a hint, and a
// Qt widget of their own. The standard controls a form is built from.
#pragma once

#include "classlib/Components.h"
#include "classlib/Graphics.h"
#include "classlib/Handle.h"

#include <memory>
#include <string>
#include <vector>

class TControlWidget;
class TWinControl;

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
inline constexpr TAlign alNone = TAlign::alNone;
inline constexpr TAlign alLeft = TAlign::alLeft;

// An alignment as a form description writes it: alNone, alTop, alBottom,
// alLeft, alRight or alClient. Raises EFormReadError for any other name.
TAlign AlignFromValue(const TPropertyValue& Value);

// The part of a hint text up to its first "|": what a hint shows.
std::string GetShortHint(const std::string& Hint);

class TControl : public TComponent {
public:
    explicit TControl(TComponent* AOwner) : TComponent(AOwner) {}
    ~TControl() override;

    std::string_view ClassName() const override { return "TControl"; }

    TWinControl* Parent() const { return parent_; }
    virtual void SetParent(TWinControl* Parent);

    int Left() const { return bounds_.Left; }
    int Top() const { return bounds_.Top; }
    int Width() const { return bounds_.Width(); }
    int Height() const { return bounds_.Height(); }
    const TRect& BoundsRect() const { return bounds_; }
    void SetBounds(int Left, int Top, int Width, int Height);
    void SetBoundsRect(const TRect& Rect) { SetBounds(Rect.Left, Rect.Top, Rect.Width(), Rect.Height()); }

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& Caption);

    // The hint text: its part up to the first "|" is what a hint shows.
    const std::string& Hint() const { return hint_; }
    void SetHint(const std::string& Hint);
    TAlign Align = alNone;
    int TabOrder = -1;
    TNotifyEvent OnClick;

    bool ShowHint() const { return showHint_; }
    // Setting the flag also stops it from following the parent's.
    void SetShowHint(bool Value);
    bool ParentShowHint() const { return parentShowHint_; }
    void SetParentShowHint(bool Value) { parentShowHint_ = Value; }
    // Whether the control's hint shows: its parent's answer while it
    // follows its parent (ParentShowHint), its own ShowHint otherwise.
    bool EffectiveShowHint() const;

    // The control's area on the screen.
    virtual TRect ScreenRect() const = 0;

    bool ReadProperty(std::string_view Name, const TPropertyValue& Value, TFormReader& Reader) override;
    // A control that a description nests in a windowed control shows inside
    // it; nested in anything else, it raises EFormReadError.
    void SetParentComponent(TComponent* Parent) override;

    // Raises OnClick; an error in the handler goes on to the caller. A click
    // of the window system's has it reported once the click has been
    // handled (CallFromEventLoop, classlib/ApplicationServices.h).
    virtual void Click();

protected:
    // Records bounds that the window system has already applied.
    void StoreBounds(const TRect& Rect) { bounds_ = Rect; }
    virtual void BoundsChanged() {}
    virtual void CaptionChanged() {}
    virtual void HintChanged() {}

private:
    TWinControl* parent_ = nullptr;
    TRect bounds_;
    std::string caption_;
    std::string hint_;
    bool showHint_ = false;
    bool parentShowHint_ = true;
};

// A control with a Qt widget of its own, which it owns and frees. The
// widget of a child control stands inside its parent's widget, but Qt never
// frees it along with the parent's: a parent freed before its children
// takes their widgets out of its own first, and they become windows of
// their own, hidden, with no parent.
class TWinControl : public TControl {
public:
    ~TWinControl() override;

    std::string_view ClassName() const override { return "TWinControl"; }

    void SetParent(TWinControl* Parent) override;
    TRect ScreenRect() const override;
    virtual int ClientWidth() const;
    virtual int ClientHeight() const;
    TPoint ClientToScreen(TPoint Point) const;

    const std::vector<TControl*>& Controls() const { return controls_; }
    // Lays the aligned children out again: left-aligned ones side by side
    // from the left edge in the order of their positions, each as tall as
    // the client area. Not while a description is read: the positions it
    // names come in any order, and are laid out once it is loaded.
    void Realign();

    TColor Color() const { return color_; }
    // A new colour repaints the control; the same colour again does nothing.
    void SetColor(TColor Color);

    // The native window, as the window-system calls take it.
    HWND Handle() const;
    // The Qt widget the control owns, which the class library's own
    // sources reach through ControlWidget.h.
    TControlWidget& ControlWidget() const { return *widget_; }

    bool ReadProperty(std::string_view Name, const TPropertyValue& Value, TFormReader& Reader) override;

protected:
    TWinControl(TComponent* AOwner, std::unique_ptr<TControlWidget> Widget);

    void BoundsChanged() override;
    void Loaded() override;
    // Assistive technologies read the text a hint would show as the
    // control's description.
    void HintChanged() override;
    virtual void ColorChanged();

private:
    friend class TControl;
    void InsertControl(TControl& Control);
    void RemoveControl(TControl& Control);

    std::unique_ptr<TControlWidget> widget_;
    std::vector<TControl*> controls_;
    TColor color_ = clBtnFace;
    bool realigning_ = false;
};

class TGroupBox : public TWinControl {
public:
    explicit TGroupBox(TComponent* AOwner);
    std::string_view ClassName() const override { return "TGroupBox"; }

protected:
    void CaptionChanged() override;
};

class TButton : public TWinControl {
public:
    explicit TButton(TComponent* AOwner);
    std::string_view ClassName() const override { return "TButton"; }

protected:
    void CaptionChanged() override;
};

class TCheckBox : public TWinControl {
public:
    explicit TCheckBox(TComponent* AOwner);
    std::string_view ClassName() const override { return "TCheckBox"; }

    bool Checked() const;
    void SetChecked(bool Value);

    bool ReadProperty(std::string_view Name, const TPropertyValue& Value, TFormReader& Reader) override;

protected:
    void CaptionChanged() override;
};

// A raised panel with its caption in the middle.
class TPanel : public TWinControl {
public:
    explicit TPanel(TComponent* AOwner);
    std::string_view ClassName() const override { return "TPanel"; }

protected:
    void CaptionChanged() override;
};
