// A storm of input across every control while the settings change and
// another process keeps replacing the hint picture on disk: nothing may
// crash or hang, no hint may stay after the mouse leaves, and every failed
// paint is reported through the exception handling.
#include "support/BitmapFiles.h"
#include "support/ChildProcess.h"
#include "support/FormFixture.h"
#include "support/HintPicture.h"

#include "UnitGraphicHintWindow.h"

#include "classlib/HintWindow.h"

#include <QApplication>
#include <QWidget>
#include <QKeyEvent>
#include <QMouseEvent>

#include <random>
#include <set>
#include <thread>
#include <unistd.h>

namespace {

// A child process that rewrites the picture over and over: valid, cut
// short, empty, missing, not a bitmap.
class PictureVandal {
public:
    // picture_ is constructed before pid_, so the path is settled when fork splits the process and
    // both sides name the same file. In the child fork returns 0 and Run never comes back, so the
    // test body goes on in the parent alone.
    PictureVandal() : pid_(fork())
    {
        if (pid_ == 0)
            Run();
    }
    ~PictureVandal() { KillProcess(pid_); }
    const std::string& Path() const { return picture_.Path(); }

private:
    [[noreturn]] void Run()
    {
        const std::string valid = SolidBitmap(12, 12, 200, 100, 0);
        const std::vector<std::string> variants{valid, valid.substr(0, 40), valid.substr(0, valid.size() - 7), "",
            "GIF89a nessuna bitmap"};
        for (std::size_t round = 0;; ++round) {
            // The variants repeat every 5 rounds and the removal every 6, so what follows a
            // missing file shifts: round 5 removes it and round 6 writes variant 1, round 11
            // removes it and round 12 writes variant 2.
            if (round % 6 == 5)
                picture_.Remove();
            else
                picture_.Write(variants[round % variants.size()]);
            usleep(300);
        }
    }

    // Declared first: the picture is put back after the child has stopped.
    const HintPicture picture_;
    pid_t pid_ = -1;
};

class HintStorm : public FormFixture {};

TEST_F(HintStorm, HundredThousandInputsWithSettingsAndPictureChanging)
{
    const PictureVandal vandal;
    // A machine as loaded as the sanitizers make it may read the picture
    // past the time limit.
    const std::set<std::string> knownReports{"Bitmap image is not valid", "Stream read error",
        "Cannot open file " + vandal.Path(), "Cannot read file " + vandal.Path() + " in time"};
    std::size_t reports = 0;
    Application->OnException = [&](TObject*, const std::exception& E) {
        ++reports;
        EXPECT_TRUE(knownReports.contains(E.what())) << E.what();
    };

    std::vector<TWinControl*> controls;
    for (int index = 0; index < Form().ComponentCount(); ++index)
        if (auto* control = dynamic_cast<TWinControl*>(&Form().Components(index)))
            controls.push_back(control);
    controls.push_back(&Form());

    // The fixed seed repeats the same sequence of picks; what the picture holds at a given step
    // still depends on the child's timing.
    std::mt19937 random(1215);
    const auto pick = [&](int Count) { return int(random() % unsigned(Count)); };
    const std::vector<std::string> durations{"0", "-1", "0.2", "1", "2.5", "0,5x"};
    const std::vector<TColor> colours{clRed, clBlue, clGreen, clInfoBk, clWhite};
    int shownGraphic = 0;
    for (int step = 0; step < 100000; ++step) {
        TWinControl& control = *controls[std::size_t(pick(int(controls.size())))];
        // Three of the 20 numbers press, type or leave; the other 17 move the pointer, so hints
        // get many chances to show between interruptions.
        switch (pick(20)) {
        case 0: {
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), WidgetOf(control).mapToGlobal(QPointF(1, 1)),
                Qt::RightButton, Qt::RightButton, Qt::NoModifier);
            QApplication::sendEvent(&WidgetOf(control), &press);
            break;
        }
        case 1: {
            QKeyEvent key(QEvent::KeyPress, pick(2) ? Qt::Key_Escape : Qt::Key_Z, Qt::NoModifier);
            QApplication::sendEvent(&WidgetOf(control), &key);
            break;
        }
        case 2: {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(&WidgetOf(Form()), &leave);
            EXPECT_EQ(ShownHint(), nullptr) << "a hint stayed after the mouse left";
            break;
        }
        default:
            // pick takes a remainder, so its Count may not be 0; the lower bound of 1 covers a
            // control without width or height.
            PointAt(control, {pick(std::max(1, control.Width())), pick(std::max(1, control.Height()))});
        }
        // About two steps in three move the clock by less than 600 ms, the rest by up to 2999, so
        // a hint may be cut off while waiting or outlast the default 2500 ms.
        Clock().Advance(pick(3) == 0 ? pick(3000) : pick(600));
        if (ShownHint() && typeid(*ShownHint()) == typeid(TGraphicHintWindow))
            ++shownGraphic;
        QCoreApplication::processEvents();

        // Step 0 counts too, which makes 200 changes of settings in the whole run. Numbers 5 to 7
        // share the default case, so durations come up three times in eight.
        if (step % 500 == 0) {
            switch (pick(8)) {
            case 0: Click(*Form().CheckBoxApplicationCustomHint); break;
            case 1: Click(*Form().CheckBoxEventCustomHint); break;
            case 2: Click(*Form().CheckBoxUseEvents); break;
            case 3: Click(pick(2) ? *Form().ButtonResetApplicationHint : *Form().ButtonResetEventHint); break;
            case 4:
                AnswerColorDialog(colours[std::size_t(pick(int(colours.size())))]);
                Click(pick(2) ? *Form().ButtonChangeApplicationHintColor : *Form().ButtonChangeEventHintColor);
                break;
            default: {
                const std::string entry = InLocale(durations[std::size_t(pick(int(durations.size())))]);
                AnswerDurationPrompt(entry);
                // Only "0,5x" ends in x. It is no number, so a message box follows the prompt, and
                // its answer too must be arranged before the click.
                if (entry.ends_with('x'))
                    AnswerMessageBox();
                Click(pick(2) ? *Form().ButtonChangeApplicationHintTimeOut : *Form().ButtonChangeEventHintTimeOut);
            }
            }
        }
    }
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&WidgetOf(Form()), &leave);
    QCoreApplication::processEvents();
    EXPECT_EQ(ShownHint(), nullptr);
    // Without these two counts the test would also pass if no graphic hint ever showed or no paint
    // ever failed.
    EXPECT_GT(shownGraphic, 0) << "the storm showed graphic hints";
    EXPECT_GT(reports, 0u) << "broken pictures were reported";
    RecordProperty("graphic_hint_steps", shownGraphic);
    RecordProperty("failed_paint_reports", int(reports));
}

} // namespace
