#include "classlib/Dialogs.h"

#include "classlib/ApplicationServices.h"
#include "classlib/ClassRegistry.h"
#include "classlib/FormReader.h"
#include "classlib/Forms.h"
#include "classlib/private/ControlWidget.h"
#include "classlib/private/QtBridge.h"

#include <QAbstractNativeEventFilter>
#include <QColorDialog>
#include <QCoreApplication>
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

#include <optional>

namespace {

// Dialogs stand over the application's main window.
QWidget* MainWindow()
{
    const TForm* form = TApplicationServices::Running().MainForm();
    return form ? &WidgetOf(*form) : nullptr;
}

// Places the window so that it stands, with the frame the window manager
// has put around it, in the middle of the primary screen.
void CentreWithFrame(QWidget& Dialog, const QMargins& Frame)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect framed = QRect(QPoint(), Dialog.size()).marginsAdded(Frame);
    const QPoint frameCorner = screen->geometry().center() - (framed.center() - framed.topLeft());
    Dialog.setGeometry(QRect(frameCorner + QPoint(Frame.left(), Frame.top()), Dialog.size()));
}

// Whether the window fits on the primary screen inside the frame. A window
// manager frames a window so that it can be seen: a frame that leaves no
// room for it is no window manager's but another client's, and would put
// the window where no one sees it.
bool FitsOnScreenInFrame(const QWidget& Dialog, const QMargins& Frame)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return false;
    const QSize framed = Dialog.size().grownBy(Frame);
    return framed.width() <= screen->geometry().width() && framed.height() <= screen->geometry().height();
}

// A window manager frames a window as it maps it, and tells the frame in a
// property of the window, which it may write more than once (openbox adds
// the title bar after the rest); Qt learns of the frame only when the
// window is next configured, which a framed window standing still never is.
// So the frame is read from the server when the window is exposed and
// whenever one of its properties changes, and the window centred again with
// each frame it was not centred with yet. A person dragging the window
// changes no frame, and is left alone; without a window manager there is
// no frame, and nothing to centre again; a frame the window does not fit on
// the screen in is ignored.
class TCentreWhenFramed : public QObject, public QAbstractNativeEventFilter {
public:
    explicit TCentreWhenFramed(QWidget& Dialog) : QObject(&Dialog), dialog_(Dialog)
    {
        Dialog.windowHandle()->installEventFilter(this);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~TCentreWhenFramed() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    TCentreWhenFramed(const TCentreWhenFramed&) = delete;
    TCentreWhenFramed& operator=(const TCentreWhenFramed&) = delete;

protected:
    bool eventFilter(QObject*, QEvent* Event) override
    {
        if (Event->type() == QEvent::Expose)
            CentreIfFramedAnew();
        return false;
    }

    // Qt hands the filter each event while it is still reading events from
    // the server: the window is moved once the event loop comes back.
    bool nativeEventFilter(const QByteArray& EventType, void* Message, qintptr*) override
    {
        if (PropertyChangedWindowOf(EventType, Message) == dialog_.internalWinId())
            QMetaObject::invokeMethod(this, &TCentreWhenFramed::CentreIfFramedAnew, Qt::QueuedConnection);
        return false;
    }

private:
    void CentreIfFramedAnew()
    {
        const std::optional<QMargins> frame = FrameExtentsOf(dialog_);
        if (!frame || frame == centredWith_ || !FitsOnScreenInFrame(dialog_, *frame))
            return;
        centredWith_ = frame;
        CentreWithFrame(dialog_, *frame);
    }

    QWidget& dialog_;
    std::optional<QMargins> centredWith_;
};

// A Wayland compositor places every window itself, and tells no program
// where its windows stand: there the dialog is left to the compositor.
void CentreOnScreen(QWidget& Dialog)
{
    Dialog.adjustSize();
    if (OnWayland())
        return;
    Dialog.winId();
    CentreWithFrame(Dialog, QMargins());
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
