// The commands of both groups, driven through the real buttons, check boxes
// and dialogs: what each changes in the application's settings and in the
// event settings.
#include "support/FormFixture.h"

#include "UnitGraphicHintWindow.h"

#include "classlib/HintWindow.h"
#include "classlib/NumberFormat.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QColorDialog>
#include <QScreen>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace {

// The class references are compared as pointers, so each class must be known by one and the same
// address.
const THintWindowClass* Standard() { return ClassRef<THintWindow>(); }
const THintWindowClass* Graphic() { return ClassRef<TGraphicHintWindow>(); }

// One snapshot of the three values that the commands change. Both groups are read into this type,
// so a single comparison also shows that the other values stayed as they were.
struct Settings {
    const THintWindowClass* Class;
    TColor Colour;
    int HideTimeout;
    friend bool operator==(const Settings&, const Settings&) = default;
};

// GoogleTest prints both sides of a failed comparison with this. The switch back to decimal
// matters, since the stream keeps hexadecimal mode and would show 2500 ms as 9c4.
std::ostream& operator<<(std::ostream& Out, const Settings& S)
{
    return Out << (S.Class ? S.Class->ClassName() : "null") << ", colour " << std::hex << S.Colour << std::dec << ", "
               << S.HideTimeout << " ms";
}

// The values are written out here rather than read from the application, so a changed default
// makes the tests fail.
const Settings Defaults{ClassRef<THintWindow>(), clInfoBk, 2500};

class Commands : public FormFixture {
protected:
    Settings ApplicationSettings() const
    {
        return {HintWindowClass, Application->HintColor(), Application->HintHidePause()};
    }

    // The event settings as the show-hint hook lays them over a hint.
    Settings EventSettings()
    {
        // The box is checked only for the call and then put back, so reading the event settings
        // does not disturb the check marks a test has set.
        const bool wasChecked = Form().CheckBoxUseEvents->Checked();
        Form().CheckBoxUseEvents->SetChecked(true);
        std::string text = "senza etichetta";
        bool canShow = true;
        // A fresh record for each reading, so nothing is carried over from an earlier one.
        THintInfo info;
        Form().ApplicationEventsShowHint(text, canShow, info);
        Form().CheckBoxUseEvents->SetChecked(wasChecked);
        return {info.HintWindowClass, info.HintColor, info.HideTimeout};
    }

    // The tests write numbers with a point, and this gives them the locale's form. The same tables
    // therefore serve in a region that writes a comma.
    std::string Seconds(const std::string& Text) const { return InLocale(Text); }
};

// The event record is filled when the form is created, before any click, and starts equal to the
// application's own settings.
TEST_F(Commands, CreationRecordsThePlatformsSettingsInBothRecords)
{
    EXPECT_EQ(ApplicationSettings(), Defaults);
    EXPECT_EQ(EventSettings(), Defaults);
}

// A sequence of clicks on the check boxes and the "Annulla" buttons, run on
// a fresh main window, and the settings and check marks it leaves.
struct ClickSequence {
    const char* What;
    // The form is passed in because the table is built before any fixture exists. The steps can
    // only be stored here and run later.
    std::function<void(TFormTessivo&)> Run;
    Settings Application;
    Settings Event;
    bool LeftChecked;
    bool RightChecked;
};

// Without this GoogleTest would print the parameter as raw bytes.
std::ostream& operator<<(std::ostream& Out, const ClickSequence& Sequence)
{
    return Out << Sequence.What;
}

// Annulla resets the settings but not the check mark, so box and class can disagree. A click then
// goes by the box's new state: check (graphic), Annulla (standard, still checked), click
// (unchecked, standard), click (checked, graphic).
std::vector<ClickSequence> ClickSequences()
{
    return {
        {"left Annulla before any change", [](TFormTessivo& f) { Click(*f.ButtonResetApplicationHint); },
            Defaults, Defaults, false, false},
        {"left Tooltip grafico", [](TFormTessivo& f) { Click(*f.CheckBoxApplicationCustomHint); },
            {Graphic(), clInfoBk, 2500}, Defaults, true, false},
        {"left Tooltip grafico, then Annulla: the box stays checked",
            [](TFormTessivo& f) {
                Click(*f.CheckBoxApplicationCustomHint);
                Click(*f.ButtonResetApplicationHint);
            },
            Defaults, Defaults, true, false},
        {"check, Annulla, click: unchecked and still standard",
            [](TFormTessivo& f) {
                Click(*f.CheckBoxApplicationCustomHint);
                Click(*f.ButtonResetApplicationHint);
                Click(*f.CheckBoxApplicationCustomHint);
            },
            Defaults, Defaults, false, false},
        {"check, Annulla, click twice: graphic again",
            [](TFormTessivo& f) {
                Click(*f.CheckBoxApplicationCustomHint);
                Click(*f.ButtonResetApplicationHint);
                Click(*f.CheckBoxApplicationCustomHint);
                Click(*f.CheckBoxApplicationCustomHint);
            },
            {Graphic(), clInfoBk, 2500}, Defaults, true, false},
        {"right Tooltip grafico changes only the event settings",
            [](TFormTessivo& f) { Click(*f.CheckBoxEventCustomHint); }, Defaults,
            {Graphic(), clInfoBk, 2500}, false, true},
        {"right Tooltip grafico twice", [](TFormTessivo& f) {
             Click(*f.CheckBoxEventCustomHint);
             Click(*f.CheckBoxEventCustomHint);
         },
            Defaults, Defaults, false, false},
        {"right Tooltip grafico, then right Annulla: the box stays checked",
            [](TFormTessivo& f) {
                Click(*f.CheckBoxEventCustomHint);
                Click(*f.ButtonResetEventHint);
            },
            Defaults, Defaults, false, true},
        {"left Annulla leaves the event settings alone",
            [](TFormTessivo& f) {
                Click(*f.CheckBoxEventCustomHint);
                Click(*f.CheckBoxApplicationCustomHint);
                // Only the left group goes back to the standard class. The right one stays
                // graphic, and both boxes keep their marks.
                Click(*f.ButtonResetApplicationHint);
            },
            Defaults, {Graphic(), clInfoBk, 2500}, true, true},
    };
}

// Commands supplies the form and the two readers, and the second base supplies GetParam().
class CommandSequences : public Commands, public ::testing::WithParamInterface<ClickSequence> {};

TEST_P(CommandSequences, ResetCheckBoxesAndClassesTogether)
{
    const ClickSequence& sequence = GetParam();
    sequence.Run(Form());
    // All four results are checked for every sequence, so a click that spills over into the other
    // group fails even when its own group is right.
    EXPECT_EQ(ApplicationSettings(), sequence.Application);
    EXPECT_EQ(EventSettings(), sequence.Event);
    EXPECT_EQ(Form().CheckBoxApplicationCustomHint->Checked(), sequence.LeftChecked);
    EXPECT_EQ(Form().CheckBoxEventCustomHint->Checked(), sequence.RightChecked);
}

// GoogleTest adds a running index to each test's name, so inserting a row in the middle renumbers
// those after it.
INSTANTIATE_TEST_SUITE_P(Clicks, CommandSequences, ::testing::ValuesIn(ClickSequences()));

TEST_F(Commands, ColourDialogSetsTheTargetAndSharesItsPreset)
{
    // The answer must be arranged before the click, because the dialog is modal and the click
    // returns only once it has closed. The preset can be read after that.
    auto preset = AnswerColorDialog(clRed);
    Click(*Form().ButtonChangeApplicationHintColor);
    EXPECT_EQ(*preset, clBlack) << "the dialog starts at black";
    EXPECT_EQ(ApplicationSettings(), (Settings{Standard(), clRed, 2500}));
    EXPECT_EQ(EventSettings(), Defaults);

    preset = AnswerColorDialog(clGreen);
    Click(*Form().ButtonChangeEventHintColor);
    // Both buttons share one remembered colour while their targets stay separate. The presets
    // therefore go black, red, green, although the application's colour remains red.
    EXPECT_EQ(*preset, clRed) << "the colour last confirmed, through either button";
    EXPECT_EQ(EventSettings(), (Settings{Standard(), clGreen, 2500}));
    EXPECT_EQ(Application->HintColor(), clRed);

    preset = AnswerColorDialog(std::nullopt);
    Click(*Form().ButtonChangeApplicationHintColor);
    EXPECT_EQ(*preset, clGreen);
    EXPECT_EQ(Application->HintColor(), clRed) << "cancelled: nothing changes";
    // Closing the window is tried apart from cancelling, since it is another way out of the
    // dialog.
    OnNextModal([](QWidget& dialog) { dialog.close(); });
    Click(*Form().ButtonChangeEventHintColor);
    EXPECT_EQ(EventSettings().Colour, clGreen) << "closed: nothing changes";

    Click(*Form().ButtonResetApplicationHint);
    Click(*Form().ButtonResetEventHint);
    EXPECT_EQ(ApplicationSettings(), Defaults);
    EXPECT_EQ(EventSettings(), Defaults);
    // Both settings are back at their defaults by now, so a green preset can only come from the
    // dialog's own memory.
    preset = AnswerColorDialog(std::nullopt);
    Click(*Form().ButtonChangeEventHintColor);
    EXPECT_EQ(*preset, clGreen) << "Annulla does not touch the dialog's colour";
}

// The entry is in seconds and the fraction of a millisecond is cut off, not rounded: 1.9999 s is
// 1999.9 ms and is stored as 1999. Zero and negative durations are accepted.
TEST_F(Commands, DurationPromptStoresTruncatedMilliseconds)
{
    struct Case {
        std::string Entry;
        int Milliseconds;
    };
    // Pasted from a terminal (a line end), from a text with no-break spaces,
    // or from a right-to-left text (direction marks): the field shows the
    // number alone, and the number alone is read.
    const std::vector<Case> cases{{"4", 4000}, {"0", 0}, {"-1", -1000}, {"1.9999", 1999}, {"0.001", 1}, {" 3e1 ", 30000},
        {"2\n", 2000}, {"\r\n2.5\r\n", 2500}, {"\u00A02\u00A0", 2000}, {"\u202F7\u2007", 7000},
        {"\u200F2.5\u200E", 2500}, {"\u061C-1\u200B", -1000}, {"\uFEFF6", 6000}, {"\u2066\u20680.5\u2069", 500}};
    // The same form serves all entries, so each one has to replace the value left by the one
    // before.
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.Entry);
        AnswerDurationPrompt(Seconds(entry.Entry));
        Click(*Form().ButtonChangeApplicationHintTimeOut);
        EXPECT_EQ(Application->HintHidePause(), entry.Milliseconds);
        // An answer serves one dialog, so it is arranged again for the second button.
        AnswerDurationPrompt(Seconds(entry.Entry));
        Click(*Form().ButtonChangeEventHintTimeOut);
        EXPECT_EQ(EventSettings().HideTimeout, entry.Milliseconds);
    }
}

// Each prompt opens with the duration it is about to change, written as the locale writes it.
// Every edit is made twice, first to see the default and then to see the value just entered.
TEST_F(Commands, DurationPromptsArePrefilledWithWhatTheyEdit)
{
    auto prefilled = AnswerDurationPrompt(Seconds("0.75"));
    Click(*Form().ButtonChangeEventHintTimeOut);
    EXPECT_EQ(*prefilled, Seconds("2.5"));
    prefilled = AnswerDurationPrompt(Seconds("12"));
    Click(*Form().ButtonChangeApplicationHintTimeOut);
    // The event duration is already 0.75 s here, and the left prompt still shows 2.5. The
    // durations share nothing, unlike the colours.
    EXPECT_EQ(*prefilled, Seconds("2.5"));

    prefilled = AnswerDurationPrompt(Seconds("0.75"));
    Click(*Form().ButtonChangeEventHintTimeOut);
    EXPECT_EQ(*prefilled, Seconds("0.75")) << "the right prompt shows the event duration";
    prefilled = AnswerDurationPrompt(Seconds("12"));
    Click(*Form().ButtonChangeApplicationHintTimeOut);
    EXPECT_EQ(*prefilled, Seconds("12"));
    // Stored in milliseconds: 0.75 s becomes 750 and 12 s becomes 12000.
    EXPECT_EQ(EventSettings().HideTimeout, 750);
    EXPECT_EQ(Application->HintHidePause(), 12000);
}

TEST_F(Commands, DurationPromptAsksForSecondsWrappedAndCentredOnTheScreen)
{
    for (TButton* button : {Form().ButtonChangeApplicationHintTimeOut, Form().ButtonChangeEventHintTimeOut}) {
        SCOPED_TRACE(button->Name());
        // The handler fills these by reference while the click is still running, so they are set
        // by the time the checks below read them.
        std::string question;
        bool wraps = false;
        QPoint centre;
        OnNextModal([&](QWidget& dialog) {
            const auto* label = dialog.findChild<QLabel*>();
            ASSERT_NE(label, nullptr);
            question = label->text().toStdString();
            wraps = label->wordWrap();
            // The frame geometry is taken, so any title bar and borders count towards the centre.
            centre = dialog.frameGeometry().center();
            // The dialog has to be ended here, or the click would never return.
            dialog.close();
        });
        Click(*button);
        EXPECT_EQ(question, "Specificare la durata dei tooltip in secondi");
        EXPECT_TRUE(wraps) << "a long question goes on to a second line";
        EXPECT_EQ(centre, QGuiApplication::primaryScreen()->geometry().center());
    }
}

// The dialogs stand over the application's main form: here a Tessivo window
// that the application makes as the program does, freed again at the end.
class MainFormCommands : public HintFixture {
protected:
    void SetUp() override
    {
        HintFixture::SetUp();
        // A main form left over from elsewhere would stand in the place of the one made below, so
        // the test stops at once.
        ASSERT_EQ(Application->MainForm(), nullptr);
        // CreateForm sets form_ itself, so the pointer is valid from here on.
        Application->CreateForm(form_);
        form_->Show();
    }
    void TearDown() override
    {
        // TearDown also runs when the assertion in SetUp fails, and then no form has been made.
        if (form_)
            Application->FreeComponent(*form_);
        // The form goes first and the base fixture last, the reverse of SetUp.
        HintFixture::TearDown();
    }

    TFormTessivo* form_ = nullptr;
};

// A native window for one control makes Qt give its siblings native windows
// too, and Qt tells each of them when the pointer leaves it: a dialog must
// leave the main form's controls as they were.
TEST_F(MainFormCommands, NoDialogGivesTheFormsControlsNativeWindows)
{
    // The answers are stored as functions so that each is arranged just before its own click, and
    // not all four at once.
    const std::vector<std::pair<TButton*, std::function<void()>>> dialogs{
        {form_->ButtonChangeApplicationHintTimeOut, [] { AnswerDurationPrompt(""); }},
        {form_->ButtonChangeEventHintTimeOut, [] { AnswerDurationPrompt(""); }},
        {form_->ButtonChangeApplicationHintColor, [] { AnswerColorDialog(std::nullopt); }},
        {form_->ButtonChangeEventHintColor, [] { AnswerColorDialog(std::nullopt); }},
    };
    for (const auto& [button, answer] : dialogs) {
        SCOPED_TRACE(button->Name());
        answer();
        Click(*button);
        // The controls are checked after every dialog, so the trace names the button whose dialog
        // first changed them. The search goes through all levels of children.
        for (const QWidget* control : WidgetOf(*form_).findChildren<QWidget*>()) {
            // Top-level widgets have native windows of their own by right, so only embedded
            // controls are checked.
            if (!control->isWindow()) {
                EXPECT_FALSE(control->testAttribute(Qt::WA_NativeWindow)) << control->metaObject()->className();
            }
        }
    }
}

// The locale's digits and separator as the locale writes them, and ASCII
// digits with the locale's separator, as a keyboard of the region gives
// either; run again in Persian and Arabic locales.
TEST_F(Commands, DurationPromptReadsTheLocalesDigitsAndAsciiDigits)
{
    const std::string separator = LocaleFormatSettings().DecimalSeparator;
    // The negative entry has to stay last, because the prompt opened after the loop is expected to
    // show it.
    for (const std::string& entry : {Seconds("1.5"), "1" + separator + "5", Seconds("-0.25")}) {
        SCOPED_TRACE(entry);
        AnswerDurationPrompt(entry);
        Click(*Form().ButtonChangeApplicationHintTimeOut);
        // -0.25 s is -250 ms, and both spellings of one and a half seconds give 1500.
        EXPECT_EQ(Application->HintHidePause(), entry == Seconds("-0.25") ? -250 : 1500);
    }
    // The locale's own minus sign, as the prompt shows a negative duration.
    auto prefilled = AnswerDurationPrompt(Seconds("3"));
    Click(*Form().ButtonChangeApplicationHintTimeOut);
    EXPECT_EQ(*prefilled, LocaleFormatSettings().NegativeSign + Seconds("0.25"));
    EXPECT_EQ(Application->HintHidePause(), 3000);
}

TEST_F(Commands, CancellingOrClosingThePromptChangesNothing)
{
    // The event duration is moved off its default first. A cancelled prompt that wrongly restored
    // 2.5 s would otherwise go unnoticed.
    AnswerDurationPrompt(Seconds("7"));
    Click(*Form().ButtonChangeEventHintTimeOut);
    // An empty answer makes the helper cancel the prompt, and does not confirm an empty field.
    AnswerDurationPrompt("");
    Click(*Form().ButtonChangeApplicationHintTimeOut);
    AnswerDurationPrompt("");
    Click(*Form().ButtonChangeEventHintTimeOut);
    EXPECT_EQ(Application->HintHidePause(), 2500);
    EXPECT_EQ(EventSettings().HideTimeout, 7000);

    OnNextModal([](QWidget& dialog) { dialog.close(); });
    Click(*Form().ButtonChangeApplicationHintTimeOut);
    EXPECT_EQ(Application->HintHidePause(), 2500);
}

TEST_F(Commands, InvalidDurationsShowTheMessageAndChangeNothing)
{
    // 2147483.648 s is 2147483648 ms, one more than a 32-bit int can hold. The last entry has 256
    // characters: cut to 255 it would lose its final 1 and read as zero. The decimal separator
    // that the locale does not use is refused too.
    const std::vector<std::string> entries{"abc", "", " ", "1 000", "1e10", "nan", "inf", "2147483.648",
        LocaleFormatSettings().DecimalSeparator == "," ? "1.5" : "1,5", std::string(255, '9'),
        // Cut to the field's 255 characters this would read as 0 ms.
        std::string(300, '0') + Seconds("2.5"), " " + std::string(254, '0') + "1"};
    for (const std::string& entry : entries) {
        SCOPED_TRACE("'" + entry + "'");
        for (TButton* button : {Form().ButtonChangeApplicationHintTimeOut, Form().ButtonChangeEventHintTimeOut}) {
            // An empty entry is typed by clearing the line and pressing OK.
            OnNextModal([entry](QWidget& dialog) {
                // The text is set directly and not through the usual helper, for which an empty
                // string means cancelling.
                dialog.findChild<QLineEdit*>()->setText(QString::fromStdString(entry));
                for (QPushButton* ok : dialog.findChildren<QPushButton*>())
                    if (ok->text() == "OK")
                        ok->click();
                });
            // Confirming a bad entry brings up a second dialog within the same click, so its
            // answer too must be ready beforehand.
            auto message = AnswerMessageBox();
            Click(*button);
            EXPECT_EQ(*message, "Impossibile applicare il valore specificato.");
        }
        // The form is never reset between entries, so the default values here also show that no
        // earlier entry got through.
        EXPECT_EQ(Application->HintHidePause(), 2500);
        EXPECT_EQ(EventSettings().HideTimeout, 2500);
    }
}

// All six values are moved off their defaults first, so a reset that missed one of them would
// show.
TEST_F(Commands, ResetsBringBackTheSettingsOfTheStart)
{
    AnswerColorDialog(clRed);
    Click(*Form().ButtonChangeApplicationHintColor);
    AnswerDurationPrompt(Seconds("9"));
    Click(*Form().ButtonChangeApplicationHintTimeOut);
    Click(*Form().CheckBoxApplicationCustomHint);
    AnswerColorDialog(clGreen);
    Click(*Form().ButtonChangeEventHintColor);
    AnswerDurationPrompt(Seconds("0.3"));
    Click(*Form().ButtonChangeEventHintTimeOut);
    Click(*Form().CheckBoxEventCustomHint);
    EXPECT_EQ(ApplicationSettings(), (Settings{Graphic(), clRed, 9000}));
    EXPECT_EQ(EventSettings(), (Settings{Graphic(), clGreen, 300}));

    Click(*Form().ButtonResetEventHint);
    EXPECT_EQ(EventSettings(), Defaults);
    // Resetting the event settings must leave the application's three values alone, which is why
    // they are read again before their own reset.
    EXPECT_EQ(ApplicationSettings(), (Settings{Graphic(), clRed, 9000}));
    Click(*Form().ButtonResetApplicationHint);
    EXPECT_EQ(ApplicationSettings(), Defaults);
}

TEST_F(Commands, ApplicationColourAppliesToTheNextHintAndAShownOne)
{
    AnswerColorDialog(clRed);
    Click(*Form().ButtonChangeApplicationHintColor);
    RestOn(*Form().ButtonChangeApplicationHintTimeOut);
    // This must stop the test, since the next line dereferences the pointer.
    ASSERT_NE(ShownHint(), nullptr);
    EXPECT_EQ(ShownHint()->Color(), clRed);
    Click(*Form().ButtonResetApplicationHint);
    // The window is taken from the hint manager and not through ShownHint(), so the check looks at
    // the window itself and does not ask whether the hint is still up after the click.
    EXPECT_EQ(Application->HintManager().Window()->Color(), clInfoBk);
}

TEST_F(Commands, GraphicBoxSwitchesTheNextHintsWindow)
{
    Click(*Form().CheckBoxApplicationCustomHint);
    RestOn(*Form().ButtonChangeApplicationHintTimeOut);
    ASSERT_NE(ShownHint(), nullptr);
    // typeid compares the exact class of the object, so a window of a derived class would not pass
    // for its base.
    EXPECT_EQ(typeid(*ShownHint()), typeid(TGraphicHintWindow));
    // The hint is ended first, so that resting on the same button again starts a new one with the
    // class then in force.
    Hints().MouseLeft();
    Click(*Form().ButtonResetApplicationHint);
    RestOn(*Form().ButtonChangeApplicationHintTimeOut);
    ASSERT_NE(ShownHint(), nullptr);
    EXPECT_EQ(typeid(*ShownHint()), typeid(THintWindow));
}

} // namespace
