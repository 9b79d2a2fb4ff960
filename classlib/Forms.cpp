/*
 * Keeps a form and its top-level Qt widget in step, and builds the form from its description.
 * CreateFrom hands the form to the reader, which passes properties back through ReadProperty and
 * ends with Loaded, where alignment and tab order are settled; OnCreate comes last. Sizes flow
 * both ways: BoundsChanged gives the widget the outer size less the design frame, and a resize of
 * the widget stores its client size plus that frame.
 */
#include "classlib/Forms.h"

#include "classlib/ApplicationServices.h"
#include "classlib/FormReader.h"
#include "classlib/SysUtils.h"
#include "classlib/private/ControlWidget.h"
#include "classlib/private/QtBridge.h"

#include <QFile>
#include <QResizeEvent>
#include <QWidget>

#include <algorithm>

// The form's top-level window; its client area is the whole widget.
class TFormWidget : public TWidgetOf<QWidget> {
public:
    explicit TFormWidget(TForm& Form) : form_(Form)
    {
        // Without tracking, Qt reports mouse moves only while a button is held down.
        setMouseTracking(true);
        // A form is laid out as it was designed, left to right with its
        // texts: Qt's translation for a right-to-left language would turn
        // its controls' own parts (a check box's square, a group box's
        // caption) around and leave the form's positions as they are.
        setLayoutDirection(Qt::LeftToRight);
    }

protected:
    void resizeEvent(QResizeEvent* Event) override
    {
        CallFromEventLoop([&] { form_.WidgetResized(Event->size().width(), Event->size().height()); });
    }

private:
    TForm& form_;
};

namespace {

// The leading colon makes Qt look in the resources built into the program: a form of class
// TFormMain is read from :/forms/TFormMain.dfm.
std::string ReadFormResource(std::string_view ClassName)
{
    const QString path = ":/forms/" + ToQString(std::string(ClassName)) + ".dfm";
    QFile resource(path);
    if (!resource.open(QIODevice::ReadOnly))
        throw EFormReadError("No form description for " + std::string(ClassName));
    return resource.readAll().toStdString();
}

// The windowed controls below Parent in the order the Tab key visits them.
void CollectTabOrder(const TWinControl& Parent, std::vector<TWinControl*>& Order)
{
    std::vector<TWinControl*> children;
    for (TControl* control : Parent.Controls())
        if (auto* windowed = dynamic_cast<TWinControl*>(control))
            children.push_back(windowed);
    // The sort is stable, so controls with equal TabOrder keep their order in Controls().
    std::stable_sort(children.begin(), children.end(),
        [](const TWinControl* a, const TWinControl* b) { return a->TabOrder < b->TabOrder; });
    for (TWinControl* child : children) {
        // A control comes before its own children, and these before its next sibling: with B at 0
        // and A at 1 holding C, the order is B, A, C.
        Order.push_back(child);
        CollectTabOrder(*child, Order);
    }
}

} // namespace

// The widget is made before the TWinControl base is constructed, so the widget's constructor may
// keep the reference to the form but must not call the form through it.
TForm::TForm(TComponent* AOwner) : TWinControl(AOwner, std::make_unique<TFormWidget>(*this))
{
    ColorChanged();
}

TForm::~TForm() = default;

// Call this on a fully constructed form: ClassName and Published are virtual, and during TForm's
// own constructor they would not reach the derived class.
void TForm::Create()
{
    CreateFrom(ReadFormResource(ClassName()));
}

void TForm::CreateFrom(std::string_view Description)
{
    TFormReader::ReadRoot(*this, Published(), Description);
    // Tested only now because the description itself may have set OnCreate. The handler finds the
    // published fields assigned and the layout done.
    if (OnCreate)
        OnCreate(this);
}

void TForm::Show()
{
    WidgetOf(*this).show();
}

void TForm::SetFont(const TFont& Font)
{
    font_ = Font;
    QWidget& widget = WidgetOf(*this);
    widget.setFont(ToQFont(font_));
    // A QFont carries no colour, so the font's colour goes into a copy of the palette, which is
    // then set back.
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, ToQColor(font_.Color));
    widget.setPalette(palette);
}

bool TForm::ReadProperty(std::string_view Name, const TPropertyValue& Value, TFormReader& Reader)
{
    // "Font.Height" goes on as "Height". An unknown part of the font is not offered to
    // TWinControl; the false goes straight back to the reader, which reports the full name.
    if (Name.starts_with("Font."))
        return ReadFontProperty(Name.substr(5), Value);
    if (Name == "OnCreate")
        OnCreate = Reader.NotifyEvent(Value);
    else if (Name == "PixelsPerInch")
        PixelsPerInch = Value.AsInteger();
    else if (Name == "TextHeight")
        TextHeight = Value.AsInteger();
    else
        return TWinControl::ReadProperty(Name, Value, Reader);
    return true;
}

bool TForm::ReadFontProperty(std::string_view Name, const TPropertyValue& Value)
{
    // The change is made on a copy, so a value that raises an error leaves the current font as it
    // is.
    TFont font = font_;
    if (Name == "Name")
        font.Name = Value.AsString();
    else if (Name == "Height")
        font.Height = Value.AsInteger();
    else if (Name == "Color")
        font.Color = ColorFromValue(Value);
    else if (Name == "Style")
        font.Style = FontStylesFromValue(Value);
    else if (Name == "Charset") {
        // The one accepted character set changes nothing in the font; any other is an error.
        if (Value.AsIdentifier() != "DEFAULT_CHARSET")
            throw EFormReadError("'" + Value.AsIdentifier() + "' is not a supported character set");
    } else
        return false;
    SetFont(font);
    return true;
}

void TForm::Loaded()
{
    // The reader calls this on the root after all other components, when the bounds and TabOrder
    // of each control have been read.
    Realign();
    ApplyTabOrder();
}

void TForm::ApplyTabOrder()
{
    std::vector<TWinControl*> order;
    CollectTabOrder(*this, order);
    QWidget* previous = nullptr;
    for (TWinControl* control : order) {
        QWidget& widget = WidgetOf(*control);
        // A control that takes no focus is left out without becoming previous, so its neighbours
        // are linked across it: A, a panel without focus, B gives the one link A to B.
        if (widget.focusPolicy() == Qt::NoFocus)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, &widget);
        previous = &widget;
    }
}

void TForm::BoundsChanged()
{
    QWidget& widget = WidgetOf(*this);
    widget.move(Left(), Top());
    // An outer size of 408 by 334 gives a client area of 400 by 300. A form smaller than its frame
    // gets 0, not a negative size.
    widget.resize(std::max(0, Width() - DesignFrameWidth), std::max(0, Height() - DesignFrameHeight));
}

void TForm::CaptionChanged()
{
    WidgetOf(*this).setWindowTitle(ToQString(Caption()));
}

void TForm::WidgetResized(int ClientWidth, int ClientHeight)
{
    // The reverse of BoundsChanged: a client area of 400 by 300 is stored as 408 by 334. A resize
    // event tells no position, so Left and Top are kept.
    StoreBounds(Bounds(Left(), Top(), ClientWidth + DesignFrameWidth, ClientHeight + DesignFrameHeight));
    Realign();
}
