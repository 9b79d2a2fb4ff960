// Which control the mouse is over, looked up from a position inside the
// window, and that the hint manager is told that control even when the
// event's global position does not map back to it, as on monitors of
// different scales.
#include "support/FormFixture.h"

#include "classlib/QtBridge.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <functional>
#include <vector>

namespace {

class ControlLookup : public FormFixture {};

struct PlaceInWindow {
    const char* What;
    QPoint Position;
    std::function<TWinControl*(TFormTessivo&)> Expected;
};

TEST_F(ControlLookup, FindsTheInnermostControlAtAWindowPosition)
{
    const std::vector<PlaceInWindow> places{
        {"left colour button", {80, 36}, [](TFormTessivo& f) { return f.ButtonChangeApplicationHintColor; }},
        {"right colour button", {169 + 64, 52}, [](TFormTessivo& f) { return f.ButtonChangeEventHintColor; }},
        {"left reset button, bottom-right pixel", {8 + 144, 128 + 24}, [](TFormTessivo& f) { return f.ButtonResetApplicationHint; }},
        {"empty part of the left group box", {80, 115}, [](TFormTessivo& f) { return f.GroupBoxApplicationHint; }},
        {"empty part of the right group box", {169 + 60, 156}, [](TFormTessivo& f) { return f.GroupBoxEventsHint; }},
        {"blue panel", {169 + 220, 64}, [](TFormTessivo& f) { return f.PanelBlue; }},
        {"green panel", {169 + 220, 124}, [](TFormTessivo& f) { return f.PanelGreen; }},
        {"right of everything: the form", {600, 50}, [](TFormTessivo& f) { return &f; }},
        {"above and left of the window: the form", {-5, -5}, [](TFormTessivo& f) { return &f; }},
    };
    for (const PlaceInWindow& place : places) {
        SCOPED_TRACE(place.What);
        EXPECT_EQ(ControlAtWindowPosition(WidgetOf(Form()), place.Position), place.Expected(Form()));
    }
}

TEST_F(ControlLookup, TheHintFollowsTheLocalPositionAndIsPlacedAtTheGlobalOne)
{
    // Across monitors of different scales the global position Qt reports
    // maps back to another place in the window: here, to an empty part of
    // the left group box, whose hint is another.
    QWidget& button = WidgetOf(*Form().ButtonChangeApplicationHintColor);
    const QPoint local(20, 10);
    const QPoint global = WidgetOf(*Form().GroupBoxApplicationHint).mapToGlobal(QPoint(80, 115));
    QMouseEvent move(QEvent::MouseMove, local, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&button, &move);
    Clock().Advance(Application->HintPause());
    EXPECT_EQ(Hints().HintControl(), Form().ButtonChangeApplicationHintColor);
    ASSERT_NE(ShownHint(), nullptr);
    EXPECT_EQ(ShownHint()->Caption(), "Cambia il colore dei tooltip per tutta l'applicazione");
    EXPECT_EQ(ShownHint()->Left(), global.x());
    EXPECT_EQ(ShownHint()->Top(), global.y() + THintManager::CursorHeightMargin);
}

} // namespace
