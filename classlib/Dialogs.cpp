#include "classlib/Dialogs.h"

#include "classlib/ApplicationServices.h"
#include "classlib/ClassRegistry.h"
#include "classlib/ControlWidget.h"
#include "classlib/FormReader.h"
#include "classlib/Forms.h"
#include "classlib/QtBridge.h"

#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// Dialogs stand over the application's main window.
QWidget* MainWindow()
{
    const TForm* form = TApplicationServices::Running().MainForm();
    return form ? &WidgetOf(*form) : nullptr;
}

// A window is moved by its frame's corner: the frame is centred, as far as
// the window system has told its size.
void CentreFrame(QWidget& Dialog)
{
    const QRect frame = Dialog.frameGeometry();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        Dialog.move(screen->geometry().center() - (frame.center() - frame.topLeft()));
}

// A window manager frames a window as it maps it, so its frame's size is
// known only once the window is on the screen, and Qt may hear of the frame
// before or after the window's first exposure, and of its title bar only
// after the rest: the frame is centred again whenever the window is exposed
// or moved with a frame of a size it was not centred with yet. A person
// dragging the window changes no size, and is left alone; without a window
// manager there is no frame, and nothing to centre again.
class TCentreWhenFramed : public QObject {
public:
    explicit TCentreWhenFramed(QWidget& Dialog) : QObject(&Dialog), dialog_(Dialog)
    {
        Dialog.windowHandle()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* Event) override
    {
        if (Event->type() != QEvent::Expose && Event->type() != QEvent::Move)
            return false;
        const QSize frame = dialog_.frameGeometry().size();
        if (frame != dialog_.geometry().size() && frame != centredWith_) {
            centredWith_ = frame;
            CentreFrame(dialog_);
        }
        return false;
    }

private:
    QWidget& dialog_;
    QSize centredWith_;
};

void CentreOnScreen(QWidget& Dialog)
{
    Dialog.adjustSize();
    Dialog.winId();
    CentreFrame(Dialog);
    new TCentreWhenFramed(Dialog);
}

// Qt's colour dialog reads the custom colours from the user's settings
// ("QtProject", user scope, the default format) when the first colour
// dialog is made, and writes them back there when a dialog whose custom
// colours changed goes away. Tessivo writes no files and keeps nothing
// between runs: the user-scope settings are pointed below /dev/null, where
// no folder can be made, so the custom colours live in memory for the run
// only, and none are read from earlier runs or from other Qt programs. The
// path holds for every user-scope setting the process reads afterwards, and
// Tessivo keeps no other.
void KeepCustomColoursForTheRunOnly()
{
    QSettings::setPath(QSettings::defaultFormat(), QSettings::UserScope, "/dev/null/Tessivo");
}

} // namespace

REGISTER_COMPONENT_CLASS(TColorDialog)

bool TColorDialog::Execute()
{
    KeepCustomColoursForTheRunOnly();
    QColorDialog dialog(ToQColor(Color), MainWindow());
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    Color = FromQColor(dialog.selectedColor());
    return true;
}

bool TColorDialog::ReadProperty(std::string_view Name, const TPropertyValue& Value, TFormReader& Reader)
{
    if (Name == "Ctl3D")
        Ctl3D = Value.AsBoolean();
    else if (Name == "Color")
        Color = ColorFromValue(Value);
    else
        return TComponent::ReadProperty(Name, Value, Reader);
    return true;
}

bool InputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value)
{
    QDialog dialog(MainWindow());
    dialog.setObjectName(InputQueryObjectName);
    dialog.setWindowTitle(ToQString(Caption));
    auto* layout = new QVBoxLayout(&dialog);
    auto* prompt = new QLabel(ToQString(Prompt), &dialog);
    prompt->setWordWrap(true);
    auto* edit = new QLineEdit(ToQString(Value), &dialog);
    edit->selectAll();
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* ok = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
    buttons->addButton("Annulla", QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(prompt);
    layout->addWidget(edit);
    layout->addWidget(buttons);
    dialog.setMinimumWidth(280);
    CentreOnScreen(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    Value = FromQString(edit->text());
    return true;
}

void ShowMessage(const std::string& Message)
{
    QMessageBox box(QMessageBox::NoIcon, ToQString(TApplicationServices::Running().Title()),
        ToQString(Message), QMessageBox::Ok, MainWindow());
    box.exec();
}

void ShowErrorBox(const std::string& Caption, const std::string& Message)
{
    QMessageBox box(QMessageBox::Critical, ToQString(Caption), ToQString(Message), QMessageBox::Ok, MainWindow());
    box.exec();
}
