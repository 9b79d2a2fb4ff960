// The main window as its description builds it, against the designed layout.
#include "support/FormFixture.h"

#include "classlib/private/ControlWidget.h"
#include "classlib/private/QtBridge.h"

#include <QApplication>
#include <QIcon>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

#include <string>
#include <vector>

namespace {

// Checks a live main window, reached through the fixture's Form(), against values written out by
// hand. A static table of expected controls drives the first test, which finds the components by
// name; the later tests read properties directly or cross from a control to its Qt widget with
// WidgetOf, to see what font, colour, focus order and size arrive there. The last fixture turns
// the whole application right to left before its base class sets up, and has to turn it back,
// since that direction is shared by the process.
enum class HintFlag { Own, Parent };

struct ExpectedControl {
    std::string Name;
    std::string Class;
    std::string Parent;
    // Relative to the parent, as left, top, width and height: the second group box starts at 169,
    // where the first ends, and 169 + 320 gives the form's client width of 489.
    TRect Bounds;
    std::string Caption;
    std::string Hint;
    // Counted separately within each parent, so it starts again at 0 in both group boxes.
    int TabOrder;
    // Own stands for ParentShowHint being false, Parent for its being true.
    HintFlag Flag;
    // Whether OnClick must be assigned. A false is checked too, so giving CheckBoxUseEvents a
    // click handler would fail the test.
    bool Clickable;
};

const std::vector<ExpectedControl>& DesignedControls()
{
    // Built at the first call and handed out by reference afterwards. Within a group box the rows
    // follow the tab order, not the position: the Annulla button at top 128 comes before the check
    // box at top 88. Texts are compared character for character, spaces and the %BLUE% and %GREE%
    // prefixes included.
    static const std::vector<ExpectedControl> rows{
        {"GroupBoxApplicationHint", "TGroupBox", "FormTessivo", Bounds(0, 0, 169, 161), "Application Tooltip",
            "Customizzare i tooltip di applicazione", 0, HintFlag::Own, false},
        {"ButtonChangeApplicationHintColor", "TButton", "GroupBoxApplicationHint", Bounds(8, 24, 145, 25), "Colore",
            "Cambia il colore dei tooltip per tutta l'applicazione", 0, HintFlag::Own, true},
        {"ButtonChangeApplicationHintTimeOut", "TButton", "GroupBoxApplicationHint", Bounds(8, 56, 145, 25), "Durata",
            "Cambia la durata dei tooltip per tutta l'applicazione", 1, HintFlag::Parent, true},
        {"ButtonResetApplicationHint", "TButton", "GroupBoxApplicationHint", Bounds(8, 128, 145, 25), "Annulla",
            "Annulla tutte le modifiche effettuate ai tooltip di applicazione", 2, HintFlag::Parent, true},
        {"CheckBoxApplicationCustomHint", "TCheckBox", "GroupBoxApplicationHint", Bounds(8, 88, 145, 17),
            "Tooltip grafico", "Visualizza un tooltip totalmente personalizzato nella grafica", 3, HintFlag::Parent, true},
        {"GroupBoxEventsHint", "TGroupBox", "FormTessivo", Bounds(169, 0, 320, 161), "Tooltip di evento",
            "Customizzare i tooltip di applicazione", 1, HintFlag::Own, false},
        {"ButtonChangeEventHintColor", "TButton", "GroupBoxEventsHint", Bounds(8, 40, 113, 25), "Colore",
            "Cambia il colore dei tooltip di evento", 0, HintFlag::Own, true},
        {"ButtonChangeEventHintTimeOut", "TButton", "GroupBoxEventsHint", Bounds(8, 72, 113, 25), "Durata",
            "Cambia la durata dei tooltip di evento", 1, HintFlag::Parent, true},
        {"ButtonResetEventHint", "TButton", "GroupBoxEventsHint", Bounds(8, 128, 113, 25), "Annulla",
            "Annulla tutte le modifiche effettuate ai tooltip  di evento", 2, HintFlag::Parent, true},
        {"PanelBlue", "TPanel", "GroupBoxEventsHint", Bounds(128, 40, 185, 48), "ToolTip BLU", "%BLUE% Tooltip blu", 3,
            HintFlag::Parent, false},
        {"PanelGreen", "TPanel", "GroupBoxEventsHint", Bounds(128, 96, 185, 57), "ToolTip Verde", "%GREE% Tooltip verde",
            4, HintFlag::Parent, false},
        {"CheckBoxUseEvents", "TCheckBox", "GroupBoxEventsHint", Bounds(8, 16, 305, 17), "Usa tooltip da evento", "", 5,
            HintFlag::Parent, false},
        {"CheckBoxEventCustomHint", "TCheckBox", "GroupBoxEventsHint", Bounds(8, 104, 113, 17), "Tooltip grafico",
            "Visualizza un tooltip totalmente personalizzato nella grafica", 6, HintFlag::Parent, true},
    };
    return rows;
}

class FormTessivoLayout : public FormFixture {};

// The next widget in the focus chain that the Tab key stops at.
QWidget* NextTabStop(QWidget& From)
{
    // The focus chain is a ring, so the walk ends at From itself when no other widget takes the
    // Tab key. The policy is tested as a bit because Qt's StrongFocus and WheelFocus contain
    // TabFocus; comparing for equality would pass over them.
    QWidget* next = From.nextInFocusChain();
    while (next != &From && !(next->focusPolicy() & Qt::TabFocus))
        next = next->nextInFocusChain();
    return next;
}

TEST_F(FormTessivoLayout, EveryControlIsBuiltAsDesigned)
{
    for (const ExpectedControl& row : DesignedControls()) {
        SCOPED_TRACE(row.Name);
        // The cast also gives null for a component that is not a control, so a name that belongs
        // to the wrong kind of component stops at the next check.
        auto* control = dynamic_cast<TControl*>(Form().FindComponent(row.Name));
        // An ASSERT leaves the whole test, not just this round of the loop, so the rows after a
        // missing control are not looked at.
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->ClassName(), row.Class);
        ASSERT_NE(control->Parent(), nullptr);
        EXPECT_EQ(control->Parent()->Name(), row.Parent);
        EXPECT_EQ(control->BoundsRect(), row.Bounds);
        EXPECT_EQ(control->Caption(), row.Caption);
        EXPECT_EQ(control->Hint(), row.Hint);
        EXPECT_EQ(control->TabOrder, row.TabOrder);
        EXPECT_EQ(control->ParentShowHint(), row.Flag == HintFlag::Parent);
        // Holds for the Parent rows as well, although the form's own ShowHint is off: they inherit
        // from their group box, whose row is Own. Making a group box inherit from the form would
        // silence its children too.
        EXPECT_TRUE(control->EffectiveShowHint());
        EXPECT_EQ(bool(control->OnClick), row.Clickable);
    }
    EXPECT_EQ(Form().GroupBoxApplicationHint->Align, alLeft);
    EXPECT_EQ(Form().GroupBoxEventsHint->Align, alLeft);
}

TEST_F(FormTessivoLayout, PublishedFieldsHoldTheirComponents)
{
    // Holds the 13 controls of the table above and the two components that are not controls,
    // ColorDialog and ApplicationEvents: 15 in all.
    const std::vector<std::pair<std::string, TComponent*>> fields{
        {"ColorDialog", Form().ColorDialog},
        {"GroupBoxApplicationHint", Form().GroupBoxApplicationHint},
        {"ButtonChangeApplicationHintColor", Form().ButtonChangeApplicationHintColor},
        {"ButtonChangeApplicationHintTimeOut", Form().ButtonChangeApplicationHintTimeOut},
        {"ButtonResetApplicationHint", Form().ButtonResetApplicationHint},
        {"GroupBoxEventsHint", Form().GroupBoxEventsHint},
        {"ButtonChangeEventHintColor", Form().ButtonChangeEventHintColor},
        {"ButtonChangeEventHintTimeOut", Form().ButtonChangeEventHintTimeOut},
        {"ButtonResetEventHint", Form().ButtonResetEventHint},
        {"ApplicationEvents", Form().ApplicationEvents},
        {"PanelBlue", Form().PanelBlue},
        {"PanelGreen", Form().PanelGreen},
        {"CheckBoxUseEvents", Form().CheckBoxUseEvents},
        {"CheckBoxApplicationCustomHint", Form().CheckBoxApplicationCustomHint},
        {"CheckBoxEventCustomHint", Form().CheckBoxEventCustomHint},
    };
    // Catches a component that the form owns but that has no entry here; the loop below can only
    // check the names it is given.
    EXPECT_EQ(Form().ComponentCount(), int(fields.size()));
    for (const auto& [name, field] : fields) {
        SCOPED_TRACE(name);
        EXPECT_EQ(field, Form().FindComponent(name));
    }
}

TEST_F(FormTessivoLayout, WindowAndComponentsHaveTheirDesignedProperties)
{
    EXPECT_EQ(Form().Name(), "FormTessivo");
    EXPECT_EQ(Form().Caption(), "Tessivo");
    // The outer rectangle, frame and caption included: 497 x 195 around a client area of 489 x
    // 161, so 8 pixels more in width and 34 in height.
    EXPECT_EQ(Form().BoundsRect(), Bounds(188, 161, 497, 195));
    EXPECT_EQ(Form().ClientWidth(), 489);
    EXPECT_EQ(Form().ClientHeight(), 161);
    EXPECT_EQ(Form().Color(), clBtnFace);
    EXPECT_EQ(Form().Font().Name, "MS Sans Serif");
    // A negative height measures the characters without the internal leading. At 96 pixels per
    // inch 11 pixels are 11 * 72 / 96 = 8.25 points, hence the size of 8 on the next line.
    EXPECT_EQ(Form().Font().Height, -11);
    EXPECT_EQ(Form().Font().Size(), 8);
    EXPECT_EQ(Form().Font().Color, clWindowText);
    EXPECT_TRUE(Form().Font().Style.empty());
    EXPECT_FALSE(Form().ShowHint());
    EXPECT_FALSE(Form().EffectiveShowHint());
    EXPECT_TRUE(bool(Form().OnCreate));
    EXPECT_EQ(Form().PixelsPerInch, 96);
    EXPECT_EQ(Form().TextHeight, 13);
    EXPECT_TRUE(Form().ColorDialog->Ctl3D);
    EXPECT_EQ(Form().ColorDialog->Color, clBlack);
    EXPECT_TRUE(bool(Form().ApplicationEvents->OnShowHint));
    EXPECT_FALSE(Form().CheckBoxUseEvents->Checked());
    EXPECT_FALSE(Form().CheckBoxApplicationCustomHint->Checked());
    EXPECT_FALSE(Form().CheckBoxEventCustomHint->Checked());
}

TEST_F(FormTessivoLayout, TheFormsFontAndColourReachItsWidgets)
{
    const QColor windowText = ToQColor(clWindowText);
    // One of each kind: the form, a group box, a button, a check box and a panel, so that a kind
    // of widget that does not take over the form's font shows up by name.
    for (TWinControl* control : std::vector<TWinControl*>{&Form(), Form().GroupBoxEventsHint,
             Form().ButtonChangeApplicationHintColor, Form().CheckBoxUseEvents, Form().PanelBlue}) {
        SCOPED_TRACE(control->Name());
        const QWidget& widget = WidgetOf(*control);
        // QFont::family() gives the family asked for, not the one the system found, so this holds
        // on a machine without that font.
        EXPECT_EQ(widget.font().family(), "MS Sans Serif");
        EXPECT_EQ(widget.font().pixelSize(), 11);
        EXPECT_FALSE(widget.font().bold());
        EXPECT_EQ(widget.palette().color(QPalette::WindowText), windowText);
    }
    EXPECT_EQ(WidgetOf(Form()).palette().color(QPalette::Window), ToQColor(clBtnFace));
    // Without this flag Qt need not fill the widget with its palette's window colour, and the
    // colour checked above might never be seen.
    EXPECT_TRUE(WidgetOf(Form()).autoFillBackground());
}

// The icon comes once the first window has been painted.
TEST_F(FormTessivoLayout, TheIconIsTheApplicationsAndTheWindows)
{
    // The order matters: pending events go first, repaint() then paints at once instead of
    // queueing a request, and the second round delivers whatever that paint has queued.
    QCoreApplication::processEvents();
    WidgetOf(Form()).repaint();
    QCoreApplication::processEvents();
    EXPECT_FALSE(QApplication::windowIcon().isNull());
    // value(0) gives an invalid size for an empty list, so an icon without sizes fails the
    // comparison instead of reading past the end.
    EXPECT_EQ(QApplication::windowIcon().availableSizes().value(0), QSize(32, 32));
    EXPECT_FALSE(WidgetOf(Form()).windowIcon().isNull());
}

TEST_F(FormTessivoLayout, TabKeyVisitsControlsInTabOrder)
{
    // The panels have tab orders 3 and 4 in their group box but are not stops, so
    // ButtonResetEventHint (2) is followed by CheckBoxUseEvents (5). The second group box
    // continues where the first one ends.
    const std::vector<TWinControl*> expected{
        Form().ButtonChangeApplicationHintColor, Form().ButtonChangeApplicationHintTimeOut,
        Form().ButtonResetApplicationHint, Form().CheckBoxApplicationCustomHint, Form().ButtonChangeEventHintColor,
        Form().ButtonChangeEventHintTimeOut, Form().ButtonResetEventHint, Form().CheckBoxUseEvents,
        Form().CheckBoxEventCustomHint,
    };
    // Compares neighbouring pairs, so nine controls give eight checks; the step from the last back
    // to the first is not among them.
    for (std::size_t index = 0; index + 1 < expected.size(); ++index) {
        SCOPED_TRACE(expected[index]->Name());
        EXPECT_EQ(NextTabStop(WidgetOf(*expected[index])), &WidgetOf(*expected[index + 1]));
    }
}

TEST_F(FormTessivoLayout, WideningKeepsGroupBoxesLeftAndFullHeight)
{
    // Starts from the designed 489 x 161. At 1000 x 300 the boxes are still 169 and 320 wide, now
    // 300 high, and the remaining 511 pixels on the right stay free.
    for (const int clientWidth : {489, 700, 1000}) {
        for (const int clientHeight : {161, 300}) {
            SCOPED_TRACE(std::to_string(clientWidth) + "x" + std::to_string(clientHeight));
            // QWidget::resize() sets the size without the window frame, which is why the form's
            // Width is expected to be larger by DesignFrameWidth: 489 + 8 = 497.
            WidgetOf(Form()).resize(clientWidth, clientHeight);
            EXPECT_EQ(Form().GroupBoxApplicationHint->BoundsRect(), Bounds(0, 0, 169, clientHeight));
            EXPECT_EQ(Form().GroupBoxEventsHint->BoundsRect(), Bounds(169, 0, 320, clientHeight));
            EXPECT_EQ(Form().Width(), clientWidth + TForm::DesignFrameWidth);
        }
    }
}

// A right-to-left language (Qt's translation of itself says which) turns
// the application's layouts around; the main window keeps the one it was
// designed with, its texts being Italian. Run again in Persian and Arabic
// locales, where the translation does it; here the application is turned
// around by hand as well.
class FormLayoutDirection : public FormFixture {
protected:
    void SetUp() override
    {
        // Saved and changed before the base class sets up, so that what it builds comes up under
        // the reversed direction.
        direction_ = QApplication::layoutDirection();
        QApplication::setLayoutDirection(Qt::RightToLeft);
        FormFixture::SetUp();
    }
    void TearDown() override
    {
        // The reverse of SetUp: the base class tears down first, and only then does the
        // application get its direction back for the tests that follow.
        FormFixture::TearDown();
        QApplication::setLayoutDirection(direction_);
    }

private:
    Qt::LayoutDirection direction_ = Qt::LeftToRight;
};

TEST_F(FormLayoutDirection, MainWindowStaysLeftToRightWithTheSquaresWhereTheyWereDesigned)
{
    EXPECT_TRUE(WidgetOf(Form()).isLeftToRight());
    // findChildren searches the whole tree, so controls inside the group boxes are covered along
    // with the boxes themselves.
    for (const QWidget* widget : WidgetOf(Form()).findChildren<QWidget*>()) {
        SCOPED_TRACE(widget->objectName().toStdString());
        EXPECT_TRUE(widget->isLeftToRight());
    }
    // The check box's square, where a click toggles it, stands at its left end.
    for (TCheckBox* box : {Form().CheckBoxApplicationCustomHint, Form().CheckBoxEventCustomHint, Form().CheckBoxUseEvents}) {
        SCOPED_TRACE(box->Name());
        QWidget& widget = WidgetOf(*box);
        QStyleOptionButton option;
        // Copies the widget's rectangle, state and layout direction into the option. The style
        // places the indicator by that direction, so a mirrored check box 145 pixels wide would
        // have its square beyond the middle at 72.
        option.initFrom(&widget);
        const QRect square = widget.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, &widget);
        EXPECT_LT(square.center().x(), widget.width() / 2);
    }
}

} // namespace
