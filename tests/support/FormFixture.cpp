/*
 * Drives the program's controls and modal dialogs from a test. The Answer helpers arm a polling
 * timer through OnNextModal and return at once, so they must be called before the step that opens
 * the dialog. The timer then fires inside the dialog's own event loop, checks and closes the
 * dialog, and leaves what it read in a shared value that the test looks at afterwards.
 */
#include "support/FormFixture.h"

#include "classlib/HintWindow.h"
#include "classlib/NumberFormat.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

void Click(TWinControl& Control)
{
    // The cast is unchecked: the control's widget must be a QAbstractButton.
    static_cast<QAbstractButton&>(WidgetOf(Control)).click();
}

std::string InLocale(const std::string& Number)
{
    const TFormatSettings locale = LocaleFormatSettings();
    QString text;
    for (const QChar c : QString::fromStdString(Number)) {
        // Digits map by their offset from the locale's zero: with a zero of U+0660, '3' becomes
        // U+0663. The detour through UCS-4 allows for digits outside the 16-bit range, which take
        // two QChars.
        if (c.isDigit() && c.unicode() < 0x80) {
            const char32_t digit = locale.ZeroDigit + char32_t(c.digitValue());
            text += QString::fromUcs4(&digit, 1);
        } else if (c == '.') {
            text += QString::fromStdString(locale.DecimalSeparator);
        } else {
            text += c;
        }
    }
    return text.toStdString();
}

void OnNextModal(std::function<void(QWidget& Dialog)> Act)
{
    auto* poll = new QTimer(qApp);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, Act] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped before Act runs, so that an event loop entered from Act cannot fire it a second
        // time. Deletion is deferred because this code runs inside the timer's own signal.
        poll->stop();
        poll->deleteLater();
        Act(*dialog);
    });
    poll->start();
}

std::shared_ptr<std::string> AnswerDurationPrompt(const std::string& Text)
{
    // Shared with the callback, which outlives this call; the string stays empty until the prompt
    // has been answered.
    auto prefilled = std::make_shared<std::string>();
    OnNextModal([prefilled, Text](QWidget& dialog) {
        EXPECT_EQ(dialog.objectName(), InputQueryObjectName);
        EXPECT_EQ(dialog.windowTitle(), "Durata");
        auto* edit = dialog.findChild<QLineEdit*>();
        *prefilled = edit->text().toStdString();
        EXPECT_EQ(edit->selectedText(), edit->text()) << "the pre-filled text is all selected";
        EXPECT_GT(edit->maxLength(), int(MaxDurationTextLength))
            << "the line cuts no entry: one the duration cannot take reaches it whole, to be refused";
        edit->setText(QString::fromStdString(Text));
        for (QPushButton* button : dialog.findChildren<QPushButton*>())
            if (button->text() == (Text.empty() ? "Annulla" : "OK"))
                button->click();
    });
    return prefilled;
}

std::shared_ptr<std::string> AnswerMessageBox()
{
    auto text = std::make_shared<std::string>();
    OnNextModal([text](QWidget& dialog) {
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle().toStdString(), Application->Title());
        *text = box->text().toStdString();
        box->accept();
    });
    return text;
}

std::shared_ptr<TColor> AnswerColorDialog(std::optional<TColor> Colour)
{
    auto preset = std::make_shared<TColor>();
    OnNextModal([preset, Colour](QWidget& dialog) {
        auto* colours = qobject_cast<QColorDialog*>(&dialog);
        ASSERT_NE(colours, nullptr);
        const QColor current = colours->currentColor();
        *preset = RGB(current.red(), current.green(), current.blue());
        if (!Colour) {
            colours->reject();
            return;
        }
        // The low byte of a TColor is red: 0xFF8000 gives red 0, green 128 and blue 255.
        colours->setCurrentColor(QColor(*Colour & 0xFF, (*Colour >> 8) & 0xFF, (*Colour >> 16) & 0xFF));
        colours->accept();
    });
    return preset;
}
