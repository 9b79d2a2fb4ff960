#include "classlib/Application.h"

#include "classlib/ClassRegistry.h"
#include "classlib/ControlWidget.h"
#include "classlib/CommandLine.h"
#include "classlib/Dialogs.h"
#include "classlib/FormReader.h"
#include "classlib/Forms.h"
#include "classlib/HintClock.h"
#include "classlib/HintInput.h"
#include "classlib/HintManager.h"
#include "classlib/HintTrace.h"
#include "classlib/HintWindow.h"
#include "classlib/QtBridge.h"
#include "classlib/SysUtils.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QIcon>
#include <QImageReader>
#include <QLibraryInfo>
#include <QLocale>
#include <QPixmap>
#include <QTranslator>

#include <xcb/xcb.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

TApplication* Application = nullptr;

namespace {

// Ends the application as closing its main window would when another
// client of the X server destroys that window. Qt does not notice: the
// program would run on with nothing left to use or close.
class TMainWindowWatch : public QAbstractNativeEventFilter {
public:
    explicit TMainWindowWatch(const TApplication& Owner) : owner_(Owner) {}

    bool nativeEventFilter(const QByteArray& EventType, void* Message, qintptr*) override
    {
        if (const std::uint32_t window = DestroyedWindowOf(EventType, Message))
            CallFromEventLoop([&] { WindowDestroyed(window); });
        return false;
    }

private:
    void WindowDestroyed(std::uint32_t Window)
    {
        if (const TForm* form = owner_.MainForm(); form && WidgetOf(*form).internalWinId() == Window)
            QCoreApplication::exit(0);
    }

    const TApplication& owner_;
};

// The absolute path, with no link left in it, of a file that exists.
std::string RealPath(const std::string& Path)
{
    std::error_code error;
    const std::filesystem::path real = std::filesystem::canonical(Path, error);
    return error ? std::string() : real.native();
}

// Where a program started by a bare name was found: the first folder of
// PATH that holds an executable of that name, as the shell looked.
std::string FoundOnPath(const std::string& Name)
{
    const char* path = std::getenv("PATH");
    std::string_view folders = path ? path : "";
    while (!folders.empty()) {
        const std::size_t colon = std::min(folders.find(':'), folders.size());
        const std::string folder(folders.substr(0, colon));
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + Name;
        if (access(candidate.c_str(), X_OK) == 0)
            return RealPath(candidate);
        folders.remove_prefix(std::min(colon + 1, folders.size()));
    }
    return {};
}

// The full path of the running executable, as the bytes the file system
// holds: a folder whose name is no valid UTF-8 is still the right folder.
// The kernel tells it through /proc; where /proc is not mounted, the path
// the program was started by tells it, taken as the shell took it.
std::string RunningExecutable(const char* Started)
{
    std::error_code error;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error)
        return path.native();
    const std::string started = Started ? Started : "";
    if (started.empty())
        return {};
    return started.find('/') == std::string::npos ? FoundOnPath(started) : RealPath(started);
}

// How long the display check waits for the X server before it gives up: a
// server that accepts and never answers, or an authority file that never
// ends (a FIFO, /dev/zero), would otherwise hold the start for ever.
constexpr auto DisplayAnswerLimit = std::chrono::seconds(5);

// What an attempt to open the display came to: libxcb's error code, and
// the reason the server gave when it refused the connection.
struct TDisplayAnswer {
    int Error = 0;
    std::string Refusal;
};

// libxcb writes the reason a server gives for refusing a connection to the
// standard error stream, where it would stand beside Tessivo's own line:
// while the display is opened, that stream is a pipe, and the reason is
// read from it into the one line.
class TRefusalCapture {
public:
    TRefusalCapture()
    {
        int ends[2];
        saved_ = dup(STDERR_FILENO);
        if (saved_ < 0 || pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        reading_ = ends[0];
        dup2(ends[1], STDERR_FILENO);
        close(ends[1]);
    }
    ~TRefusalCapture()
    {
        if (saved_ >= 0) {
            dup2(saved_, STDERR_FILENO);
            close(saved_);
        }
        if (reading_ >= 0)
            close(reading_);
    }
    TRefusalCapture(const TRefusalCapture&) = delete;
    TRefusalCapture& operator=(const TRefusalCapture&) = delete;

    // What was written so far, on one line: the server's reason is its own
    // text, line ends and other control characters included.
    std::string Text() const
    {
        std::string text;
        char buffer[512];
        ssize_t count = 0;
        while (reading_ >= 0 && (count = read(reading_, buffer, sizeof buffer)) > 0)
            text.append(buffer, std::size_t(count));
        std::replace_if(text.begin(), text.end(), [](char C) { return (unsigned char)C < 0x20 || C == 0x7F; }, ' ');
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        return text;
    }

private:
    int saved_ = -1;
    int reading_ = -1;
};

// Opens the display and closes it again on a thread of its own, which the
// caller leaves behind when the server does not answer in time: the process
// then ends without it.
std::optional<TDisplayAnswer> AskDisplay(const std::string& Name)
{
    struct TShared {
        std::mutex Lock;
        std::condition_variable Answered;
        std::optional<int> Error;
    };
    auto shared = std::make_shared<TShared>();
    const TRefusalCapture capture;
    std::thread([shared, Name] {
        xcb_connection_t* connection = xcb_connect(Name.c_str(), nullptr);
        const int error = xcb_connection_has_error(connection);
        xcb_disconnect(connection);
        const std::lock_guard lock(shared->Lock);
        shared->Error = error;
        shared->Answered.notify_one();
    }).detach();
    std::unique_lock lock(shared->Lock);
    if (!shared->Answered.wait_for(lock, DisplayAnswerLimit, [&] { return shared->Error.has_value(); }))
        return std::nullopt;
    return TDisplayAnswer{*shared->Error, capture.Text()};
}

// Fails with a message that says what is missing, and why, when no X11
// display can be opened, where Qt would abort the program or wait for ever.
void RequireX11Display()
{
    const std::string needs = "Needs an X11 display (XWayland in a Wayland session), and ";
    const char* variable = std::getenv("DISPLAY");
    if (!variable || !*variable)
        throw Exception(needs + "DISPLAY is not set");
    const std::string name = variable;
    const auto answer = AskDisplay(name);
    if (!answer)
        throw Exception(needs + "\"" + name + "\" did not answer within "
            + std::to_string(DisplayAnswerLimit.count()) + " seconds");
    if (answer->Error != 0 && !answer->Refusal.empty())
        throw Exception(needs + "\"" + name + "\" refused the connection: " + answer->Refusal);
    if (answer->Error != 0)
        throw Exception(needs + "cannot open \"" + name + "\"");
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

// The window system as the application holds it: Qt's application object,
// the translation of Qt's own texts and the watch on the main window.
class TApplication::TWindowSystem {
public:
    TWindowSystem(const TApplication& Application, int& argc, char** argv)
        : qt_(argc, argv), mainWindowWatch_(Application)
    {
        // A window made before it shows, to be measured or placed, is marked
        // native, and Qt would then give its siblings native windows too: a
        // dialog's siblings are the main form's controls, and a control with
        // a native window of its own hears of the pointer leaving it.
        QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
        LoadQtTranslations(translator_);
        SetApplicationIcon();
        qt_.installNativeEventFilter(&mainWindowWatch_);
    }

private:
    QApplication qt_;
    QTranslator translator_;
    TMainWindowWatch mainWindowWatch_;
};

TApplication::TApplication(int argc, char** argv)
    : TApplication(argc, argv, RunningExecutable(argc > 0 ? argv[0] : nullptr))
{
}

TApplication::TApplication(int argc, char** argv, std::string ExeName)
    : TComponent(nullptr), exeName_(std::move(ExeName)), arguments_(argv, argv + std::max(argc, 0))
{
    if (arguments_.empty())
        arguments_.emplace_back("Tessivo");
    if (!exeName_.empty())
        exeFolder_ = std::make_unique<TFolder>(ExtractFilePath(exeName_));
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

void TApplication::ChooseWindowSystem()
{
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen")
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

void TApplication::Initialize()
{
    if (!ReadCommandLine())
        return;
    ChooseWindowSystem();
    windowSystem_ = std::make_unique<TWindowSystem>(*this, qtArgc_, qtArgv_.data());
    screen_ = std::make_unique<TScreen>();
    ::Screen = screen_.get();
    THintHost& host = *this;
    hintManager_ = std::make_unique<THintManager>(host, std::make_unique<TPreciseClock>(started_));
    hintInput_ = std::make_unique<THintInput>(*hintManager_);
}

bool TApplication::ReadCommandLine()
{
    const TCommandLine line = ParseCommandLine(arguments_);
    const std::string program = ExtractFileName(arguments_.front());
    switch (line.Action) {
    case TCommandLine::TAction::ShowHelp:
        std::fputs(HelpText(program).c_str(), stdout);
        Terminate(0);
        return false;
    case TCommandLine::TAction::ShowVersion:
        std::fputs(VersionText().c_str(), stdout);
        Terminate(0);
        return false;
    case TCommandLine::TAction::Refuse:
        std::fprintf(stderr, "%s: %s\n%s", program.c_str(), line.Refusal.c_str(), UsageLine(program).c_str());
        Terminate(2);
        return false;
    case TCommandLine::TAction::Run:
        break;
    }
    if (line.TraceHints)
        TurnHintTraceOn();
    // The start-up check opens the display that Qt will open.
    if (!line.Display.empty())
        setenv("DISPLAY", line.Display.c_str(), 1);
    // Qt keeps the count and the strings for its whole life, and takes out
    // of them what it has read.
    qtArguments_ = line.QtArguments;
    for (std::string& argument : qtArguments_)
        qtArgv_.push_back(argument.data());
    qtArgv_.push_back(nullptr);
    qtArgc_ = int(qtArguments_.size());
    return true;
}

void TApplication::Terminate(int ExitCode)
{
    terminated_ = true;
    exitCode_ = ExitCode;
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
    return ExtractFileNameWithoutExtension(exeName_.empty() ? arguments_.front() : exeName_);
}

std::string TApplication::ExeName() const
{
    if (exeName_.empty())
        throw Exception("Cannot find the running executable's path");
    return exeName_;
}

TFolder& TApplication::ExeFolder()
{
    if (!exeFolder_)
        throw Exception("Cannot find the running executable's path");
    return *exeFolder_;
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
