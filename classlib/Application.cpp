#include "classlib/Application.h"

#include "classlib/ClassRegistry.h"
#include "classlib/Dialogs.h"
#include "classlib/FormReader.h"
#include "classlib/Forms.h"
#include "classlib/HintClock.h"
#include "classlib/HintInput.h"
#include "classlib/HintManager.h"
#include "classlib/HintWindow.h"
#include "classlib/QtBridge.h"
#include "classlib/SysUtils.h"

#include <QApplication>
#include <QIcon>
#include <QImageReader>
#include <QLibraryInfo>
#include <QLocale>
#include <QPixmap>
#include <QTranslator>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

TApplication* Application = nullptr;

namespace {

// The full path of the running executable, as the bytes the file system
// holds: a folder whose name is no valid UTF-8 is still the right folder.
std::string RunningExecutable()
{
    std::error_code error;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.native();
}

// Fails with a message that says what is missing when no X11 display can be
// opened, where Qt would abort the program.
void RequireX11Display()
{
    const std::string needs = "Needs an X11 display (XWayland in a Wayland session), and ";
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name)
        throw Exception(needs + "DISPLAY is not set");
    xcb_connection_t* connection = xcb_connect(name, nullptr);
    const bool opened = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    if (!opened)
        throw Exception(needs + "cannot open \"" + name + "\"");
}

// Picks the Qt platform: X11, or Qt's offscreen platform for tests.
void ChooseWindowSystem()
{
    // Qt's offscreen platform, on which the tests run, stays as chosen.
    if (QByteArray(qgetenv("QT_QPA_PLATFORM")).startsWith("offscreen"))
        return;
    // Hints are placed in screen coordinates, which X11 gives a program and
    // Wayland does not: in a Wayland session Tessivo runs through XWayland.
    qputenv("QT_QPA_PLATFORM", "xcb");
    // Windows are drawn without memory shared with the X server: sharing a
    // segment passes a file descriptor, and with none left (a small
    // "ulimit -n") Qt would wait for it for ever. Sent through the
    // connection instead, the pixels of windows this small cost little.
    qputenv("QT_XCB_NO_MITSHM", "1");
    RequireX11Display();
}

void SetApplicationIcon()
{
    // The icon is read as the PNG it is: left to guess, Qt would first load
    // every image-format plugin to ask whether the file is theirs, which
    // costs more than decoding it.
    QImageReader reader(":/icons/MAINICON.png", "png");
    reader.setAutoDetectImageFormat(false);
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(reader.read())));
}

// The program's own texts are Italian as they stand; what Qt supplies,
// such as the colour dialog's, speaks the user's language.
void LoadQtTranslations(QTranslator& Translator)
{
    if (Translator.load(QLocale(), "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&Translator);
}

} // namespace

// The window system as the application holds it: Qt's application object
// and the translation of Qt's own texts.
class TApplication::TWindowSystem {
public:
    TWindowSystem(int& argc, char** argv) : qt_(argc, argv)
    {
        // A window made before it shows, to be measured or placed, is marked
        // native, and Qt would then give its siblings native windows too: a
        // dialog's siblings are the main form's controls, and a control with
        // a native window of its own hears of the pointer leaving it.
        QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
        LoadQtTranslations(translator_);
        SetApplicationIcon();
    }

private:
    QApplication qt_;
    QTranslator translator_;
};

TApplication::TApplication(int argc, char** argv)
    : TComponent(nullptr), exeName_(RunningExecutable())
{
    programName_ = argc > 0 && argv[0] ? argv[0] : "Tessivo";
    argv_[0] = programName_.data();
    Application = this;
}

TApplication::~TApplication()
{
    // Once the application starts freeing its forms, the input and the
    // windows no longer concern hints.
    hintInput_.reset();
    DestroyComponents();
    hintManager_.reset();
    ::Screen = nullptr;
    Application = nullptr;
}

void TApplication::Initialize()
{
    ChooseWindowSystem();
    windowSystem_ = std::make_unique<TWindowSystem>(argc_, argv_);
    screen_ = std::make_unique<TScreen>();
    ::Screen = screen_.get();
    THintHost& host = *this;
    hintManager_ = std::make_unique<THintManager>(host, std::make_unique<TPreciseClock>());
    hintInput_ = std::make_unique<THintInput>(*hintManager_);
}

int TApplication::Run()
{
    if (mainForm_)
        mainForm_->Show();
    return QApplication::exec();
}

TForm* TApplication::MainForm() const
{
    return mainForm_.Get();
}

std::string TApplication::Title() const
{
    return ExtractFileNameWithoutExtension(exeName_.empty() ? programName_ : exeName_);
}

std::string TApplication::ExeName() const
{
    if (exeName_.empty())
        throw Exception("Cannot find the running executable's path");
    return exeName_;
}

void TApplication::SetHintColor(TColor Color)
{
    if (Color == hintColor_)
        return;
    hintColor_ = Color;
    if (hintManager_)
        hintManager_->RecolorWindow(Color);
}

THintManager& TApplication::HintManager()
{
    if (!hintManager_)
        throw Exception("The hint manager needs the window system open");
    return *hintManager_;
}

const THintWindowClass& TApplication::HintWindowClass() const
{
    return *::HintWindowClass;
}

// Raises the show-hint event through every application-events component.
void TApplication::DoShowHint(std::string& HintStr, bool& CanShow, THintInfo& HintInfo)
{
    for (TApplicationEvents* events : events_)
        if (events->OnShowHint)
            events->OnShowHint(HintStr, CanShow, HintInfo);
}

void TApplication::AddEvents(TApplicationEvents& Events)
{
    events_.push_back(&Events);
}

void TApplication::RemoveEvents(TApplicationEvents& Events)
{
    std::erase(events_, &Events);
}

void TApplication::HandleException(const std::exception& E)
{
    if (OnException) {
        OnException(this, E);
        return;
    }
    if (showingException_)
        return;
    showingException_ = true;
    ShowException(E);
    showingException_ = false;
}

void TApplication::ShowException(const std::exception& E)
{
    // Before the window system is there, the report is one line on the
    // standard error stream.
    if (!windowSystem_) {
        std::fprintf(stderr, "%s: %s\n", Title().c_str(), MessageWithFullStop(E.what()).c_str());
        return;
    }
    ShowErrorBox(Title(), MessageWithFullStop(E.what()));
}

void TApplication::HandleExceptionLater(const std::exception& E)
{
    if (exceptionPending_)
        return;
    exceptionPending_ = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, message = std::string(E.what())] {
            exceptionPending_ = false;
            // A handler of exceptions that fails in turn has its own failure
            // shown in the default box: handed back to it, the failure could
            // go round for ever.
            try {
                HandleException(Exception(message));
            } catch (const std::exception& failure) {
                ShowException(failure);
            }
        },
        Qt::QueuedConnection);
}

REGISTER_COMPONENT_CLASS(TApplicationEvents)

TApplicationEvents::TApplicationEvents(TComponent* AOwner) : TComponent(AOwner)
{
    Application->AddEvents(*this);
}

TApplicationEvents::~TApplicationEvents()
{
    if (Application)
        Application->RemoveEvents(*this);
}

bool TApplicationEvents::ReadProperty(std::string_view Name, const TPropertyValue& Value, TFormReader& Reader)
{
    if (Name == "OnShowHint")
        OnShowHint = Reader.ShowHintEvent(Value);
    else
        return TComponent::ReadProperty(Name, Value, Reader);
    return true;
}
