#include "classlib/private/DisplayOpening.h"

#include "classlib/FileDescriptor.h"
#include "classlib/StandardError.h"
#include "classlib/SysUtils.h"
#include "classlib/Watchdog.h"

#include <QGuiApplication>
#include <QLoggingCategory>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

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
    TStandardErrorCapture() : original_(dup(STDERR_FILENO))
    {
        int ends[2];
        if (!original_.Valid() || pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        reading_.Reset(ends[0]);
        const TFileDescriptor writing(ends[1]);
        dup2(writing.Get(), STDERR_FILENO);
    }
    ~TStandardErrorCapture() { Stop(); }
    TStandardErrorCapture(const TStandardErrorCapture&) = delete;
    TStandardErrorCapture& operator=(const TStandardErrorCapture&) = delete;

    // The stream the program started with, to write to while it is captured.
    int Original() const { return original_.Valid() ? original_.Get() : STDERR_FILENO; }

    // What was written to the stream since the last call.
    std::string Read() const
    {
        std::string text;
        char buffer[512];
        ssize_t count = 0;
        while (reading_.Valid() && (count = read(reading_.Get(), buffer, sizeof buffer)) > 0)
            text.append(buffer, std::size_t(count));
        return text;
    }

    // Gives the stream back; what was written and not read is dropped.
    void Stop()
    {
        if (original_.Valid())
            dup2(original_.Get(), STDERR_FILENO);
        original_.Reset();
        reading_.Reset();
    }

private:
    TFileDescriptor original_;
    TFileDescriptor reading_;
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

// What tells one of Qt's platforms from another while it opens.
struct TPlatform {
    // Qt's name for it, as QT_QPA_PLATFORM names it; the minimal platform
    // stands behind it, so that Qt falls back instead of aborting.
    const char* Name;
    // Qt's complaints while it cannot open it, which the one line replaces.
    const char* QuietRules;
    // The thread on which Qt reads the window system's events, as the
    // system names it, which Qt starts once the display has answered.
    std::string_view EventThread;
};

const TPlatform X11{"xcb", "qt.qpa.xcb=false\nqt.qpa.plugin=false", "QXcbEventQueue\n"};
const TPlatform Wayland{"wayland", "qt.qpa.wayland=false\nqt.qpa.plugin=false", "QtWaylandClien\n"};

// While Qt reads the display's events on its own thread, what still holds
// the start (a platform theme waiting on a desktop service, say) is not the
// display. Without /proc, the display is taken not to have answered.
bool QtReadsTheDisplay(std::string_view EventThread)
{
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return false;
    bool found = false;
    while (const dirent* task = found ? nullptr : readdir(tasks)) {
        const std::string path = std::string("/proc/self/task/") + task->d_name + "/comm";
        const TFileDescriptor comm(open(path.c_str(), O_RDONLY | O_CLOEXEC));
        char name[32] = {};
        found = comm.Valid() && read(comm.Get(), name, sizeof name - 1) > 0 && std::string_view(name) == EventThread;
    }
    closedir(tasks);
    return found;
}

// What ends the process when the display has not answered in time: one
// line on the standard error stream, unless Qt turns out to read the
// display after all. The thread that opens the display cannot be woken from
// its wait.
std::function<void()> EndUnansweredDisplay(std::string Line, int Stream, std::string_view EventThread)
{
    return [Line = std::move(Line), Stream, EventThread] {
        if (QtReadsTheDisplay(EventThread))
            return;
        TLineWriter(Stream).WriteWaiting(Line);
        std::_Exit(1);
    };
}

// The watch on Qt while it opens the display of an X11 server or a Wayland
// compositor. Qt falls back to its minimal platform instead of aborting,
// its own complaints about the display are quiet, the standard error stream is captured for the
// server's reason with Qt's own messages kept apart, and a watchdog ends
// the program with one line when the display has not answered in time.
// Qt tells its platform open, and hands over its messages, through plain
// functions: they find the watch that lives, the one whose life spans
// Qt's opening of the display.
class TPlatformOpening final : public TDisplayOpening {
public:
    // Needs begins the line that says why the display could not be opened.
    TPlatformOpening(const TPlatform& Platform, std::string Name, std::string Needs, const std::string& Title)
        : platform_(Platform),
          name_(std::move(Name)),
          needs_(std::move(Needs)),
          watchdog_(DisplayAnswerLimit,
              EndUnansweredDisplay(EscapeControlCharacters(Title + ": "
                                       + MessageWithFullStop(needs_ + "\"" + name_ + "\" did not answer within "
                                           + std::to_string(DisplayAnswerLimit.count()) + " seconds"))
                      + "\n",
                  capture_.Original(), Platform.EventThread))
    {
        live_ = this;
        QLoggingCategory::setFilterRules(QString::fromLatin1(Platform.QuietRules));
        previousHandler_ = qInstallMessageHandler(&KeepQtMessage);
        qAddPreRoutine(&PlatformOpenedToTheLiveWatch);
    }
    ~TPlatformOpening() override
    {
        GiveQtItsMessagesBack();
        QLoggingCategory::setFilterRules(QString());
        live_ = nullptr;
    }
    TPlatformOpening(const TPlatformOpening&) = delete;
    TPlatformOpening& operator=(const TPlatformOpening&) = delete;

    void RequireOpened() const override
    {
        if (opened_)
            return;
        if (!refusal_.empty())
            throw Exception(needs_ + "\"" + name_ + "\" refused the connection: " + refusal_);
        throw Exception(needs_ + "cannot open \"" + name_ + "\"");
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

    // Qt calls this as soon as its platform is open, the one asked for or the fallback,
    // and again for any application object made later, when no watch lives.
    static void PlatformOpenedToTheLiveWatch()
    {
        if (TPlatformOpening* opening = live_)
            opening->PlatformOpened();
    }

    // On the platform asked for, what was written meanwhile goes on to the standard error
    // stream; on the fallback it is the reason, and everything Qt says until
    // the application is made stays captured.
    void PlatformOpened()
    {
        watchdog_.Disarm();
        opened_ = QGuiApplication::platformName() == QLatin1String(platform_.Name);
        if (!opened_) {
            refusal_ = RefusalIn(capture_.Read());
            return;
        }
        const std::string written = capture_.Read();
        capture_.Stop();
        WriteStandardErrorWaiting(written);
        GiveQtItsMessagesBack();
        QLoggingCategory::setFilterRules(QString());
        for (const TQtMessage& message : kept_)
            qt_message_output(message.Type,
                QMessageLogContext(message.File, message.Line, message.Function, message.Category), message.Text);
        kept_.clear();
    }

    // Qt's message handler while the display opens: Qt's messages, those its
    // logging rules let through included, never stand before the server's
    // reason. They are written once the display is open, and dropped with
    // the rest of what Qt says when it is not; a fatal one, after which Qt
    // ends the program, is written at once.
    static void KeepQtMessage(QtMsgType Type, const QMessageLogContext& Context, const QString& Text)
    {
        TPlatformOpening* opening = live_;
        if (!opening)
            return;
        if (Type == QtFatalMsg) {
            TLineWriter(opening->capture_.Original()).WriteWaiting(qFormatLogMessage(Type, Context, Text).toLocal8Bit().toStdString() + '\n');
            return;
        }
        const std::lock_guard lock(opening->keptLock_);
        opening->kept_.push_back({Type, Context.file, Context.line, Context.function, Context.category, Text});
    }

    void GiveQtItsMessagesBack()
    {
        if (handlerInstalled_)
            qInstallMessageHandler(previousHandler_);
        handlerInstalled_ = false;
    }

    // The watch from its construction to its destruction; Qt's threads may
    // report while the main thread makes or ends it.
    static inline std::atomic<TPlatformOpening*> live_ = nullptr;

    const TPlatform& platform_;
    std::string name_;
    std::string needs_;
    TStandardErrorCapture capture_;
    TWatchdog watchdog_;
    bool opened_ = false;
    std::string refusal_;
    QtMessageHandler previousHandler_ = nullptr;
    bool handlerInstalled_ = true;
    std::mutex keptLock_;
    std::vector<TQtMessage> kept_;
};

} // namespace

std::unique_ptr<TDisplayOpening> OpenWindowSystem(const TWindowSystemChoice& Choice, const std::string& Title)
{
    switch (Choice.Kind) {
    case TWindowSystemChoice::TKind::Offscreen:
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return nullptr;
    case TWindowSystemChoice::TKind::Wayland:
        qputenv("QT_QPA_PLATFORM", "wayland;minimal");
        return std::make_unique<TPlatformOpening>(Wayland, Choice.Display, Choice.Needs, Title);
    case TWindowSystemChoice::TKind::X11:
        break;
    }
    qputenv("QT_QPA_PLATFORM", "xcb;minimal");
    // Windows are drawn without memory shared with the X server: sharing a
    // segment passes a file descriptor, and with none left (a small
    // "ulimit -n") Qt would wait for it for ever. Sent through the
    // connection instead, the pixels of windows this small cost little.
    qputenv("QT_XCB_NO_MITSHM", "1");
    return std::make_unique<TPlatformOpening>(X11, Choice.Display, Choice.Needs, Title);
}
