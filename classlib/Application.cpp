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
#include "classlib/Watchdog.h"
#include "classlib/private/DisplayOpening.h"
#include "classlib/private/HintInput.h"
#include "classlib/private/LostWindow.h"
#include "classlib/private/QtBridge.h"

#include <QApplication>
#include <QIcon>
#include <QImageReader>
#include <QLibraryInfo>
#include <QLocale>
#include <QPixmap>
#include <QThread>
#include <QTranslator>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

TApplication* Application = nullptr;

namespace {

// What the program needs to spare as it starts: descriptors for Qt's
// connections, its plugins and the hints' timers; and, beside the threads
// of Qt's pool (one for each processor), threads for the display's events,
// for the D-Bus connection and for the watchdog while the display opens,
// and room for the picture's reader, a process that the limit of the
// user's processes counts as it counts threads.
constexpr int DescriptorsToStart = 16;
constexpr int ThreadsBesideQtsPool = 4;
// How long Qt may take to let the window system go as the program ends: it
// takes milliseconds.
constexpr auto WindowSystemLetGoLimit = std::chrono::seconds(5);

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
          // with nothing left to use or close. No other client can on Wayland.
          mainWindowWatch_(OnX11() ? std::make_unique<TLostWindowWatch>([&Application] { return Application.MainForm(); },
                                         [] { QCoreApplication::exit(0); })
                                   : nullptr)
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
    std::unique_ptr<TLostWindowWatch> mainWindowWatch_;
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
    screen_.reset();
    Application = nullptr;
    // Qt's Wayland platform (6.4) can wait for ever as it lets the
    // compositor go: one of its reading threads may stop between preparing
    // to read and reading, and another then waits for it for good. The
    // windows are gone by then and nothing is left to do, so a window system
    // that has not let go in time ends the process with the run's exit code.
    if (windowSystem_) {
        const TWatchdog letGo(WindowSystemLetGoLimit, [code = exitCode_] { std::_Exit(code); });
        windowSystem_.reset();
    }
}

void TApplication::ChooseWindowSystem()
{
    const TWindowSystemChoice choice =
        WindowSystemToOpen(platformAsked_, std::getenv("WAYLAND_DISPLAY"), std::getenv("DISPLAY"), WhyNoWaylandCompositor);
    if (choice.Kind != TWindowSystemChoice::TKind::Offscreen) {
        if (!choice.Told.empty())
            TellOnStandardError(choice.Told);
        ForgoTheSessionManager();
        if (const std::string givenUp = GiveUpASilentSessionBus(); !givenUp.empty())
            TellOnStandardError(givenUp);
    }
    displayOpening_ = OpenWindowSystem(choice, Title());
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
    auto clock = std::make_unique<TPreciseClock>(started_);
    // Opening the display sets Qt's logging rules of its own while it lasts.
    if (traceHints_) {
        TurnHintTraceOn();
        TraceWindowSystem(*clock);
    }
    THintHost& host = *this;
    hintManager_ = std::make_unique<THintManager>(host, std::move(clock));
    hintInput_ = std::make_unique<THintInput>(*hintManager_);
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
        WriteStandardErrorWaiting(program + ": " + EscapeControlCharacters(line.Refusal) + "\n"
            + (line.Action == TCommandLine::TAction::Refuse ? UsageLine(program) : ""));
        Terminate(2);
        return false;
    case TCommandLine::TAction::Run:
        break;
    }
    traceHints_ = line.TraceHints;
    platformAsked_ = line.Platform.empty() ? qgetenv("QT_QPA_PLATFORM").toStdString() : line.Platform;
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
    WriteStandardErrorWaiting(EscapeControlCharacters(Title() + ": " + MessageWithFullStop(Message)) + "\n");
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
    exitCode_ = QApplication::exec();
    return exitCode_;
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
