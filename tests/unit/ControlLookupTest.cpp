// Which control the mouse is over, looked up from a position inside the
// window, and that the hint manager is told that control even when the
// event's global position does not map back to it, as on monitors of
// different scales.
#include "support/SampleForm.h"

#include "classlib/private/ControlWidget.h"
#include "classlib/private/QtBridge.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <functional>
#include <vector>

namespace {

class ControlLookup : public SampleFormFixture {};

struct PlaceInWindow {
    const char* What;
    QPoint Position;
    std::function<TWinControl*(TSampleHintForm&)> Expected;
};

TEST_F(ControlLookup, FindsTheInnermostControlAtAWindowPosition)
{
    const std::vector<PlaceInWindow> places{
        {"first button", {80, 20}, [](TSampleHintForm& f) { return f.ButtonFirst; }},
        {"second button", {80, 52}, [](TSampleHintForm& f) { return f.ButtonSecond; }},
        {"second button, bottom-right pixel", {8 + 139, 40 + 24}, [](TSampleHintForm& f) { return f.ButtonSecond; }},
        {"right below the second button: the panel", {8 + 139, 40 + 25}, [](TSampleHintForm& f) { return f.PanelButtons; }},
        {"empty area of the panel", {80, 150}, [](TSampleHintForm& f) { return f.PanelButtons; }},
        {"tagged panel", {235, 38}, [](TSampleHintForm& f) { return f.PanelTagged; }},
        {"panel whose hints are off", {235, 110}, [](TSampleHintForm& f) { return f.PanelSilent; }},
        {"right of everything: the form", {600, 50}, [](TSampleHintForm& f) { return &f; }},
        {"above and left of the window: the form", {-5, -5}, [](TSampleHintForm& f) { return &f; }},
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
    // the panel, whose hint is another.
    QWidget& button = WidgetOf(*Form().ButtonFirst);
    const QPoint local(20, 10);
    const QPoint global = WidgetOf(*Form().PanelButtons).mapToGlobal(QPoint(80, 150));
    QMouseEvent move(QEvent::MouseMove, local, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&button, &move);
    Clock().Advance(Application->HintPause());
    EXPECT_EQ(Hints().HintControl(), Form().ButtonFirst);
    ASSERT_NE(ShownHint(), nullptr);
    EXPECT_EQ(ShownHint()->Caption(), TSampleHintForm::FirstHint);
    EXPECT_EQ(ShownHint()->Left(), global.x());
    EXPECT_EQ(ShownHint()->Top(), global.y() + THintManager::CursorHeightMargin);
}

} // namespace
