/*
 * Keeps each windowed control and its Qt widget in step. Bounds, captions, hints and colours are
 * stored in the control first; a virtual ...Changed hook then passes them to the widget. Clicks
 * travel the other way, from Qt's signal through CallFromEventLoop to Click and OnClick. When a
 * form description is read, ReadProperty tries the most derived class first and hands unknown
 * names up to its base, while layout waits until Loaded calls Realign. A child's parent_ and its
 * parent's controls_ must agree, so both change together in TControl::SetParent.
 */
#include "classlib/Controls.h"

#include "classlib/ApplicationServices.h"
#include "classlib/ClassRegistry.h"
#include "classlib/FormReader.h"
#include "classlib/SysUtils.h"
#include "classlib/private/ControlWidget.h"
#include "classlib/private/QtBridge.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<std::string_view, TAlign>, 6> AlignNames{{
    {"alNone", TAlign::alNone}, {"alTop", TAlign::alTop}, {"alBottom", TAlign::alBottom},
    {"alLeft", TAlign::alLeft}, {"alRight", TAlign::alRight}, {"alClient", TAlign::alClient},
}};

// The widget of a control, set up so that the hint manager sees the mouse
// moving over it and can trace it back to the control.
template <class Widget>
std::unique_ptr<TControlWidget> MakeControlWidget()
{
    auto widget = std::make_unique<Widget>();
    // Qt otherwise reports mouse moves only while a button is held down.
    widget->setMouseTracking(true);
    return widget;
}

// The control's widget as the Qt class it was made of.
template <class QtWidget>
QtWidget& QtWidgetOf(const TWinControl& Control)
{
    // The cast is unchecked: QtWidget must be the class the control's constructor gave to
    // MakeControlWidget, or a base of it.
    return static_cast<QtWidget&>(WidgetOf(Control));
}

// A push button that Return and the keypad's Enter press as Space does: down
// on the key's press, clicked on its release. Qt leaves these keys to the
// default button of a dialog, and a form is no dialog.
class TButtonWidget : public TWidgetOf<QPushButton> {
protected:
    bool event(QEvent* Event) override
    {
        // The type is tested first because only a key event may be cast to QKeyEvent below.
        const bool key = Event->type() == QEvent::KeyPress || Event->type() == QEvent::KeyRelease;
        if (!key || !IsEnterKey(static_cast<QKeyEvent&>(*Event)))
            return QPushButton::event(Event);
        QKeyEvent space = AsSpace(static_cast<QKeyEvent&>(*Event));
        const bool handled = QPushButton::event(&space);
        // Qt looks at the original event to decide whether the key goes on to the parent widget,
        // so the copy's answer has to be carried back.
        Event->setAccepted(space.isAccepted());
        return handled;
    }

private:
    static bool IsEnterKey(const QKeyEvent& Event)
    {
        return Event.key() == Qt::Key_Return || Event.key() == Qt::Key_Enter;
    }
    static QKeyEvent AsSpace(const QKeyEvent& Event)
    {
        // The auto-repeat flag is kept so that Qt can tell a held key from a fresh press; without
        // it, holding Return could click again and again.
        return QKeyEvent(Event.type(), Qt::Key_Space, Event.modifiers(), QStringLiteral(" "), Event.isAutoRepeat());
    }
};

} // namespace

TAlign AlignFromValue(const TPropertyValue& Value)
{
    const std::string& name = Value.AsIdentifier();
    const auto found = std::ranges::find(AlignNames, name, &std::pair<std::string_view, TAlign>::first);
    // The match is exact, case included: "alTop" is found, "altop" raises the error.
    if (found == AlignNames.end())
        throw EFormReadError("'" + name + "' is not an alignment");
    return found->second;
}

// Leaves the parent's list directly instead of through SetParent: the TWinControl part and its
// widget are already gone here. The parent is still alive, since a parent that goes first clears
// parent_ in its remaining children.
TControl::~TControl()
{
    if (parent_)
        parent_->RemoveControl(*this);
}

void TControl::SetParent(TWinControl* Parent)
{
    // Without this, setting the same parent again would move the control to the end of the
    // parent's list.
    if (parent_ == Parent)
        return;
    if (parent_)
        parent_->RemoveControl(*this);
    parent_ = Parent;
    if (parent_)
        parent_->InsertControl(*this);
}

void TControl::SetBounds(int Left, int Top, int Width, int Height)
{
    bounds_ = Bounds(Left, Top, Width, Height);
    BoundsChanged();
}

void TControl::SetCaption(const std::string& Caption)
{
    caption_ = Caption;
    CaptionChanged();
}

void TControl::SetHint(const std::string& Hint)
{
    hint_ = Hint;
    HintChanged();
}

void TControl::SetShowHint(bool Value)
{
    showHint_ = Value;
    parentShowHint_ = false;
}

bool TControl::EffectiveShowHint() const
{
    // The question climbs until a control does not follow its parent or has none; that control's
    // own flag decides. A button that follows a panel with ShowHint set to false gets false,
    // whatever stands above the panel.
    return parentShowHint_ && parent_ ? parent_->EffectiveShowHint() : showHint_;
}

bool TControl::ReadProperty(std::string_view Name, const TPropertyValue& Value, TFormReader& Reader)
{
    // Each bound is set along with the current values of the other three, so they may come in any
    // order: with Left already 8, a Width of 75 calls SetBounds(8, Top(), 75, Height()). Order
    // does matter for the hint flags, as ShowHint also clears ParentShowHint and the later of the
    // two wins. Align is merely stored and lays nothing out by itself.
    if (Name == "Left")
        SetBounds(Value.AsInteger(), Top(), Width(), Height());
    else if (Name == "Top")
        SetBounds(Left(), Value.AsInteger(), Width(), Height());
    else if (Name == "Width")
        SetBounds(Left(), Top(), Value.AsInteger(), Height());
    else if (Name == "Height")
        SetBounds(Left(), Top(), Width(), Value.AsInteger());
    else if (Name == "Caption")
        SetCaption(Value.AsString());
    else if (Name == "Hint")
        SetHint(Value.AsString());
    else if (Name == "ShowHint")
        SetShowHint(Value.AsBoolean());
    else if (Name == "ParentShowHint")
        SetParentShowHint(Value.AsBoolean());
    else if (Name == "Align")
        Align = AlignFromValue(Value);
    else if (Name == "TabOrder")
        TabOrder = Value.AsInteger();
    else if (Name == "OnClick")
        OnClick = Reader.NotifyEvent(Value);
    else
        return TComponent::ReadProperty(Name, Value, Reader);
    return true;
}

void TControl::SetParentComponent(TComponent* Parent)
{
    // The cast gives null for a null Parent as well, so that is refused too.
    auto* windowed = dynamic_cast<TWinControl*>(Parent);
    if (!windowed)
        throw EFormReadError("control '" + Name() + "' must be inside a windowed control");
    SetParent(windowed);
}

void TControl::Click()
{
    // Calling an empty std::function would throw, and a control need not have a handler.
    if (OnClick)
        OnClick(this);
}

TWinControl::TWinControl(TComponent* AOwner, std::unique_ptr<TControlWidget> Widget)
    : TControl(AOwner), widget_(std::move(Widget))
{
    // Gives the widget its way back to the control, which ControlOfWidget relies on.
    widget_->SetControl(*this);
}

TWinControl::~TWinControl()
{
    // Owned children are freed now, while controls_ and widget_ still exist, because their
    // destructors call RemoveControl on this control. Left to ~TComponent, that would touch
    // members already destroyed.
    DestroyComponents();
    // Children that another owner holds stay, without their parent: their
    // widgets leave this one before Qt would free them along with it.
    while (!controls_.empty())
        controls_.back()->SetParent(nullptr);
}

HWND TWinControl::Handle() const
{
    return HandleOfWidget(widget_->Widget());
}

void TWinControl::SetParent(TWinControl* Parent)
{
    TControl::SetParent(Parent);
    widget_->Widget().setParent(Parent ? &WidgetOf(*Parent) : nullptr);
    // Qt moves a widget to (0, 0) and hides it when its parent changes, so the stored bounds are
    // applied again, and the widget is shown if it has a parent.
    BoundsChanged();
    if (Parent)
        widget_->Widget().show();
}

TRect TWinControl::ScreenRect() const
{
    const QWidget& widget = widget_->Widget();
    const QPoint origin = widget.mapToGlobal(QPoint(0, 0));
    return Bounds(origin.x(), origin.y(), widget.width(), widget.height());
}

int TWinControl::ClientWidth() const
{
    return widget_->Widget().width();
}

int TWinControl::ClientHeight() const
{
    return widget_->Widget().height();
}

TPoint TWinControl::ClientToScreen(TPoint Point) const
{
    const QPoint global = widget_->Widget().mapToGlobal(QPoint(Point.X, Point.Y));
    return {global.x(), global.y()};
}

void TWinControl::Realign()
{
    // Placing an aligned child asks its parent to realign again.
    if (realigning_ || Loading())
        return;
    // Each SetBounds below comes back here through BoundsChanged; the flag ends that inner call at
    // once.
    realigning_ = true;
    std::vector<TControl*> leftAligned;
    std::copy_if(controls_.begin(), controls_.end(), std::back_inserter(leftAligned),
        [](const TControl* control) { return control->Align == alLeft; });
    // Sorts a copy, so controls_ keeps its insertion order; children with equal Left stay in that
    // order too.
    std::stable_sort(leftAligned.begin(), leftAligned.end(),
        [](const TControl* a, const TControl* b) { return a->Left() < b->Left(); });
    // Children at Left 50 (width 30) and Left 0 (width 20) end up at 20 and 0: the second is
    // placed first and moves the edge to 20.
    int left = 0;
    for (TControl* control : leftAligned) {
        control->SetBounds(left, 0, control->Width(), ClientHeight());
        left += control->Width();
    }
    realigning_ = false;
}

void TWinControl::SetColor(TColor Color)
{
    // color_ starts as clBtnFace, so naming that colour first leaves the widget's own palette as
    // it is.
    if (Color == color_)
        return;
    color_ = Color;
    ColorChanged();
}

void TWinControl::HintChanged()
{
    widget_->Widget().setAccessibleDescription(ToQString(GetShortHint(Hint())));
}

void TWinControl::ColorChanged()
{
    QWidget& widget = widget_->Widget();
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, ToQColor(color_));
    widget.setPalette(palette);
    // A child widget does not fill its background by default, and the parent's would show through.
    widget.setAutoFillBackground(true);
}

bool TWinControl::ReadProperty(std::string_view Name, const TPropertyValue& Value, TFormReader& Reader)
{
    if (Name == "Color")
        SetColor(ColorFromValue(Value));
    else
        return TControl::ReadProperty(Name, Value, Reader);
    return true;
}

void TWinControl::BoundsChanged()
{
    widget_->Widget().setGeometry(ToQRect(BoundsRect()));
    if (Align != alNone && Parent())
        Parent()->Realign();
}

void TWinControl::Loaded()
{
    // Realign does nothing while Loading() is true, so the flag must be cleared before this call.
    Realign();
}

void TWinControl::InsertControl(TControl& Control)
{
    // Only the list changes here; the caller in TControl looks after parent_.
    controls_.push_back(&Control);
}

void TWinControl::RemoveControl(TControl& Control)
{
    std::erase(controls_, &Control);
}

REGISTER_COMPONENT_CLASS(TGroupBox)

TGroupBox::TGroupBox(TComponent* AOwner) : TWinControl(AOwner, MakeControlWidget<TWidgetOf<QGroupBox>>()) {}

void TGroupBox::CaptionChanged()
{
    QtWidgetOf<QGroupBox>(*this).setTitle(ToQString(Caption()));
}

REGISTER_COMPONENT_CLASS(TButton)

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner, MakeControlWidget<TButtonWidget>())
{
    // Capturing this is sound because the control owns the widget, and the connection ends with
    // it.
    QObject::connect(&QtWidgetOf<QPushButton>(*this), &QPushButton::clicked, [this] { CallFromEventLoop([this] { Click(); }); });
}

void TButton::CaptionChanged()
{
    QtWidgetOf<QPushButton>(*this).setText(ToQString(Caption()));
}

REGISTER_COMPONENT_CLASS(TCheckBox)

TCheckBox::TCheckBox(TComponent* AOwner) : TWinControl(AOwner, MakeControlWidget<TWidgetOf<QCheckBox>>())
{
    // Qt toggles the box before it reports the click, so OnClick reads the new state.
    QObject::connect(&QtWidgetOf<QCheckBox>(*this), &QCheckBox::clicked, [this] { CallFromEventLoop([this] { Click(); }); });
}

bool TCheckBox::Checked() const
{
    // The widget holds the only copy of the state.
    return QtWidgetOf<QCheckBox>(*this).isChecked();
}

void TCheckBox::SetChecked(bool Value)
{
    // Qt does not emit clicked for a change made in code, so this raises no OnClick.
    QtWidgetOf<QCheckBox>(*this).setChecked(Value);
}

bool TCheckBox::ReadProperty(std::string_view Name, const TPropertyValue& Value, TFormReader& Reader)
{
    if (Name == "Checked")
        SetChecked(Value.AsBoolean());
    else
        return TWinControl::ReadProperty(Name, Value, Reader);
    return true;
}

void TCheckBox::CaptionChanged()
{
    QtWidgetOf<QCheckBox>(*this).setText(ToQString(Caption()));
}

REGISTER_COMPONENT_CLASS(TPanel)

TPanel::TPanel(TComponent* AOwner) : TWinControl(AOwner, MakeControlWidget<TWidgetOf<QLabel>>())
{
    auto& label = QtWidgetOf<QLabel>(*this);
    label.setFrameStyle(QFrame::Panel | QFrame::Raised);
    label.setLineWidth(1);
    label.setAlignment(Qt::AlignCenter);
}

void TPanel::CaptionChanged()
{
    QtWidgetOf<QLabel>(*this).setText(ToQString(Caption()));
}

QWidget& WidgetOf(const TWinControl& Control)
{
    return Control.ControlWidget().Widget();
}

// Climbs from Widget until it meets one that is also a TControlWidget, so a widget nested inside a
// control's own counts as that control. The window itself is still tested before the search ends;
// a null Widget gives null.
TWinControl* ControlOfWidget(QWidget* Widget)
{
    // The search stays inside the widget's window: a dialog parented to a
    // form is not part of the form's controls.
    for (; Widget; Widget = Widget->isWindow() ? nullptr : Widget->parentWidget())
        if (const auto* owned = dynamic_cast<const TControlWidget*>(Widget))
            return owned->Control();
    return nullptr;
}

TWinControl* ControlAtWindowPosition(QWidget& Window, QPoint Position)
{
    // childAt gives null where no child lies, and the window itself is then asked.
    QWidget* under = Window.childAt(Position);
    return ControlOfWidget(under ? under : &Window);
}

std::string GetShortHint(const std::string& Hint)
{
    // "Save|Save the file" gives "Save". Without a "|", find returns npos and the whole text is
    // kept; a leading "|" gives an empty hint.
    return Hint.substr(0, Hint.find('|'));
}
