#include "classlib/Application.h"

#include "classlib/ClassRegistry.h"
#include "classlib/CommandLine.h"
#include "classlib/Dialogs.h"
#include "classlib/FormReader.h"
#include "classlib/Forms.h"
#include "classlib/HintClock.h"
#include "classlib/HintManager.h"
#include "classlib/HintTrace.h"
#include "classlib/HintWindow.h"
#include "classlib/StandardError.h"
#include "classlib/Surroundings.h"
#include "classlib/SysUtils.h"
#include "classlib/private/HintInput.h"
#include "classlib/private/LostWindow.h"

#include <QApplication>
#include <QIcon>
#include <QImageReader>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QLocale>
#include <QPixmap>
#include <QThread>
#include <QTranslator>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// What the program needs to spare as it starts: descriptors for Qt's
// connections, its plugins and the hints' timers; and, beside the threads
// of Qt's pool (one for each processor), threads for the display's events,
// for the D-Bus connection and for the watchdog while the display opens,
// and room for the picture's reader, a process that the limit of the
// user's processes counts as it counts threads.
constexpr int DescriptorsToStart = 16;
constexpr int ThreadsBesideQtsPool = 4;

// How long Qt may take to open the display before Tessivo gives up: a
// server that accepts and never answers, or an authority file that never
// ends (a FIFO, /dev/zero), would otherwise hold the start for ever.
constexpr auto DisplayAnswerLimit = std::chrono::seconds(5);

// The X libraries write the reason a server gives for refusing a
// connection to the standard error stream, where it would stand beside
// Tessivo's own line: while the display is opened, that stream is a pipe,
// and the reason is read from it into the one line.
class TStandardErrorCapture {
public:
    TStandardErrorCapture()
    {
        int ends[2];
        original_ = dup(STDERR_FILENO);
        if (original_ < 0 || pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        reading_ = ends[0];
        dup2(ends[1], STDERR_FILENO);
        close(ends[1]);
    }
    ~TStandardErrorCapture() { Stop(); }
    TStandardErrorCapture(const TStandardErrorCapture&) = delete;
    TStandardErrorCapture& operator=(const TStandardErrorCapture&) = delete;

    // The stream the program started with, to write to while it is captured.
    int Original() const { return original_ >= 0 ? original_ : STDERR_FILENO; }

    // What was written to the stream since the last call.
    std::string Read() const
    {
        std::string text;
        char buffer[512];
        ssize_t count = 0;
        while (reading_ >= 0 && (count = read(reading_, buffer, sizeof buffer)) > 0)
            text.append(buffer, std::size_t(count));
        return text;
    }

    // Gives the stream back; what was written and not read is dropped.
    void Stop()
    {
        if (original_ >= 0) {
            dup2(original_, STDERR_FILENO);
            close(original_);
            original_ = -1;
        }
        if (reading_ >= 0) {
            close(reading_);
            reading_ = -1;
        }
    }

private:
    int original_ = -1;
    int reading_ = -1;
};

// The server's reason for a refusal: the first line the X library wrote
// while the display was opened (Qt's own messages are kept apart).
std::string RefusalIn(const std::string& Written)
{
    const std::size_t start = Written.find_first_not_of("\r\n");
    if (start == std::string::npos)
        return {};
    std::string line = Written.substr(start, Written.find_first_of("\r\n", start) - start);
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line;
}

// Qt's X11 platform reads the display's events on a thread of its own,
// which it starts once the server has answered: while it runs, what still
// holds the start (a platform theme waiting on a desktop service, say) is
// not the display. Without /proc, the display is taken not to have answered.
bool QtReadsTheDisplay()
{
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return false;
    bool found = false;
    while (const dirent* task = found ? nullptr : readdir(tasks)) {
        const std::string path = std::string("/proc/self/task/") + task->d_name + "/comm";
        const int comm = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        char name[32] = {};
        found = comm >= 0 && read(comm, name, sizeof name - 1) > 0 && std::string_view(name) == "QXcbEventQueue\n";
        if (comm >= 0)
            close(comm);
    }
    closedir(tasks);
    return found;
}

const std::string NeedsX11 = "Needs an X11 display (XWayland in a Wayland session), and ";

// Ends the process with one line on the standard error stream unless it
// is told in time that the display answered, or finds that it has: the
// thread that opens the display cannot be woken from its wait.
class TDisplayWatchdog {
public:
    TDisplayWatchdog(std::string Line, int Stream)
        : thread_([this, line = std::move(Line), Stream] { WaitForAnswer(line, Stream); })
    {
    }
    ~TDisplayWatchdog() { Answered(); }
    TDisplayWatchdog(const TDisplayWatchdog&) = delete;
    TDisplayWatchdog& operator=(const TDisplayWatchdog&) = delete;

    void Answered()
    {
        {
            const std::lock_guard lock(lock_);
            answered_ = true;
        }
        answer_.notify_one();
        if (thread_.joinable())
            thread_.join();
    }

private:
    void WaitForAnswer(const std::string& Line, int Stream)
    {
        std::unique_lock lock(lock_);
        if (answer_.wait_for(lock, DisplayAnswerLimit, [this] { return answered_; }) || QtReadsTheDisplay())
            return;
        [[maybe_unused]] const ssize_t written = write(Stream, Line.data(), Line.size());
        std::_Exit(1);
    }

    std::mutex lock_;
    std::condition_variable answer_;
    bool answered_ = false;
    std::thread thread_;
};

} // namespace

// Qt opens the display with its own connection, and would abort the
// program when it cannot, or wait for ever on a server that does not
// answer. While it opens it, Qt falls back to its minimal platform instead
// of aborting, its own complaints about the display are quiet, the standard
// error stream is captured for the server's reason with Qt's own messages
// kept apart, and a watchdog ends the program with one line when the
// display has not answered in time.
class TApplication::TDisplayOpening {
public:
    TDisplayOpening(std::string Name, const std::string& Title)
        : name_(std::move(Name)),
          watchdog_(EscapeControlCharacters(Title + ": "
                        + MessageWithFullStop(NeedsX11 + "\"" + name_ + "\" did not answer within "
                            + std::to_string(DisplayAnswerLimit.count()) + " seconds"))
                  + "\n",
              capture_.Original())
    {
        QLoggingCategory::setFilterRules(QStringLiteral("qt.qpa.xcb=false\nqt.qpa.plugin=false"));
        previousHandler_ = qInstallMessageHandler(&KeepQtMessage);
    }
    ~TDisplayOpening()
    {
        GiveQtItsMessagesBack();
        QLoggingCategory::setFilterRules(QString());
    }
    TDisplayOpening(const TDisplayOpening&) = delete;
    TDisplayOpening& operator=(const TDisplayOpening&) = delete;

    // Qt calls this as soon as its platform is open, X11 or the fallback.
    // On X11, what was written meanwhile goes on to the standard error
    // stream; on the fallback it is the reason, and everything Qt says until
    // the application is made stays captured.
    void PlatformOpened()
    {
        watchdog_.Answered();
        opened_ = QGuiApplication::platformName() == QLatin1String("xcb");
        if (!opened_) {
            refusal_ = RefusalIn(capture_.Read());
            return;
        }
        const std::string written = capture_.Read();
        capture_.Stop();
        std::fputs(written.c_str(), stderr);
        GiveQtItsMessagesBack();
        QLoggingCategory::setFilterRules(QString());
        for (const TQtMessage& message : kept_)
            qt_message_output(message.Type,
                QMessageLogContext(message.File, message.Line, message.Function, message.Category), message.Text);
        kept_.clear();
    }

    // Fails with the reason when Qt could not open the display.
    void RequireOpened() const
    {
        if (opened_)
            return;
        if (!refusal_.empty())
            throw Exception(NeedsX11 + "\"" + name_ + "\" refused the connection: " + refusal_);
        throw Exception(NeedsX11 + "cannot open \"" + name_ + "\"");
    }

private:
    // A message of Qt's, with the strings of its context, which Qt holds for
    // its whole life.
    struct TQtMessage {
        QtMsgType Type;
        const char* File;
        int Line;
        const char* Function;
        const char* Category;
        QString Text;
    };

    // Qt's message handler while the display opens: Qt's messages, those its
    // logging rules let through included, never stand before the server's
    // reason. They are written once the display is open, and dropped with
    // the rest of what Qt says when it is not; a fatal one, after which Qt
    // ends the program, is written at once.
    static void KeepQtMessage(QtMsgType Type, const QMessageLogContext& Context, const QString& Text)
    {
        if (!Application || !Application->displayOpening_)
            return;
        TDisplayOpening& opening = *Application->displayOpening_;
        if (Type == QtFatalMsg) {
            const QByteArray line = qFormatLogMessage(Type, Context, Text).toLocal8Bit() + '\n';
            [[maybe_unused]] const ssize_t written = write(opening.capture_.Original(), line.data(), std::size_t(line.size()));
            return;
        }
        const std::lock_guard lock(opening.keptLock_);
        opening.kept_.push_back({Type, Context.file, Context.line, Context.function, Context.category, Text});
    }

    void GiveQtItsMessagesBack()
    {
        if (handlerInstalled_)
            qInstallMessageHandler(previousHandler_);
        handlerInstalled_ = false;
    }

    std::string name_;
    TStandardErrorCapture capture_;
    TDisplayWatchdog watchdog_;
    bool opened_ = false;
    std::string refusal_;
    QtMessageHandler previousHandler_ = nullptr;
    bool handlerInstalled_ = true;
    std::mutex keptLock_;
    std::vector<TQtMessage> kept_;
};

namespace {

void SetApplicationIcon()
{
    // The icon is read as the PNG it is: left to guess, Qt would first load
    // every image-format plugin to ask whether the file is theirs, which
    // costs more than decoding it.
    QImageReader reader(":/icons/MAINICON.png", "png");
    reader.setAutoDetectImageFormat(false);
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(reader.read())));
}

// Sets the application's icon once the first window has been painted: no
// window needs it to show, and a window manager takes it up when it comes.
// Posted from the first paint, the setting runs after that paint has gone
// to the server.
class TIconAfterFirstPaint : public QObject {
public:
    bool eventFilter(QObject*, QEvent* Event) override
    {
        if (Event->type() == QEvent::Paint) {
            QCoreApplication::instance()->removeEventFilter(this);
            QMetaObject::invokeMethod(this, &SetApplicationIcon, Qt::QueuedConnection);
        }
        return false;
    }
};

// The program's own texts are Italian as they stand; what Qt supplies,
// such as the colour dialog's, speaks the user's language.
void LoadQtTranslations(QTranslator& Translator)
{
    if (Translator.load(QLocale(), "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&Translator);
}

} // namespace

// The window system as the application holds it: Qt's application object,
// the translation of Qt's own texts, the icon and the watch on the main window.
class TApplication::TWindowSystem {
public:
    TWindowSystem(const TApplication& Application, int& argc, char** argv)
        : qt_(argc, argv),
          // Another client of the X server destroying the main window ends
          // the application as closing it would: the program would run on
          // with nothing left to use or close.
          mainWindowWatch_([&Application] { return Application.MainForm(); }, [] { QCoreApplication::exit(0); })
    {
        // A window made before it shows, to be measured or placed, is marked
        // native, and Qt would then give its siblings native windows too: a
        // dialog's siblings are the main form's controls, and a control with
        // a native window of its own hears of the pointer leaving it.
        QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
        LoadQtTranslations(translator_);
        qt_.installEventFilter(&iconAfterFirstPaint_);
    }

private:
    QApplication qt_;
    QTranslator translator_;
    TIconAfterFirstPaint iconAfterFirstPaint_;
    TLostWindowWatch mainWindowWatch_;
};

TApplication::TApplication(int argc, char** argv)
    : TApplication(argc, argv, RunningExecutable(argc > 0 ? argv[0] : nullptr))
{
}

TApplication::TApplication(int argc, char** argv, std::string ExeName)
    : TComponent(nullptr),
      outputClosedAtStart_(OpenClosedStandardStreams()),
      exeName_(std::move(ExeName)),
      arguments_(argv, argv + std::max(argc, 0))
{
    RouteMessagesToStandardError();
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
    // Where no X11 display can be opened, Qt falls back to its minimal
    // platform instead of aborting the program, and Tessivo says why.
    qputenv("QT_QPA_PLATFORM", "xcb;minimal");
    // Windows are drawn without memory shared with the X server: sharing a
    // segment passes a file descriptor, and with none left (a small
    // "ulimit -n") Qt would wait for it for ever. Sent through the
    // connection instead, the pixels of windows this small cost little.
    qputenv("QT_XCB_NO_MITSHM", "1");
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        throw Exception(NeedsX11 + "DISPLAY is not set");
    ForgoTheSessionManager();
    if (const std::string givenUp = GiveUpASilentSessionBus(); !givenUp.empty())
        TellOnStandardError(givenUp);
    displayOpening_ = std::make_unique<TDisplayOpening>(display, Title());
    qAddPreRoutine([] {
        if (Application && Application->displayOpening_)
            Application->displayOpening_->PlatformOpened();
    });
}

void TApplication::Initialize()
{
    if (!ReadCommandLine())
        return;
    RequireFreeDescriptors(DescriptorsToStart);
    RequireThreads(QThread::idealThreadCount() + ThreadsBesideQtsPool);
    ChooseWindowSystem();
    auto windowSystem = std::make_unique<TWindowSystem>(*this, qtArgc_, qtArgv_.data());
    if (const std::unique_ptr<TDisplayOpening> opening = std::move(displayOpening_))
        opening->RequireOpened();
    windowSystem_ = std::move(windowSystem);
    screen_ = std::make_unique<TScreen>();
    ::Screen = screen_.get();
    THintHost& host = *this;
    hintManager_ = std::make_unique<THintManager>(host, std::make_unique<TPreciseClock>(started_));
    hintInput_ = std::make_unique<THintInput>(*hintManager_);
    // Opening the display sets Qt's logging rules of its own while it lasts.
    if (traceHints_)
        TurnHintTraceOn();
}

bool TApplication::ReadCommandLine()
{
    const TCommandLine line = ParseCommandLine(arguments_);
    const std::string program = EscapeControlCharacters(ExtractFileName(arguments_.front()));
    switch (line.Action) {
    case TCommandLine::TAction::ShowHelp:
        Terminate(PrintOnStandardOutput(HelpText(program)));
        return false;
    case TCommandLine::TAction::ShowVersion:
        Terminate(PrintOnStandardOutput(VersionText()));
        return false;
    case TCommandLine::TAction::Refuse:
    case TCommandLine::TAction::RefuseFile:
        std::fprintf(stderr, "%s: %s\n%s", program.c_str(), EscapeControlCharacters(line.Refusal).c_str(),
            line.Action == TCommandLine::TAction::Refuse ? UsageLine(program).c_str() : "");
        Terminate(2);
        return false;
    case TCommandLine::TAction::Run:
        break;
    }
    traceHints_ = line.TraceHints;
    // The display Qt opens, which messages name.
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

int TApplication::PrintOnStandardOutput(const std::string& Text) const
{
    // What goes to an output that was closed goes nowhere: that is a
    // failed write, as a full disk is.
    const bool written = !outputClosedAtStart_ && std::fputs(Text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0;
    if (written)
        return 0;
    const int error = outputClosedAtStart_ ? EBADF : errno;
    TellOnStandardError(std::string("Cannot write to the standard output: ") + std::strerror(error));
    return 1;
}

void TApplication::TellOnStandardError(const std::string& Message) const
{
    std::fprintf(stderr, "%s\n", EscapeControlCharacters(Title() + ": " + MessageWithFullStop(Message)).c_str());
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
        TellOnStandardError(E.what());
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
