// What assistive technologies learn from Tessivo through Qt's accessibility
// interfaces, and the keys that press a focused button.
#include "UnitGraphicHintWindow.h"

#include "support/FormFixture.h"

#include "classlib/HintWindow.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Qt caches the interface under its widget and owns it, so callers may hold the reference while
// the widget lives but must not delete it.
QAccessibleInterface& AccessibleOf(QWidget& Widget)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&Widget);
    EXPECT_NE(accessible, nullptr);
    return *accessible;
}

std::string DescriptionOf(TWinControl& Control)
{
    return AccessibleOf(WidgetOf(Control)).text(QAccessible::Description).toStdString();
}

class Accessibility : public FormFixture {};

// The texts are compared exactly, so the two spaces before "di evento" and the % marks of the
// panels count; the check box with an empty row is expected to have no description.
TEST_F(Accessibility, EveryControlDescribesItselfWithItsHintText)
{
    struct Row {
        std::string Control;
        std::string Description;
    };
    const std::vector<Row> rows{
        {"GroupBoxApplicationHint", "Customizzare i tooltip di applicazione"},
        {"ButtonChangeApplicationHintColor", "Cambia il colore dei tooltip per tutta l'applicazione"},
        {"ButtonChangeApplicationHintTimeOut", "Cambia la durata dei tooltip per tutta l'applicazione"},
        {"ButtonResetApplicationHint", "Annulla tutte le modifiche effettuate ai tooltip di applicazione"},
        {"CheckBoxApplicationCustomHint", "Visualizza un tooltip totalmente personalizzato nella grafica"},
        {"GroupBoxEventsHint", "Customizzare i tooltip di applicazione"},
        {"ButtonChangeEventHintColor", "Cambia il colore dei tooltip di evento"},
        {"ButtonChangeEventHintTimeOut", "Cambia la durata dei tooltip di evento"},
        {"ButtonResetEventHint", "Annulla tutte le modifiche effettuate ai tooltip  di evento"},
        {"PanelBlue", "%BLUE% Tooltip blu"},
        {"PanelGreen", "%GREE% Tooltip verde"},
        {"CheckBoxUseEvents", ""},
        {"CheckBoxEventCustomHint", "Visualizza un tooltip totalmente personalizzato nella grafica"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Control);
        // A missing name and a component that is no TWinControl both give null here, which stops
        // the test before the control is used.
        auto* control = dynamic_cast<TWinControl*>(Form().FindComponent(row.Control));
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(DescriptionOf(*control), row.Description);
    }
}

TEST_F(Accessibility, TheDescriptionIsThePartOfTheHintBeforeTheFirstBar)
{
    struct Row {
        std::string Hint;
        std::string Description;
    };
    // "Uno|Due|Tre" is cut at the first bar and gives "Uno"; a bar in first place leaves nothing
    // before it, so the description is empty even though the hint is not.
    const std::vector<Row> rows{
        {"Breve|Lungo e dettagliato", "Breve"},
        {"Uno|Due|Tre", "Uno"},
        {"|Solo la parte lunga", ""},
        {"Senza barra", "Senza barra"},
        {"", ""},
    };
    TButton& button = *Form().ButtonResetEventHint;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Hint);
        button.SetHint(row.Hint);
        EXPECT_EQ(button.Hint(), row.Hint) << "the control keeps its whole hint";
        EXPECT_EQ(DescriptionOf(button), row.Description);
    }
}

TEST_F(Accessibility, AShownHintIsAToolTipNamedByItsTextAndHiddenAfterwards)
{
    struct Row {
        const char* What;
        const THintWindowClass* WindowClass;
    };
    const std::vector<Row> rows{
        {"standard", ClassRef<THintWindow>()},
        {"graphic", ClassRef<TGraphicHintWindow>()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.What);
        // The class has to be set before the pointer rests on the button, because the hint window
        // shown by that step is the one examined.
        HintWindowClass = row.WindowClass;
        RestOn(*Form().ButtonChangeEventHintColor);
        THintWindow* hint = ShownHint();
        ASSERT_NE(hint, nullptr);
        QAccessibleInterface& accessible = AccessibleOf(WidgetOf(*hint));
        EXPECT_EQ(accessible.role(), QAccessible::ToolTip);
        EXPECT_EQ(accessible.text(QAccessible::Name).toStdString(), "Cambia il colore dei tooltip di evento");
        EXPECT_FALSE(accessible.state().invisible);

        // The same interface is asked again after the hint has gone, so the window must be hidden
        // and not destroyed for the reference to stay good.
        Hints().MouseLeft();
        EXPECT_TRUE(accessible.state().invisible);
    }
}

// A key pressed and released on the focused widget, as the window system
// delivers it.
void PressKey(Qt::Key Key, Qt::KeyboardModifiers Modifiers)
{
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    QKeyEvent press(QEvent::KeyPress, Key, Modifiers);
    // sendEvent delivers directly and returns after the widget has handled the event, so clicks
    // can be counted as soon as PressKey returns.
    QApplication::sendEvent(focused, &press);
    QKeyEvent release(QEvent::KeyRelease, Key, Modifiers);
    QApplication::sendEvent(focused, &release);
}

void Focus(TWinControl& Control)
{
    // The window system activates a window through an event of its own.
    WidgetOf(Control).activateWindow();
    // A widget gets the application's focus only in an active window, so the activation must be
    // delivered before setFocus and the check below.
    QCoreApplication::processEvents();
    WidgetOf(Control).setFocus();
    ASSERT_EQ(QApplication::focusWidget(), &WidgetOf(Control));
}

TEST_F(Accessibility, ReturnEnterAndSpaceClickTheFocusedButtonOtherKeysDoNot)
{
    struct Row {
        const char* What;
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        int Clicks;
    };
    const std::vector<Row> rows{
        {"Return", Qt::Key_Return, Qt::NoModifier, 1},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, 1},
        {"Space", Qt::Key_Space, Qt::NoModifier, 1},
        {"a letter", Qt::Key_A, Qt::NoModifier, 0},
        {"Escape", Qt::Key_Escape, Qt::NoModifier, 0},
    };
    TButton& button = *Form().ButtonResetEventHint;
    Focus(button);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.What);
        int clicks = 0;
        // Set again for each row, as the handler refers to that row's own counter.
        button.OnClick = [&](TObject* Sender) {
            EXPECT_EQ(Sender, &button);
            ++clicks;
        };
        PressKey(row.Key, row.Modifiers);
        EXPECT_EQ(clicks, row.Clicks);
    }
}

// Sends the press and the release apart, since PressKey would hide the state between them: down
// with 0 clicks, then 1 click.
TEST_F(Accessibility, ReturnClicksOnItsReleaseAsSpaceDoes)
{
    TButton& button = *Form().ButtonResetEventHint;
    Focus(button);
    int clicks = 0;
    button.OnClick = [&](TObject*) { ++clicks; };
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&WidgetOf(button), &press);
    // The cast is unchecked and relies on the button's widget being a QPushButton.
    EXPECT_TRUE(static_cast<QPushButton&>(WidgetOf(button)).isDown());
    EXPECT_EQ(clicks, 0) << "pressed down, not yet clicked";
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&WidgetOf(button), &release);
    EXPECT_EQ(clicks, 1);
}

// The counter runs across both keys: Return must leave it at 0 and the box unchecked, then Space
// takes it to 1 and checks the box, which also shows that keys do reach the box.
TEST_F(Accessibility, ReturnLeavesAFocusedCheckBoxAsItWas)
{
    TCheckBox& box = *Form().CheckBoxUseEvents;
    Focus(box);
    int clicks = 0;
    box.OnClick = [&](TObject*) { ++clicks; };
    PressKey(Qt::Key_Return, Qt::NoModifier);
    EXPECT_FALSE(box.Checked());
    EXPECT_EQ(clicks, 0);
    PressKey(Qt::Key_Space, Qt::NoModifier);
    EXPECT_TRUE(box.Checked()) << "Space still toggles it";
    EXPECT_EQ(clicks, 1);
}

} // namespace
