// A modal window counts as a dismissal: once a dialog or an error box has
// closed with the pointer still on a control, that control's hint stays
// away until the pointer has left it, whatever the window's coming and
// going made Qt send.
#include "support/FormFixture.h"
#include "support/HintPicture.h"
#include "support/SampleForm.h"

#include "UnitGraphicHintWindow.h"

#include "classlib/HintWindow.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QEnterEvent>
#include <QMouseEvent>

#include <functional>
#include <string>
#include <vector>

namespace {

using TState = THintManager::TState;

class ModalDismissal : public SampleFormFixture {};

// An application-modal dialog over a window, and the pointer moving over it
// to a point on the screen, as Qt reports the motion, where the window
// system then has it.
class ModalDialog : public QDialog {
public:
    explicit ModalDialog(QWidget* Over) : QDialog(Over) { setWindowModality(Qt::ApplicationModal); }

    void MovePointerTo(QPoint Screen)
    {
        QCursor::setPos(Screen);
        QMouseEvent move(QEvent::MouseMove, mapFromGlobal(Screen), Screen, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(this, &move);
        QCoreApplication::processEvents();
    }
};

TEST_F(ModalDismissal, TheHintStaysAwayUntilThePointerLeavesItsControl)
{
    TButton& colour = *Form().ButtonFirst;
    PlacePointerOn(colour);
    RestOn(colour);
    ASSERT_NE(ShownHint(), nullptr);

    ModalDialog dialog(&WidgetOf(Form()));
    dialog.show();
    EXPECT_EQ(ShownHint(), nullptr);
    EXPECT_EQ(Hints().State(), TState::Blocked);
    // The dialog covers the window: the pointer leaves it and moves over the dialog.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&WidgetOf(Form()), &leave);
    EXPECT_EQ(Hints().State(), TState::Blocked);
    dialog.hide();
    EXPECT_EQ(Hints().State(), TState::Spent);

    PointerEntersAgain(colour);
    ExpectNoHintFor(10000);
    PointAt(colour, {3, 3});
    ExpectNoHintFor(10000);

    PointAt(*Form().ButtonSecond);
    Clock().Advance(Application->HintPause());
    ASSERT_NE(ShownHint(), nullptr) << "another control's hint shows after the pause";
    PointAt(colour);
    EXPECT_NE(ShownHint(), nullptr) << "and the first control's again, once the pointer has left it";
}

// On X11, Qt sends the window under the pointer its leave while the modal
// window is being shown, before the window learns it is blocked.
class LeaveBeforeBlock : public QObject {
public:
    explicit LeaveBeforeBlock(QWidget& Beneath) : beneath_(Beneath) {}

protected:
    bool eventFilter(QObject*, QEvent* Event) override
    {
        if (Event->type() == QEvent::Show) {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(&beneath_, &leave);
        }
        return false;
    }

private:
    QWidget& beneath_;
};

TEST_F(ModalDismissal, TheLeaveThatAModalWindowCausesIsNoLeaving)
{
    TButton& colour = *Form().ButtonFirst;
    PlacePointerOn(colour);
    RestOn(colour);
    ModalDialog dialog(&WidgetOf(Form()));
    LeaveBeforeBlock x11Order(WidgetOf(Form()));
    dialog.installEventFilter(&x11Order);
    dialog.show();
    EXPECT_EQ(Hints().State(), TState::Blocked);
    EXPECT_EQ(Hints().HintControl(), &colour) << "the control under the pointer is remembered";
    dialog.hide();
    PointerEntersAgain(colour);
    ExpectNoHintFor(10000);
}

TEST_F(ModalDismissal, AfterItClosesOnlyAPointerThatMovesBringsAHint)
{
    RestOn(*Form().ButtonFirst);
    ModalDialog dialog(&WidgetOf(Form()));
    dialog.show();
    // The pointer goes to the dialog's button, which stands over another control.
    TButton& reset = *Form().ButtonSecond;
    const QPoint overReset = WidgetOf(reset).mapToGlobal(QPoint(reset.Width() / 2, reset.Height() / 2));
    dialog.MovePointerTo(overReset);
    dialog.hide();
    PointerEntersAgain(reset);
    ExpectNoHintFor(10000);
    EXPECT_EQ(Hints().State(), TState::Spent);

    PointAt(reset, {reset.Width() / 2 + 3, reset.Height() / 2});
    Clock().Advance(Application->HintPause());
    EXPECT_NE(ShownHint(), nullptr) << "the pointer moved on the other control: its hint shows";
}

TEST_F(ModalDismissal, APointerThatLeftTheControlWhileTheWindowWasOpenBringsItsHintWhenItComesBack)
{
    struct Case {
        const char* What;
        // Where the pointer goes while the dialog is open.
        std::function<void(ModalDialog& Dialog, TButton& Control)> WhileOpen;
        bool HintOnReturn;
    };
    const std::vector<Case> cases{
        {"to the dialog's button, outside the main window",
            [this](ModalDialog& Dialog, TButton&) {
                Dialog.MovePointerTo(WidgetOf(Form()).mapToGlobal(QPoint(WidgetOf(Form()).width() + 40, 20)));
            },
            true},
        {"about the dialog where it stands over the control",
            [](ModalDialog& Dialog, TButton& Control) { Dialog.MovePointerTo(WidgetOf(Control).mapToGlobal(QPoint(2, 2))); },
            false},
        // As a fast mouse or a second pointing device takes it: the
        // application hears of no move.
        {"off every window, straight from the control",
            [this](ModalDialog&, TButton&) { PlacePointerAt(WidgetOf(Form()).frameGeometry().topLeft() - QPoint(40, 40)); },
            true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.What);
        Hints().MouseLeft();
        TButton& colour = *Form().ButtonFirst;
        PlacePointerOn(colour);
        RestOn(colour);
        ASSERT_NE(ShownHint(), nullptr);
        ModalDialog dialog(&WidgetOf(Form()));
        dialog.show();
        row.WhileOpen(dialog, colour);
        dialog.hide();
        QCoreApplication::processEvents();

        PointAt(colour);
        PointAt(colour, {4, 4});
        Clock().Advance(Application->HintPause());
        EXPECT_EQ(ShownHint() != nullptr, row.HintOnReturn);
    }
}

TEST_F(ModalDismissal, NestedModalWindowsEndWithTheLast)
{
    RestOn(*Form().ButtonFirst);
    ModalDialog outer(&WidgetOf(Form()));
    outer.show();
    {
        ModalDialog inner(&outer);
        inner.show();
        inner.hide();
    }
    EXPECT_EQ(Hints().State(), TState::Blocked) << "the outer dialog is still open";
    outer.hide();
    EXPECT_EQ(Hints().State(), TState::Spent);
}

// The program's own modal windows: its commands' dialogs and the error box
// about its graphic hint's picture.
class ModalCommands : public FormFixture {};

struct ModalCommand {
    const char* What;
    std::function<TButton*(TFormTessivo&)> Button;
    std::function<void()> Answer;
};

TEST_F(ModalCommands, NoHintComesBackAfterACommandsDialogCloses)
{
    const std::vector<ModalCommand> commands{
        {"colour dialog confirmed", [](TFormTessivo& f) { return f.ButtonChangeApplicationHintColor; },
            [] { AnswerColorDialog(clGreen); }},
        {"colour dialog cancelled", [](TFormTessivo& f) { return f.ButtonChangeEventHintColor; },
            [] { AnswerColorDialog(std::nullopt); }},
        {"duration prompt", [](TFormTessivo& f) { return f.ButtonChangeApplicationHintTimeOut; },
            [] { AnswerDurationPrompt("3"); }},
        {"refused duration and its message box", [](TFormTessivo& f) { return f.ButtonChangeEventHintTimeOut; },
            [] {
                AnswerDurationPrompt("abc");
                AnswerMessageBox();
            }},
    };
    for (const ModalCommand& command : commands) {
        SCOPED_TRACE(command.What);
        Hints().MouseLeft();
        TButton& button = *command.Button(Form());
        PlacePointerOn(button);
        RestOn(button);
        command.Answer();
        Click(button);
        EXPECT_EQ(Hints().State(), TState::Spent);
        EXPECT_EQ(Hints().HintControl(), &button);
        PointerEntersAgain(button);
        ExpectNoHintFor(10000);
    }
}

TEST_F(ModalCommands, AnErrorBoxAboutAHintDoesNotBringItBack)
{
    const HintPicture picture;
    picture.Remove();
    HintWindowClass = ClassRef<TGraphicHintWindow>();
    TButton& colour = *Form().ButtonChangeApplicationHintColor;
    const auto message = AnswerMessageBox();
    PlacePointerOn(colour);
    RestOn(colour);
    ASSERT_NE(ShownHint(), nullptr);
    WidgetOf(*ShownHint()).grab(); // The paint that fails.
    QCoreApplication::processEvents(); // Its report, in a box answered from within.
    EXPECT_EQ(*message, "Cannot open file " + picture.Path() + ".");

    int boxes = 0;
    Application->OnException = [&](TObject*, const std::exception&) { ++boxes; };
    PointerEntersAgain(colour);
    ExpectNoHintFor(10000);
    EXPECT_EQ(boxes, 0) << "the box does not come back by itself";

    PointAt(*Form().GroupBoxApplicationHint, {80, 115});
    RestOn(colour);
    ASSERT_NE(ShownHint(), nullptr);
    WidgetOf(*ShownHint()).grab();
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes, 1) << "one box for the next failure, once the pointer has left and come back";
    // The picture is still missing: no report may reach the tests after this one.
    Hints().MouseLeft();
    QCoreApplication::processEvents();
}

} // namespace
