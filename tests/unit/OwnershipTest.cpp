// Who frees what: an owner frees the components made for it, a control
// frees its widget and Qt never does, and the pointers the class library
// keeps to components it does not own turn null when those go.
#include "UnitGraphicHintWindow.h"

#include "support/FormFixture.h"

#include "classlib/HintWindow.h"
#include "classlib/SysUtils.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

namespace {

// The count of 1 at the end also shows that pointing the ref at a component does not call the
// handler; only the component's end does.
TEST(ComponentRef, TurnsNullAndTellsItsHolderOnceWhenTheComponentIsFreed)
{
    auto component = std::make_unique<TComponent>(nullptr);
    int heard = 0;
    TComponentRef<TComponent> ref([&heard] { ++heard; });
    ref = component.get();
    EXPECT_EQ(ref.Get(), component.get());
    component.reset();
    EXPECT_EQ(ref.Get(), nullptr);
    EXPECT_FALSE(ref);
    EXPECT_EQ(heard, 1);
}

TEST(ComponentRef, PointedElsewhereItNoLongerHearsOfTheFirst)
{
    auto first = std::make_unique<TComponent>(nullptr);
    // Declared before the counter and the ref, so it is destroyed after them: its own end finds no
    // ref left that could call the handler.
    TComponent second(nullptr);
    int heard = 0;
    TComponentRef<TComponent> ref([&heard] { ++heard; });
    ref = first.get();
    ref = &second;
    first.reset();
    EXPECT_EQ(ref.Get(), &second);
    EXPECT_EQ(heard, 0);
}

TEST(ComponentRef, AFreedRefIsNotToldOfTheComponentLater)
{
    auto component = std::make_unique<TComponent>(nullptr);
    int heard = 0;
    auto ref = std::make_unique<TComponentRef<TComponent>>([&heard] { ++heard; });
    *ref = component.get();
    // The ref goes while its component lives, the reverse of the first test, so it has to withdraw
    // from the component as it is destroyed.
    ref.reset();
    // Told through a freed ref, the component would call a freed handler,
    // which the sanitizers report.
    component.reset();
    EXPECT_EQ(heard, 0);
}

TEST(ComponentOwnership, TheOwnerFreesWhatWasMadeForIt)
{
    TComponent owner(nullptr);
    // The owner is named twice, in the constructor and by the call that takes the component over.
    // The returned reference is valid only until FreeComponent.
    TComponent& owned = owner.InsertComponent(std::make_unique<TComponent>(&owner));
    TComponentRef<TComponent> ref;
    ref = &owned;
    EXPECT_EQ(owner.ComponentCount(), 1);
    owner.FreeComponent(owned);
    EXPECT_EQ(ref.Get(), nullptr);
    EXPECT_EQ(owner.ComponentCount(), 0);
}

TEST(ComponentOwnership, ComponentsOfAnotherOwnerAreRefused)
{
    TComponent owner(nullptr);
    TComponent other(nullptr);
    // The constructor's argument alone enters nothing in the owner's list. This component names
    // other as its owner, yet other counts just 1 at the end, for the one inserted into it below.
    EXPECT_THROW(owner.InsertComponent(std::make_unique<TComponent>(&other)), Exception)
        << "made for another owner";
    EXPECT_THROW(owner.InsertComponent(std::make_unique<TComponent>(nullptr)), Exception) << "made without an owner";
    TComponent& owned = other.InsertComponent(std::make_unique<TComponent>(&other));
    EXPECT_THROW(owner.FreeComponent(owned), Exception) << "freed by another owner";
    EXPECT_EQ(owner.ComponentCount(), 0);
    EXPECT_EQ(other.ComponentCount(), 1);
}

TEST(WidgetOwnership, AParentFreedBeforeItsChildLeavesTheChildWholeAndOnItsOwn)
{
    auto box = std::make_unique<TGroupBox>(nullptr);
    auto button = std::make_unique<TButton>(nullptr);
    button->SetParent(box.get());
    button->SetCaption("Prova");
    ASSERT_EQ(WidgetOf(*button).parentWidget(), &WidgetOf(*box));

    // Qt deletes a widget's children along with it, so the box must let go of the button's widget
    // before its own is deleted. Otherwise the checks below would read a deleted widget.
    box.reset();
    EXPECT_EQ(button->Parent(), nullptr);
    EXPECT_EQ(WidgetOf(*button).parentWidget(), nullptr);
    // A widget without a parent is a window of its own to Qt, so a button cut loose must stay
    // hidden or it would appear alone on the screen.
    EXPECT_FALSE(WidgetOf(*button).isVisible());
    EXPECT_EQ(static_cast<QPushButton&>(WidgetOf(*button)).text(), "Prova") << "the child's widget is still its own";
    // Freeing the child now frees its widget once; under the sanitizers a
    // second free would fail the test.
    button.reset();
}

TEST(WidgetOwnership, AChildFreedFirstLeavesItsParentsList)
{
    TGroupBox box(nullptr);
    auto button = std::make_unique<TButton>(nullptr);
    button->SetParent(&box);
    ASSERT_EQ(box.Controls().size(), 1u);
    button.reset();
    // Two lists must agree: the parent's list of controls and Qt's list of child widgets, checked
    // next.
    EXPECT_TRUE(box.Controls().empty());
    EXPECT_TRUE(WidgetOf(box).findChildren<QWidget*>().isEmpty());
}

TEST(WidgetOwnership, EachWidgetLeadsBackToItsControl)
{
    TGroupBox box(nullptr);
    TPanel panel(nullptr);
    panel.SetParent(&box);
    EXPECT_EQ(ControlOfWidget(&WidgetOf(box)), &box);
    EXPECT_EQ(ControlOfWidget(&WidgetOf(panel)), &panel);
}

class HintOwnership : public FormFixture {
protected:
    // A button of the form's own, which the test may free without leaving
    // a field of the form pointing nowhere.
    TButton& AddHintedButton()
    {
        // The form has to be both the constructor's argument and the one inserting, as a component
        // made for another owner is refused with an exception.
        TButton& button = Form().InsertComponent(std::make_unique<TButton>(&Form()));
        button.SetParent(&Form());
        button.SetBounds(60, 105, 40, 20); // Over the empty lower half of the left group box.
        button.SetHint("Un pulsante in più");
        button.SetShowHint(true);
        return button;
    }

    // Counts windows of classes derived from THintWindow as well, since dynamic_cast accepts them;
    // a replaced window that was not freed would therefore raise the count.
    int HintWindowsOfTheApplication() const
    {
        int count = 0;
        for (int index = 0; index < Application->ComponentCount(); ++index)
            count += dynamic_cast<THintWindow*>(&Application->Components(index)) != nullptr;
        return count;
    }
};

TEST_F(HintOwnership, AControlFreedWhileItsHintShowsTakesTheHintWithIt)
{
    TButton& button = AddHintedButton();
    RestOn(button);
    ASSERT_NE(ShownHint(), nullptr);
    ASSERT_EQ(Hints().HintControl(), &button);

    // From here on the reference button is dangling, so the test asks only the manager and the
    // application.
    Form().FreeComponent(button);
    EXPECT_EQ(Hints().HintControl(), nullptr);
    EXPECT_EQ(Hints().State(), THintManager::TState::Idle);
    EXPECT_EQ(ShownHint(), nullptr);
}

TEST_F(HintOwnership, AControlFreedDuringThePauseStopsIt)
{
    TButton& button = AddHintedButton();
    PointAt(button);
    ASSERT_EQ(Hints().State(), THintManager::TState::Pausing);

    Form().FreeComponent(button);
    EXPECT_EQ(Hints().HintControl(), nullptr);
    EXPECT_FALSE(Clock().Running());
    // Advancing by the whole pause shows that no timeout left over from the freed button brings up
    // a hint.
    Clock().Advance(Application->HintPause());
    EXPECT_EQ(ShownHint(), nullptr);
}

TEST_F(HintOwnership, TheApplicationOwnsOneHintWindowAndFreesTheOneItReplaces)
{
    RestOn(*Form().ButtonChangeApplicationHintColor);
    // A ref instead of a plain pointer, because it is asked again after the window has been freed
    // and must then read as null.
    TComponentRef<THintWindow> standard;
    standard = ShownHint();
    ASSERT_TRUE(standard);
    EXPECT_EQ(standard->Owner(), Application);
    EXPECT_EQ(HintWindowsOfTheApplication(), 1);

    HintWindowClass = ClassRef<TGraphicHintWindow>();
    // The clock is not advanced: with one hint already showing, the next control's hint appears
    // without a pause. It is this new hint that needs a window of the new class and so replaces
    // the old one.
    PointAt(*Form().ButtonResetApplicationHint);
    EXPECT_FALSE(standard) << "the standard window was freed when the graphic one replaced it";
    ASSERT_NE(ShownHint(), nullptr);
    EXPECT_EQ(HintWindowsOfTheApplication(), 1);
}

// A host of the hint manager's own, whose owner component the test frees.
class TTestHintHost : public THintHost {
public:
    int HintPause() const override { return 300; }
    int HintHidePause() const override { return 0; }
    TColor HintColor() const override { return clRed; }
    bool ShowHint() const override { return true; }
    const THintWindowClass& HintWindowClass() const override { return *ClassRef<THintWindow>(); }
    const TScreen& Screen() const override { return screen_; }
    void DoShowHint(std::string& HintStr, bool&, THintInfo&) override { HintStr += " (ospite)"; }
    // Dereferences Owner, so the manager must not ask for the window's owner once the test has
    // reset it.
    TComponent& HintWindowOwner() override { return *Owner; }

    std::unique_ptr<TComponent> Owner = std::make_unique<TComponent>(nullptr);

private:
    TScreen screen_;
};

TEST(HintManagerHost, SettingsComeFromTheHostAndItsOwnerFreesTheWindow)
{
    std::vector<std::string> errors;
    Application->OnException = [&](TObject*, const std::exception& E) { errors.push_back(E.what()); };
    TTestHintHost host;
    auto clock = std::make_unique<TManualClock>();
    // Taken before the clock is moved into the manager; the test uses it to drive the time and
    // must not do so after the manager is gone.
    TManualClock& time = *clock;
    // Declared after the host it refers to, so it is destroyed first.
    THintManager hints(host, std::move(clock));
    TPanel panel(nullptr);
    panel.SetBounds(0, 0, 100, 40);
    panel.SetHint("Pannello");
    panel.SetShowHint(true);

    hints.MouseMoved(&panel, {10, 10});
    EXPECT_EQ(time.Remaining(), 300) << "the host's pause";
    // Exactly the pause that was left, so the hint is due at 300 and not later.
    time.Advance(300);
    THintWindow* window = hints.Window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->Visible());
    EXPECT_EQ(window->Caption(), "Pannello (ospite)");
    EXPECT_EQ(window->Color(), clRed);
    EXPECT_EQ(window->Owner(), host.Owner.get());
    EXPECT_FALSE(time.Running()) << "a hide pause of 0 leaves the hint up";

    // Frees the window while it is still showing, without the manager having hidden it first.
    host.Owner.reset();
    EXPECT_EQ(hints.Window(), nullptr) << "the owner freed the window; the manager kept no pointer to it";
    // Lets pending events run while the handler is still set, so that an error they report is
    // caught in errors.
    QCoreApplication::processEvents();
    // The handler holds a reference to the local errors and Application outlives this test, so it
    // is taken off before the vector goes.
    Application->OnException = nullptr;
    EXPECT_TRUE(errors.empty());
}

} // namespace
