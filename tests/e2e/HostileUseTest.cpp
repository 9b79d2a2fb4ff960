// The real Tessivo used in ways meant to break it: error boxes that would
// bring themselves back, a picture that is a FIFO, that stalls or fails on a
// FUSE mount or has no memory to be decoded in, a folder whose name is no
// UTF-8, that is renamed under it or whose name holds an escape sequence, no
// /proc, no display at all, a user folder that must stay empty, closed
// standard streams, desktop services that never answer, too few processes
// or descriptors to start, and other programs on the display that destroy,
// unmap or take away its windows, send it false events or write a frame
// around its prompt.
#include "AccessibilityBus.h"
#include "MainWindowPoints.h"
#include "XSession.h"

#include "support/ChildProcess.h"
#include "support/Sanitizers.h"
#include "support/TestPipe.h"
#include "support/WaitUntil.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <sched.h>
#include <sstream>
#include <string>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <grp.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;


// The sample picture's gold, and the red of a picture that must not show.
constexpr Rgb Gold{255, 215, 0};
constexpr Rgb Red{255, 0, 0};
constexpr Rgb Blue{0, 0, 255};

// The graphic hint's silver strip, where the picture is drawn.
constexpr int StripWidth = 18;

// Longer than the hint pause and the time an error box used to take to come back.
constexpr auto WellOverThePause = 1500ms;

// Sanitizers read /proc as the program starts, set aside far more address
// space than a memory limit allows, and check an object's type through a
// pipe, which a process without a descriptor to spare cannot make: the
// tests that take /proc away, limit the memory or use up the descriptors
// see only the program as built to be run.
// A folder of the test's own, removed with everything in it at the end.
class TemporaryFolder {
public:
    TemporaryFolder()
    {
        char pattern[] = "/tmp/tessivo-hostile-XXXXXX";
        path_ = mkdtemp(pattern);
    }
    ~TemporaryFolder() { fs::remove_all(path_); }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const fs::path& Path() const { return path_; }
    // A new empty subfolder, readable by its owner only, as a runtime folder must be.
    fs::path Subfolder(const std::string& Name) const
    {
        const fs::path folder = path_ / Name;
        fs::create_directory(folder);
        fs::permissions(folder, fs::perms::owner_all);
        return folder;
    }

private:
    fs::path path_;
};

void WriteSolidPicture(const fs::path& File, const QColor& Colour)
{
    QImage picture(14, 14, QImage::Format_RGB32);
    picture.fill(Colour);
    ASSERT_TRUE(picture.save(QString::fromStdString(File.native()), "BMP"));
}

class HostileUse : public ::testing::Test {
protected:

    // Waits for a box and checks that it stays the only one for a while.
    std::optional<ShownWindow> WaitForOneBox()
    {
        const auto box = session_.WaitForDialog(3s);
        if (!box)
            return box;
        // The number of boxes once it is other than one.
        const auto otherThanOne = [&] {
            const std::size_t boxes = session_.Dialogs().size();
            return boxes == 1 ? std::nullopt : std::optional(boxes);
        };
        EXPECT_EQ(WaitUntil(700ms, otherThanOne, 20ms).value_or(1), 1u) << "one box at a time";
        return box;
    }
    // Clicks the box's only button: the dark text in its bottom band, where
    // nothing but the button stands.
    void ClickTheButtonOf(const ShownWindow& Box)
    {
        constexpr int Band = 48;
        const ScreenRect band{Box.Rect.X, Box.Rect.Bottom() - Band, Box.Rect.Width, Band};
        const Pixels pixels = session_.Grab(band);
        const int left = pixels.FirstDarkColumn(0);
        const int right = pixels.LastDarkColumn(0);
        ASSERT_GE(left, 0) << "the button's caption";
        int top = Band, bottom = -1;
        for (int y = 0; y < Band; ++y)
            for (int x = left; x <= right; ++x)
                if (std::max({pixels.At(x, y).Red, pixels.At(x, y).Green, pixels.At(x, y).Blue}) < 96) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        session_.Click(band.X + (left + right) / 2, band.Y + (top + bottom) / 2);
    }

    // Made by the tests that read Tessivo through AT-SPI; destroyed after
    // the session, so that Tessivo goes before its bus.
    // Starts Tessivo on an accessibility bus of the test's own, with a link
    // to Picture as its hint.bmp, and returns Tessivo's folder.
    std::string StartTessivoWithItsPictureAt(const fs::path& Picture)
    {
        bus_ = std::make_unique<AccessibilityBus>();
        std::string folder;
        StartOptions options{.WithPicture = false, .Environment = bus_->Environment()};
        options.PrepareFolder = [&](const std::string& Folder) {
            folder = Folder;
            fs::create_symlink(Picture, Folder + "/hint.bmp");
        };
        session_.StartTessivo(options);
        return folder;
    }

    std::unique_ptr<AccessibilityBus> bus_;
    XSession session_;
};

TEST_F(HostileUse, AnErrorBoxAboutAHintComesOnceAndClosedStaysClosedUntilThePointerComesBack)
{
    session_.StartTessivo({.WithPicture = false, .Environment = {}, .Arguments = {"--trace-hints"}});
    session_.ClickOn(LeftGraphic);
    session_.RestOn(LeftColour);
    ASSERT_TRUE(WaitForOneBox()) << "the error box about the missing picture";
    session_.PressKey("Return");
    ASSERT_TRUE(session_.WaitForNoDialog(3s));
    EXPECT_FALSE(session_.WaitForDialog(WellOverThePause)) << "closed by Return, with the pointer still on the control";

    // Away and straight back, as a pointer that jumps goes: a loaded
    // program may read the leave and the coming back together.
    session_.MoveAway();
    session_.RestOn(LeftColour);
    const auto again = WaitForOneBox();
    ASSERT_TRUE(again) << "the pointer came back: the box again" << session_.TessivoLog();
    ClickTheButtonOf(*again);
    ASSERT_TRUE(session_.WaitForNoDialog(3s)) << "its OK button closes it";
    EXPECT_FALSE(session_.WaitForDialog(WellOverThePause)) << "closed by a click, with the pointer still on the control";
    EXPECT_TRUE(session_.TessivoRunning());
}

// The pointer jumps off every window while the box is open, as a fast mouse
// or a second pointing device moves it: the application hears of no move,
// yet the pointer has left the control.
TEST_F(HostileUse, AnErrorBoxClosedWithThePointerOffEveryWindowLeavesTheControlItsHint)
{
    session_.StartTessivo({.WithPicture = false, .Environment = {}, .Arguments = {"--trace-hints"}});
    session_.ClickOn(LeftGraphic);
    session_.RestOn(LeftColour);
    ASSERT_TRUE(WaitForOneBox()) << "the error box about the missing picture";
    session_.MoveAway();
    session_.PressKey("Return");
    ASSERT_TRUE(session_.WaitForNoDialog(3s));

    session_.RestOn(LeftColour);
    EXPECT_TRUE(WaitForOneBox()) << "the pointer came back: the hint, and so the box, again" << session_.TessivoLog();
}

TEST_F(HostileUse, AfterThePromptClosesTheControlUnderThePointerShowsNoHintUntilThePointerLeavesIt)
{
    session_.StartTessivo();
    session_.Click(session_.ScreenX(LeftDuration), session_.ScreenY(LeftDuration));
    ASSERT_TRUE(session_.WaitForDialog(3s)) << "the duration prompt";
    session_.Type("3");
    session_.PressKey("Return");
    ASSERT_TRUE(session_.WaitForNoDialog(3s));
    EXPECT_FALSE(session_.WaitForHint(WellOverThePause)) << "the pointer has rested on \"Durata\" all along";

    session_.RestOn(LeftColour);
    EXPECT_TRUE(session_.WaitForHint(2s)) << "another control's hint";
    session_.RestOn(LeftDuration);
    EXPECT_TRUE(session_.WaitForHint(2s)) << "and its own, once the pointer has left it";
}

// A point of the rectangle that the main window does not cover.
std::optional<Point> PointOutside(const ScreenRect& Rect, const ScreenRect& Main)
{
    constexpr int Inset = 10;
    for (const Point candidate : {Point{Rect.X + Inset, Rect.Y + Inset}, Point{Rect.Right() - Inset, Rect.Y + Inset},
             Point{Rect.X + Inset, Rect.Bottom() - Inset}, Point{Rect.Right() - Inset, Rect.Bottom() - Inset}}) {
        const bool covered = candidate.X >= Main.X && candidate.X < Main.Right() && candidate.Y >= Main.Y
            && candidate.Y < Main.Bottom();
        if (!covered)
            return candidate;
    }
    return std::nullopt;
}

TEST_F(HostileUse, APromptClosedWithThePointerOutsideTheMainWindowLeavesTheControlItsHint)
{
    session_.StartTessivo();
    session_.Click(session_.ScreenX(LeftDuration), session_.ScreenY(LeftDuration));
    const auto prompt = session_.WaitForDialog(3s);
    ASSERT_TRUE(prompt) << "the duration prompt";
    const auto outside = PointOutside(prompt->Rect, session_.MainWindow());
    ASSERT_TRUE(outside) << "the prompt reaches beyond the main window";
    session_.MovePointer(outside->X, outside->Y);
    session_.PressKey("Return");
    ASSERT_TRUE(session_.WaitForNoDialog(3s));

    session_.RestOn(LeftDuration);
    EXPECT_TRUE(session_.WaitForHint(2s)) << "the pointer left \"Durata\" while the prompt was open";
}

TEST_F(HostileUse, WithNoFileDescriptorLeftPointingAtAControlGivesOneBoxAndTheProgramRunsOn)
{
    if (BuiltWithSanitizers())
        GTEST_SKIP() << "the sanitizers need descriptors of their own";
    session_.StartTessivo();
    session_.ExhaustTessivosFiles();
    session_.RestOn(LeftColour);
    const auto box = WaitForOneBox();
    ASSERT_TRUE(box) << "a box about the hint timer, not a program that aborts; it printed: " << session_.TessivoLog();
    session_.PressKey("Return");
    ASSERT_TRUE(session_.WaitForNoDialog(3s)) << "the box answers, with no descriptor to spare";
    EXPECT_FALSE(session_.WaitForDialog(WellOverThePause)) << "closed, it stays closed while the pointer stays";
    ASSERT_TRUE(session_.TessivoRunning());

    session_.RestoreTessivosFiles();
    EXPECT_TRUE(session_.HintAt(LeftDuration)) << "with descriptors free again, hints show";
}

TEST_F(HostileUse, AHintWindowAnotherClientDestroysIsMadeAgainForTheNextHint)
{
    const TemporaryFolder runtime;
    session_.StartTessivo({.WithPicture = true, .Environment = {"XDG_RUNTIME_DIR=" + runtime.Subfolder("runtime").native()}});
    const auto shown = session_.HintAt(LeftColour);
    ASSERT_TRUE(shown);
    session_.DestroyWindow(shown->Id);
    ASSERT_TRUE(session_.WaitForNoHint(3s));
    const auto next = session_.HintAt(LeftDuration);
    ASSERT_TRUE(next) << "destroyed while it showed: the next hint shows";
    EXPECT_NE(next->Id, shown->Id) << "in a window made anew";

    session_.MoveAway();
    session_.DestroyWindow(next->Id);
    EXPECT_TRUE(session_.HintAt(LeftColour)) << "destroyed while it was hidden: the next hint shows";
    EXPECT_TRUE(session_.TessivoRunning());
    EXPECT_EQ(session_.TessivoLog(), "");
}

// The hint that shows with its left edge at X, once it shows there: a hint
// moving on to another control takes a moment to get there.
std::optional<ShownWindow> WaitForHintAt(XSession& Session, int X)
{
    return WaitUntil(2s, [&] {
        const auto hint = Session.WaitForHint(0ms);
        return hint && hint->Rect.X == X ? hint : std::nullopt;
    });
}

// What another program does to the hint window to take it away from
// Tessivo without destroying it.
struct HintWindowTaking {
    const char* What;
    void (XSession::*Take)(XWindowId);
};

void PrintTo(const HintWindowTaking& Taking, std::ostream* Out)
{
    *Out << Taking.What;
}

class HostileUseOfTheHintWindow : public HostileUse, public ::testing::WithParamInterface<HintWindowTaking> {
protected:
    void Take(XWindowId Window) { (session_.*GetParam().Take)(Window); }
};

// Qt believes a hint window that another client has unmapped still shown,
// and shows it again only once it has hidden it; one put inside another
// window it shows where no one sees it. With hints that stay until the
// pointer leaves every control, the hint never hides as the pointer moves
// from control to control: each of their hints shows all the same.
TEST_P(HostileUseOfTheHintWindow, TheNextHintShowsAsThePointerMovesFromControlToControl)
{
    const TemporaryFolder runtime;
    session_.StartTessivo({.WithPicture = true, .Environment = {"XDG_RUNTIME_DIR=" + runtime.Subfolder("runtime").native()}});
    ASSERT_TRUE(session_.EnterDuration(LeftDuration, "0"));
    const auto shown = session_.HintAt(LeftColour);
    ASSERT_TRUE(shown);
    Take(shown->Id);
    ASSERT_TRUE(session_.WaitForNoHint(3s)) << "the hint is off the screen";
    std::optional<ShownWindow> last;
    for (const Point control : {LeftDuration, RightColour}) {
        session_.RestOn(control);
        last = WaitForHintAt(session_, session_.ScreenX(control));
        ASSERT_TRUE(last) << "the hint of the control at " << control.X << "," << control.Y;
    }

    session_.MoveAway();
    Take(last->Id);
    EXPECT_TRUE(session_.HintAt(LeftColour)) << "taken while it was hidden: the next hint shows";
    EXPECT_TRUE(session_.TessivoRunning());
    EXPECT_EQ(session_.TessivoLog(), "");
}

INSTANTIATE_TEST_SUITE_P(Takings, HostileUseOfTheHintWindow,
    ::testing::Values(HintWindowTaking{"Unmapped", &XSession::UnmapWindow},
        HintWindowTaking{"PutIntoAHiddenWindow", &XSession::TakeIntoAHiddenWindow}),
    [](const ::testing::TestParamInfo<HintWindowTaking>& Info) { return std::string(Info.param.What); });

// Only the X server's own word that it destroyed a window counts: another
// program may send the same event, naming the main or the hint window.
TEST_F(HostileUse, ADestroyNotifyAnotherClientSendsChangesNothing)
{
    session_.StartTessivo();
    const auto shown = session_.HintAt(LeftColour);
    ASSERT_TRUE(shown);
    session_.SendDestroyNotify(shown->Id);
    session_.SendDestroyNotify(session_.MainWindowId());
    // The events reach Tessivo before the pointer's move does.
    session_.RestOn(LeftDuration);
    const auto next = WaitForHintAt(session_, session_.ScreenX(LeftDuration));
    ASSERT_TRUE(next) << "the next hint shows";
    EXPECT_EQ(next->Id, shown->Id) << "in the same window";
    EXPECT_FALSE(session_.WaitForTessivoExit(WellOverThePause)) << "the program runs on";
}

// Another program may write any frame around the prompt: one the prompt
// does not fit on the screen (1280 x 800) in is no window manager's, and
// leaves the prompt where it is; a frame that can be one still centres the
// prompt in it.
TEST_F(HostileUse, AFrameAnotherClientWritesAroundThePromptThatCannotBeOneLeavesThePromptWhereItIs)
{
    session_.StartTessivo();
    session_.Click(session_.ScreenX(LeftDuration), session_.ScreenY(LeftDuration));
    const auto prompt = session_.WaitForDialog(3s);
    ASSERT_TRUE(prompt) << "the duration prompt";
    const auto promptRect = [&] {
        const auto dialogs = session_.Dialogs();
        return dialogs.size() == 1 ? dialogs.front().Rect : ScreenRect{};
    };
    // Left, right, top, bottom.
    const std::vector<std::vector<unsigned long>> noFrames{
        {100000, 100000, 100000, 100000},
        {2147483647, 2147483647, 2147483647, 2147483647},
        {1100, 0, 0, 0},
        {0, 0, 0, 790},
    };
    for (const auto& extents : noFrames) {
        SCOPED_TRACE(::testing::PrintToString(extents));
        session_.SetProperty32(prompt->Id, "_NET_FRAME_EXTENTS", extents);
        const auto moved = [&] {
            const ScreenRect now = promptRect();
            return now == prompt->Rect ? std::nullopt : std::optional(now);
        };
        ASSERT_EQ(WaitUntil(700ms, moved, 20ms).value_or(prompt->Rect), prompt->Rect)
            << "the prompt stays in the middle of the screen";
    }

    // A title bar 20 pixels high: the prompt goes 10 pixels down.
    session_.SetProperty32(prompt->Id, "_NET_FRAME_EXTENTS", {0, 0, 20, 0});
    WaitUntil(3s, [&] { return promptRect().Y != prompt->Rect.Y; }, 20ms);
    EXPECT_EQ(promptRect().Y, prompt->Rect.Y + 10);
    EXPECT_EQ(promptRect().X, prompt->Rect.X);
    EXPECT_TRUE(session_.TessivoRunning());
}

// Another program destroying the main window leaves nothing to use: the
// program ends as if the window had been closed, whatever was open.
TEST_F(HostileUse, AMainWindowAnotherClientDestroysWhileAHintShowsEndsTheProgramAsClosingItWould)
{
    session_.StartTessivo();
    ASSERT_TRUE(session_.HintAt(LeftColour));
    session_.DestroyWindow(session_.MainWindowId());
    EXPECT_EQ(session_.WaitForTessivoExit(5s), std::optional(0)) << session_.TessivoLog();
}

TEST_F(HostileUse, AMainWindowAnotherClientDestroysWhileThePromptIsOpenEndsTheProgramAsClosingItWould)
{
    session_.StartTessivo();
    session_.Click(session_.ScreenX(LeftDuration), session_.ScreenY(LeftDuration));
    ASSERT_TRUE(session_.WaitForDialog(3s)) << "the duration prompt";
    session_.DestroyWindow(session_.MainWindowId());
    EXPECT_EQ(session_.WaitForTessivoExit(5s), std::optional(0)) << session_.TessivoLog();
}

// The prompt is made before it shows, to be centred; that must not give the
// main window's group boxes windows of their own, whose leaving, as the
// pointer crosses from one to the other, would hide the hint and make the
// next one wait the whole pause.
TEST_F(HostileUse, AfterThePromptAShownHintSwitchesToTheOtherGroupBoxWithoutGoing)
{
    session_.StartTessivo();
    ASSERT_TRUE(session_.EnterDuration(LeftDuration, "3"));
    ASSERT_TRUE(session_.HintAt(LeftColour));
    session_.RestOn(RightColour);
    ASSERT_FALSE(WaitUntil(WellOverThePause, [&] { return session_.WaitForNoHint(0ms); })) << "a hint shows all along";
    const auto hint = session_.WaitForHint(0ms);
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->Rect.X, session_.ScreenX(RightColour)) << "the right group box's hint";
}

TEST_F(HostileUse, APictureThatIsAFifoIsRefusedAtOnceWithOneBoxAndTheProgramRunsOn)
{
    bus_ = std::make_unique<AccessibilityBus>();
    std::string folder;
    StartOptions options{.WithPicture = false, .Environment = bus_->Environment()};
    options.PrepareFolder = [&folder](const std::string& Folder) {
        folder = Folder;
        ASSERT_EQ(mkfifo((Folder + "/hint.bmp").c_str(), 0600), 0);
    };
    session_.StartTessivo(options);
    session_.ClickOn(LeftGraphic);
    session_.RestOn(LeftColour);
    const auto box = WaitForOneBox();
    ASSERT_TRUE(box) << "the error box, not a program that hangs on the FIFO";
    EXPECT_EQ(session_.WindowName(box->Id), "Tessivo");
    const std::string message = "Cannot open file " + folder + "/hint.bmp.";
    const auto tree = bus_->WaitForTree(10s, [&](const std::vector<AccessibleNode>& Tree) {
        return std::any_of(Tree.begin(), Tree.end(), [&](const AccessibleNode& Node) { return Node.Name == message; });
    });
    EXPECT_TRUE(std::any_of(tree.begin(), tree.end(), [&](const AccessibleNode& Node) { return Node.Name == message; }))
        << "the box says: " << message;

    session_.PressKey("Return");
    ASSERT_TRUE(session_.WaitForNoDialog(3s));
    session_.ClickOn(LeftGraphic);
    EXPECT_TRUE(session_.HintAt(LeftDuration)) << "the program still answers: a standard hint";
    EXPECT_TRUE(session_.Dialogs().empty());
}

// Tessivo copied into a folder whose name holds the byte 0xFF, started from
// another folder that has a red "hint.bmp" of its own.
class HostileUseFromAFolderOfNoUtf8 : public HostileUse {
protected:
    void StartTessivo(bool WithPicture)
    {
        WriteSolidPicture(workingDirectory_.Path() / "hint.bmp", Qt::red);
        session_.StartTessivo({.WithPicture = WithPicture,
            .Environment = {},
            .Subfolder = std::string("Tess\xFFivo"),
            .WorkingDirectory = workingDirectory_.Path().native()});
        session_.ClickOn(LeftGraphic);
        session_.RestOn(LeftColour);
    }

    TemporaryFolder workingDirectory_;
};

TEST_F(HostileUseFromAFolderOfNoUtf8, TheGraphicHintShowsThePictureBesideTheExecutable)
{
    StartTessivo(true);
    const auto hint = session_.WaitForHint(2s);
    ASSERT_TRUE(hint);
    EXPECT_TRUE(session_.Dialogs().empty()) << "no error box";
    const Pixels strip = session_.Grab({hint->Rect.X, hint->Rect.Y, StripWidth, hint->Rect.Height});
    EXPECT_TRUE(strip.Contains(Gold)) << "the sample picture";
    EXPECT_FALSE(strip.Contains(Red)) << "not the working directory's";
}

TEST_F(HostileUseFromAFolderOfNoUtf8, WithoutThePictureBesideTheExecutableTheBoxIsCaptionedTessivo)
{
    StartTessivo(false);
    const auto box = WaitForOneBox();
    ASSERT_TRUE(box) << "the working directory's picture is not the one the hint reads";
    EXPECT_EQ(session_.WindowName(box->Id), "Tessivo");
    EXPECT_EQ(session_.NetWindowName(box->Id), "Tessivo");
}

// What a run of Tessivo that ends by itself printed, and how it ended: an
// exit code of -1 is a run that had not ended in time, and was killed.
struct Ended {
    int ExitCode = -1;
    std::string Errors;
};

struct RunOptions {
    // Called in Tessivo's process just before it is executed: to set a
    // limit or take another user's identity.
    std::function<void()> BeforeExec{};
    std::chrono::milliseconds Within = 20s;
};

// Runs Tessivo with the test's environment changed by Changes (NAME=VALUE
// sets, a bare NAME unsets) and waits at most Within for its end.
Ended RunUntilItEnds(const std::vector<std::string>& Changes, const RunOptions& Options = {})
{
    const TemporaryFolder folder;
    const std::string errors = (folder.Path() / "stderr").native();
    const int pid = fork();
    if (pid == 0) {
        for (const std::string& change : Changes)
            if (change.find('=') == std::string::npos)
                unsetenv(change.c_str());
            else
                putenv(const_cast<char*>(change.c_str()));
        if (!freopen(errors.c_str(), "w", stderr) || !freopen("/dev/null", "w", stdout))
            _exit(126);
        if (Options.BeforeExec)
            Options.BeforeExec();
        execl(TESSIVO_EXE, "Tessivo", nullptr);
        _exit(127);
    }
    Ended ended;
    const std::optional<int> status = WaitForExit(pid, Options.Within);
    if (status)
        ended.ExitCode = WIFSIGNALED(*status) ? 128 + WTERMSIG(*status) : WEXITSTATUS(*status);
    std::ifstream in(errors);
    ended.Errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return ended;
}

// A Wayland compositor's socket that takes connections and never answers,
// in a runtime folder of its own.
class SilentCompositor {
public:
    explicit SilentCompositor(const fs::path& Runtime) : socket_(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = (Runtime / "wayland-silent").native();
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(socket_, 4) != 0)
            throw std::runtime_error("cannot listen on " + path);
    }
    ~SilentCompositor() { close(socket_); }
    SilentCompositor(const SilentCompositor&) = delete;
    SilentCompositor& operator=(const SilentCompositor&) = delete;

private:
    int socket_;
};

TEST(HostileUseWithoutADisplay, NeitherACompositorNorAnX11DisplayGivesOneLineAndExitCodeOne)
{
    const TemporaryFolder folder;
    const fs::path runtime = folder.Subfolder("runtime");
    const SilentCompositor silent(runtime);
    const std::string inRuntime = "XDG_RUNTIME_DIR=" + runtime.native();
    struct Row {
        const char* What;
        std::vector<std::string> Changes;
        std::string Reason;
    };
    const std::vector<Row> rows{
        {"neither named", {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"},
            "Needs a Wayland compositor or an X11 display, and neither WAYLAND_DISPLAY nor DISPLAY is set"},
        {"DISPLAY naming no server", {"DISPLAY=:32765", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"},
            "Needs an X11 display, and cannot open \":32765\""},
        {"a compositor that is not there", {"DISPLAY", "WAYLAND_DISPLAY=wayland-0", inRuntime, "QT_QPA_PLATFORM"},
            "Needs a Wayland compositor or an X11 display: the compositor \"wayland-0\" cannot be reached: No such "
            "file or directory, and DISPLAY is not set"},
        {"a compositor that never answers", {"DISPLAY", "WAYLAND_DISPLAY=wayland-silent", inRuntime, "QT_QPA_PLATFORM"},
            "Needs a Wayland compositor or an X11 display: the compositor \"wayland-silent\" did not answer within 2 "
            "seconds, and DISPLAY is not set"},
        {"Wayland asked for, beside an X11 display",
            {"DISPLAY=:32765", "WAYLAND_DISPLAY=wayland-0", inRuntime, "QT_QPA_PLATFORM=wayland"},
            "Needs a Wayland compositor, and the compositor \"wayland-0\" cannot be reached: No such file or directory"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.What);
        const Ended ended = RunUntilItEnds(row.Changes);
        EXPECT_EQ(ended.ExitCode, 1);
        EXPECT_EQ(ended.Errors, "Tessivo: " + row.Reason + ".\n");
    }
}

// DISPLAY set but empty names no display, as an unset one; a platform
// other than X11 is no way around it, whatever QT_QPA_PLATFORM says short
// of exactly the offscreen platform the tests use.
TEST(HostileUseWithoutADisplay, AnEmptyDisplayAndOtherPlatformsGiveTheLineOfAnUnsetDisplay)
{
    const Ended unset = RunUntilItEnds({"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"});
    ASSERT_EQ(unset.ExitCode, 1);
    ASSERT_NE(unset.Errors.find("neither WAYLAND_DISPLAY nor DISPLAY is set"), std::string::npos) << unset.Errors;
    const std::vector<std::vector<std::string>> changes{
        {"DISPLAY=", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"},
        {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM=offscreenX"},
        {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM=offscreen:configfile=/dev/null"},
        {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM=minimal"},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.front() + " " + change.back());
        const Ended ended = RunUntilItEnds(change);
        EXPECT_EQ(ended.ExitCode, 1);
        EXPECT_EQ(ended.Errors, unset.Errors);
    }
}

// An Xvfb that lets in only the clients that hold its cookie, which stands
// in a file of the test's own and is given to no one.
class ServerNeedingAuthorization {
public:
    explicit ServerNeedingAuthorization(const fs::path& Folder)
    {
        // One entry for every display (the "wild" family), of the usual
        // kind: the name MIT-MAGIC-COOKIE-1 and 16 bytes, each field counted
        // by two bytes, high first.
        std::string entry = "\xFF\xFF";
        for (const std::string& field : {std::string(), std::string(), std::string("MIT-MAGIC-COOKIE-1"), std::string(16, 'Z')}) {
            entry += char(field.size() >> 8);
            entry += char(field.size() & 0xFF);
            entry += field;
        }
        const fs::path cookie = Folder / "server-cookie";
        std::ofstream(cookie, std::ios::binary) << entry;
        TestPipe displayNumber;
        pid_ = fork();
        if (pid_ == 0) {
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, STDERR_FILENO);
            dup2(quiet, STDOUT_FILENO);
            const std::string fd = std::to_string(displayNumber.WritingEndForProgram());
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-auth", cookie.c_str(), "-nolisten", "tcp", nullptr);
            _exit(127);
        }
        displayNumber.CloseWritingEnd();
        number_ = displayNumber.ReadLine(10s);
        if (number_.empty())
            throw std::runtime_error("Xvfb did not start");
    }
    ~ServerNeedingAuthorization() { StopProcess(pid_, 1s); }
    ServerNeedingAuthorization(const ServerNeedingAuthorization&) = delete;
    ServerNeedingAuthorization& operator=(const ServerNeedingAuthorization&) = delete;

    std::string Display() const { return ":" + number_; }

private:
    pid_t pid_ = -1;
    std::string number_;
};

// A display socket that takes every connection and never answers: in
// Linux's abstract namespace, where libxcb looks first, at the first
// display number no server holds.
class SilentDisplay {
public:
    SilentDisplay()
    {
        for (int number = 900; number < 1000 && display_.empty(); ++number) {
            socket_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const std::string name = "/tmp/.X11-unix/X" + std::to_string(number);
            std::memcpy(address.sun_path + 1, name.data(), name.size());
            const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
            if (bind(socket_, reinterpret_cast<sockaddr*>(&address), length) == 0 && listen(socket_, 16) == 0)
                display_ = ":" + std::to_string(number);
            else
                close(socket_);
        }
        if (display_.empty())
            throw std::runtime_error("no free display number for the silent socket");
    }
    ~SilentDisplay() { close(socket_); }
    SilentDisplay(const SilentDisplay&) = delete;
    SilentDisplay& operator=(const SilentDisplay&) = delete;

    const std::string& Display() const { return display_; }

private:
    int socket_ = -1;
    std::string display_;
};

// A display that refuses Tessivo, or that does not answer (a server that
// takes the connection and says nothing, an authority file that never
// ends or never opens): one line that says which, exit code 1, and no
// wait beyond a few seconds.
TEST(HostileUseWithoutADisplay, ADisplayThatRefusesOrDoesNotAnswerGivesOneLineWithTheReason)
{
    const TemporaryFolder folder;
    const ServerNeedingAuthorization server(folder.Path());
    const SilentDisplay silent;
    const fs::path fifo = folder.Path() / "authority-fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Row {
        const char* What;
        std::vector<std::string> Changes;
        std::string Reason;
    };
    const std::string authorizing = "DISPLAY=" + server.Display();
    const std::string refused = "\"" + server.Display()
        + "\" refused the connection: Authorization required, but no authorization protocol specified";
    const std::vector<Row> rows{
        {"a server that needs a cookie Tessivo has not got",
            {authorizing, "XAUTHORITY=" + (folder.Path() / "no-cookies").native()}, refused},
        // Qt complains of the missing folder as it falls back, after the
        // server's reason.
        {"the same without XDG_RUNTIME_DIR",
            {authorizing, "XAUTHORITY=" + (folder.Path() / "no-cookies").native(), "XDG_RUNTIME_DIR"}, refused},
        {"XAUTHORITY naming a FIFO that no one writes", {authorizing, "XAUTHORITY=" + fifo.native()},
            "\"" + server.Display() + "\" did not answer within 5 seconds"},
        {"XAUTHORITY naming /dev/zero", {authorizing, "XAUTHORITY=/dev/zero"},
            "\"" + server.Display() + "\" did not answer within 5 seconds"},
        {"a display socket that never answers", {"DISPLAY=" + silent.Display()},
            "\"" + silent.Display() + "\" did not answer within 5 seconds"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.What);
        std::vector<std::string> changes = row.Changes;
        changes.insert(changes.end(), {"WAYLAND_DISPLAY", "QT_QPA_PLATFORM"});
        const Ended ended = RunUntilItEnds(changes);
        EXPECT_EQ(ended.ExitCode, 1);
        EXPECT_EQ(std::count(ended.Errors.begin(), ended.Errors.end(), '\n'), 1) << ended.Errors;
        EXPECT_TRUE(ended.Errors.starts_with("Tessivo: Needs an X11 display")) << ended.Errors;
        EXPECT_TRUE(ended.Errors.ends_with(row.Reason + ".\n")) << ended.Errors;
    }
}

// With every debug message of Qt's on, Qt writes before the X library does:
// the reason is still the server's, and Qt's messages, asked for, follow it.
TEST(HostileUseWithoutADisplay, WithAllOfQtsDebugMessagesOnTheReasonIsStillTheServers)
{
    const TemporaryFolder folder;
    const ServerNeedingAuthorization server(folder.Path());
    const Ended ended = RunUntilItEnds({"DISPLAY=" + server.Display(), "XAUTHORITY=" + (folder.Path() / "no-cookies").native(),
        "QT_LOGGING_RULES=*.debug=true", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"});
    EXPECT_EQ(ended.ExitCode, 1);
    EXPECT_EQ(ended.Errors.substr(0, ended.Errors.find('\n')),
        "Tessivo: Needs an X11 display, and \"" + server.Display()
            + "\" refused the connection: Authorization required, but no authorization protocol specified.")
        << ended.Errors;
}

TEST_F(HostileUse, InAWaylandSessionWhoseCompositorCannotServeTessivoRunsOnX11AndSaysWhyInOneLine)
{
    const TemporaryFolder runtime;
    session_.StartTessivo({.WithPicture = true,
        .Environment = {"QT_QPA_PLATFORM", "XDG_SESSION_TYPE=wayland", "WAYLAND_DISPLAY=wayland-0",
            "XDG_RUNTIME_DIR=" + runtime.Subfolder("runtime").native()}});
    EXPECT_TRUE(session_.HintAt(LeftColour)) << "it answers on X11";
    EXPECT_TRUE(session_.TessivoRunning());
    EXPECT_EQ(session_.TessivoLog(),
        "Tessivo: Runs on X11, as the compositor \"wayland-0\" cannot be reached: No such file or directory.\n");
}

// The user's folders a program could write to, each fresh and empty, and
// the environment that points Tessivo at them.
class EmptyUserFolders {
public:
    EmptyUserFolders()
    {
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
            folders_.emplace_back(name, root_.Subfolder(name));
    }
    std::vector<std::string> Environment() const
    {
        std::vector<std::string> entries{"XDG_RUNTIME_DIR=" + root_.Subfolder("runtime").native()};
        for (const auto& [name, folder] : folders_)
            entries.push_back(name + "=" + folder.native());
        return entries;
    }
    const std::vector<std::pair<std::string, fs::path>>& Folders() const { return folders_; }
    fs::path Folder(const std::string& Name) const
    {
        return std::find_if(folders_.begin(), folders_.end(), [&](const auto& Entry) { return Entry.first == Name; })
            ->second;
    }

private:
    TemporaryFolder root_;
    std::vector<std::pair<std::string, fs::path>> folders_;
};

// Everything below Folder, as paths relative to it.
std::vector<std::string> ContentsOf(const fs::path& Folder)
{
    std::vector<std::string> contents;
    for (const auto& entry : fs::recursive_directory_iterator(Folder))
        contents.push_back(fs::relative(entry.path(), Folder).native());
    return contents;
}

std::string ReadFile(const fs::path& File)
{
    std::ifstream in(File, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class HostileUseOfTheUserFolders : public HostileUse {
protected:
    // The colour dialog's left part: its basic and custom colours, short of
    // the current colour's swatch, which starts about halfway across.
    Pixels Wells(const ShownWindow& Dialog)
    {
        return session_.Grab({Dialog.Rect.X, Dialog.Rect.Y, Dialog.Rect.Width * 2 / 5, Dialog.Rect.Height});
    }
    // Confirms a colour, typed as six hexadecimal digits, in the colour
    // dialog opened by the button at P, and adds it to the custom colours
    // first; returns the wells as the dialog opened.
    Pixels ChooseAndAddColour(Point P, const std::string& Hex)
    {
        session_.Click(session_.ScreenX(P), session_.ScreenY(P));
        const auto dialog = session_.WaitForDialog(3s);
        EXPECT_TRUE(dialog) << "the colour dialog opens";
        if (!dialog)
            return {};
        const Pixels opened = Wells(*dialog);
        session_.PressChord("Alt_L", "h");
        session_.PressChord("Control_L", "a");
        session_.Type("#" + Hex);
        session_.PressChord("Alt_L", "a"); // "Add to Custom Colors"
        const QColor colour(QString::fromStdString("#" + Hex));
        EXPECT_TRUE(WaitUntil(2s, [&] { return Wells(*dialog).Contains({colour.red(), colour.green(), colour.blue()}); }, 20ms))
            << "added to the custom colours";
        // Back to the colour's field, so that Return means OK rather than
        // the button the mnemonic gave the focus.
        session_.PressChord("Alt_L", "h");
        session_.PressKey("Return");
        EXPECT_TRUE(session_.WaitForNoDialog(3s));
        session_.MoveAway();
        return opened;
    }
    void CloseAndExpectACleanExit()
    {
        session_.CloseMainWindow();
        EXPECT_EQ(session_.WaitForTessivoExit(5s), std::optional(0)) << session_.TessivoLog();
    }

    EmptyUserFolders user_;
};

TEST_F(HostileUseOfTheUserFolders, EveryCommandUsedLeavesTheUserFoldersEmpty)
{
    session_.StartTessivo({.WithPicture = true, .Environment = user_.Environment()});
    EXPECT_TRUE(session_.HintAt(LeftColour));
    ChooseAndAddColour(LeftColour, "123456");
    const Pixels second = ChooseAndAddColour(RightColour, "654321");
    EXPECT_TRUE(second.Contains({0x12, 0x34, 0x56})) << "the custom colour added before stays for the run";
    ASSERT_TRUE(session_.EnterDuration(LeftDuration, "4"));
    ASSERT_TRUE(session_.EnterDuration(RightDuration, "0.5"));
    session_.ClickOn(LeftGraphic);
    session_.ClickOn(RightGraphic);
    EXPECT_TRUE(session_.HintAt(LeftDuration));
    session_.ClickOn(UseEvents);
    EXPECT_TRUE(session_.HintAt(BluePanel));
    session_.ClickOn(LeftReset);
    session_.ClickOn(RightReset);
    EXPECT_TRUE(session_.HintAt(LeftColour));
    CloseAndExpectACleanExit();

    for (const auto& [name, folder] : user_.Folders())
        EXPECT_EQ(ContentsOf(folder), std::vector<std::string>()) << name;
}

TEST_F(HostileUseOfTheUserFolders, CustomColoursOtherQtProgramsSavedAreNeitherReadNorOverwritten)
{
    const fs::path saved = user_.Folder("XDG_CONFIG_HOME") / "QtProject.conf";
    // 0x00abcdef: a colour neither Tessivo nor the dialog's basic colours have.
    std::ofstream(saved) << "[Qt]\ncustomColors\\0=11259375\n";
    const std::string before = ReadFile(saved);
    session_.StartTessivo({.WithPicture = true, .Environment = user_.Environment()});
    const Pixels opened = ChooseAndAddColour(LeftColour, "123456");
    EXPECT_FALSE(opened.Contains({0xab, 0xcd, 0xef})) << "the saved custom colour is not read";
    CloseAndExpectACleanExit();
    EXPECT_EQ(ReadFile(saved), before);
    EXPECT_EQ(ContentsOf(saved.parent_path()), std::vector<std::string>{"QtProject.conf"});
}

// The processes whose parent is Pid.
int ChildrenOf(int Pid)
{
    int children = 0;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        // The command's name, in parentheses, may hold spaces: the fields
        // after it are the state and the parent's id.
        std::istringstream after(line.substr(line.rfind(')') + 1));
        std::string state;
        int parent = 0;
        if (after >> state >> parent && parent == Pid)
            ++children;
    }
    return children;
}

// A FUSE mount of the test's own whose one file, "hint.bmp", stalls or
// fails as Mode says (stalling_fs.py). Ending its server ends whatever still
// waits on it.
class StallingMount {
public:
    StallingMount(const std::string& Mode, const fs::path& Picture) : mountpoint_(folder_.Path() / "mnt")
    {
        fs::create_directory(mountpoint_);
        server_ = fork();
        if (server_ == 0) {
            execl(STALLING_FS, STALLING_FS, Mode.c_str(), Picture.c_str(), mountpoint_.c_str(), nullptr);
            _exit(127);
        }
        struct stat status {};
        if (!WaitUntil(10s, [&] { return stat(File().c_str(), &status) == 0 && status.st_size > 0; }, 20ms))
            ADD_FAILURE() << "the FUSE server did not mount " << mountpoint_;
    }
    ~StallingMount()
    {
        kill(server_, SIGKILL);
        WaitForExit(server_, 10s);
        const pid_t unmount = fork();
        if (unmount == 0) {
            execlp("fusermount3", "fusermount3", "-u", "-z", mountpoint_.c_str(), nullptr);
            _exit(127);
        }
        WaitForExit(unmount, 10s);
    }
    StallingMount(const StallingMount&) = delete;
    StallingMount& operator=(const StallingMount&) = delete;

    fs::path File() const { return mountpoint_ / "hint.bmp"; }

private:
    TemporaryFolder folder_;
    fs::path mountpoint_;
    pid_t server_ = -1;
};

struct PictureFault {
    const char* Mode;
    // What the box says after the picture's path.
    const char* Reading;
    const char* After;
};

void PrintTo(const PictureFault& Fault, std::ostream* Out)
{
    *Out << Fault.Mode;
}

class HostileFileSystem : public HostileUse, public ::testing::WithParamInterface<PictureFault> {
protected:
    // Whether the accessibility bus shows a node named Name within a while.
    bool BusShows(const std::string& Name)
    {
        const auto named = [&](const std::vector<AccessibleNode>& Tree) {
            return std::any_of(Tree.begin(), Tree.end(), [&](const AccessibleNode& Node) { return Node.Name == Name; });
        };
        return named(bus_->WaitForTree(10s, named));
    }
};

TEST_P(HostileFileSystem, APictureThatStallsOrFailsGivesOneBoxAtEachTryAndTheProgramRunsOnAndExits)
{
    const PictureFault fault = GetParam();
    const TemporaryFolder source;
    WriteSolidPicture(source.Path() / "picture.bmp", Qt::red);
    const StallingMount mount(fault.Mode, source.Path() / "picture.bmp");
    const std::string folder = StartTessivoWithItsPictureAt(mount.File());
    session_.ClickOn(LeftGraphic);
    for (const char* attempt : {"first", "second, while the first reader may still hang"}) {
        SCOPED_TRACE(attempt);
        session_.RestOn(LeftColour);
        const auto box = WaitForOneBox();
        ASSERT_TRUE(box) << "a box, not a program frozen on its picture";
        EXPECT_TRUE(BusShows(fault.Reading + folder + "/hint.bmp" + fault.After));
        EXPECT_LE(ChildrenOf(session_.TessivoPid()), 1) << "at most the one reader that hangs";
        session_.PressKey("Return");
        ASSERT_TRUE(session_.WaitForNoDialog(3s));
        session_.MoveAway();
    }
    session_.ClickOn(LeftGraphic);
    EXPECT_TRUE(session_.HintAt(LeftDuration)) << "the program still answers: a standard hint";
    session_.CloseMainWindow();
    EXPECT_EQ(session_.WaitForTessivoExit(10s), 0) << "closing ends the program while a reader may still hang";
}

INSTANTIATE_TEST_SUITE_P(Faults, HostileFileSystem,
    ::testing::Values(PictureFault{"read", "Cannot read file ", " in time."},
        PictureFault{"open", "Cannot read file ", " in time."}, PictureFault{"fail", "Cannot read file ", "."}),
    [](const ::testing::TestParamInfo<PictureFault>& Info) { return std::string(Info.param.Mode); });

// The strip of the hint shown at LeftColour, the pointer coming there from
// off every control, once no box has come instead; the graphic hint is on.
std::optional<Pixels> StripOfTheHintAtLeftColour(XSession& Session)
{
    Session.MoveAway();
    Session.RestOn(LeftColour);
    const auto hint = Session.WaitForHint(2s);
    if (!hint || !Session.Dialogs().empty())
        return std::nullopt;
    return Session.Grab({hint->Rect.X, hint->Rect.Y, StripWidth, hint->Rect.Height});
}

// On a file system that keeps whole seconds, a picture rewritten in place
// within one keeps its size and times: only its bytes tell it changed.
TEST_F(HostileUse, APictureRewrittenInPlaceWithItsSizeAndTimesShowsAsItIsNowAtTheNextHint)
{
    const TemporaryFolder source;
    const fs::path picture = source.Path() / "picture.bmp";
    WriteSolidPicture(picture, Qt::red);
    const StallingMount mount("still", picture);
    StartTessivoWithItsPictureAt(mount.File());
    session_.ClickOn(LeftGraphic);
    const auto red = StripOfTheHintAtLeftColour(session_);
    ASSERT_TRUE(red) << "a graphic hint and no box";
    EXPECT_TRUE(red->Contains(Red));

    WriteSolidPicture(picture, Qt::blue);
    const auto blue = StripOfTheHintAtLeftColour(session_);
    ASSERT_TRUE(blue) << "a graphic hint and no box";
    EXPECT_TRUE(blue->Contains(Blue)) << "the picture as the file holds it now";
    EXPECT_FALSE(blue->Contains(Red));

    session_.MoveAway();
    const auto size = fs::file_size(picture);
    std::ofstream(picture, std::ios::binary | std::ios::in) << std::string(size, 'x');
    session_.RestOn(LeftColour);
    const auto box = WaitForOneBox();
    ASSERT_TRUE(box) << "garbage in place of the picture: a box";
    const auto named = [&](const std::vector<AccessibleNode>& Tree) {
        return std::any_of(Tree.begin(), Tree.end(), [](const AccessibleNode& Node) { return Node.Name == "Bitmap image is not valid."; });
    };
    EXPECT_TRUE(named(bus_->WaitForTree(10s, named))) << "the box says the file is no bitmap";
}

TEST_F(HostileUse, ThePictureComesFromTheExecutablesFolderAfterTheFolderIsRenamedAndAnotherTakesItsName)
{
    std::string folder;
    session_.StartTessivo({.WithPicture = true,
        .Environment = {},
        .Subfolder = "Tessivo",
        .PrepareFolder = [&folder](const std::string& Folder) { folder = Folder; }});
    fs::rename(folder, folder + "-rinominata");
    fs::create_directory(folder);
    WriteSolidPicture(fs::path(folder) / "hint.bmp", Qt::red);
    session_.ClickOn(LeftGraphic);
    const auto strip = StripOfTheHintAtLeftColour(session_);
    ASSERT_TRUE(strip) << "a graphic hint and no box";
    EXPECT_TRUE(strip->Contains(Gold)) << "the picture beside the executable";
    EXPECT_FALSE(strip->Contains(Red)) << "not the one in the folder that took the old name";
}

class HostileUseWithoutProc : public HostileUse, public ::testing::WithParamInterface<const char*> {};

TEST_P(HostileUseWithoutProc, StartedByAPathTheProgramFindsItsPicture)
{
    if (BuiltWithSanitizers())
        GTEST_SKIP() << "the sanitizers need /proc";
    if (geteuid() != 0)
        GTEST_SKIP() << "taking /proc away needs a mount namespace, which needs the superuser";
    std::string folder;
    StartOptions options{.WithPicture = true, .Environment = {}, .Subfolder = "Tessivo"};
    options.PrepareFolder = [&folder](const std::string& Folder) { folder = Folder; };
    options.StartedAs = GetParam();
    // In a mount namespace of its own, with an empty /proc; from its folder,
    // which a relative path starts from.
    options.BeforeExec = [&folder] {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || mount("none", "/proc", "tmpfs", 0, nullptr) != 0 || chdir(folder.c_str()) != 0)
            _exit(125);
    };
    session_.StartTessivo(options);
    session_.ClickOn(LeftGraphic);
    const auto strip = StripOfTheHintAtLeftColour(session_);
    ASSERT_TRUE(strip) << "a graphic hint and no box";
    EXPECT_TRUE(strip->Contains(Gold)) << "the picture beside the executable";
}

INSTANTIATE_TEST_SUITE_P(Paths, HostileUseWithoutProc, ::testing::Values("FOLDER/Tessivo", "./Tessivo"),
    [](const ::testing::TestParamInfo<const char*>& Info) { return Info.index == 0 ? "Absolute" : "Relative"; });

// A 60-byte run-length bitmap of 4096 x 8192 pixels: one palette entry and
// the end code, which decodes to 128 MiB.
std::string LargestPictureInSixtyBytes()
{
    std::string bytes(60, '\0');
    const auto put32 = [&](std::size_t At, std::uint32_t Value) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes[At + std::size_t(shift / 8)] = char((Value >> shift) & 0xFF);
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, 60);
    put32(10, 58);
    put32(14, 40);
    put32(18, 4096);
    put32(22, 8192);
    bytes[26] = 1;
    bytes[28] = 8;
    put32(30, 1);
    put32(46, 1);
    put32(54, 0x00FFFFFF);
    bytes[59] = 1;
    return bytes;
}

// The address space a process has mapped, in KiB.
long long MappedKiB(int Pid)
{
    std::ifstream status("/proc/" + std::to_string(Pid) + "/status");
    std::string field;
    while (status >> field) {
        long long value = 0;
        if (field == "VmSize:" && status >> value)
            return value;
    }
    return -1;
}

TEST_F(HostileUse, APictureThatCannotBeDecodedForWantOfMemoryGivesOneBoxAndTheProgramRunsOn)
{
    if (BuiltWithSanitizers())
        GTEST_SKIP() << "the sanitizers need more address space than the limit";
    bus_ = std::make_unique<AccessibilityBus>();
    StartOptions options{.WithPicture = false, .Environment = bus_->Environment()};
    options.PrepareFolder = [](const std::string& Folder) {
        std::ofstream(Folder + "/hint.bmp", std::ios::binary) << LargestPictureInSixtyBytes();
    };
    session_.StartTessivo(options);
    // As "ulimit -v" would, but counted from what the running program has
    // mapped, which varies from run to run with its threads' memory pools:
    // 64 MiB more, plenty for a hint and a box, and far from the 160 MiB the
    // picture's decoding takes.
    const long long mapped = MappedKiB(session_.TessivoPid());
    ASSERT_GT(mapped, 0);
    const rlim_t limit = rlim_t(mapped + 64 * 1024) * 1024;
    const rlimit limits{limit, limit};
    ASSERT_EQ(prlimit(session_.TessivoPid(), RLIMIT_AS, &limits, nullptr), 0);
    session_.ClickOn(LeftGraphic);
    session_.RestOn(LeftColour);
    ASSERT_TRUE(WaitForOneBox()) << "a box, not a hint without its picture";
    const auto named = [](const std::vector<AccessibleNode>& Tree) {
        return std::any_of(Tree.begin(), Tree.end(), [](const AccessibleNode& Node) { return Node.Name == "Out of memory."; });
    };
    EXPECT_TRUE(named(bus_->WaitForTree(10s, named)));
    session_.PressKey("Return");
    ASSERT_TRUE(session_.WaitForNoDialog(3s));
    session_.ClickOn(LeftGraphic);
    EXPECT_TRUE(session_.HintAt(LeftDuration)) << "the program still answers: a standard hint";
}

// Started with its standard streams closed, the program opens them on
// /dev/null before anything else: the picture's folder, its reader's socket
// and the display's connection keep their own numbers, and the trace of
// hints is lost rather than written into one of them.
TEST(HostileStandardStreams, StartedWithTheStandardStreamsClosedTheProgramRunsAndWhatItWritesIsLost)
{
    struct Row {
        const char* What;
        std::vector<int> Closed;
    };
    const std::vector<Row> rows{{"output and error closed", {1, 2}}, {"all three closed", {0, 1, 2}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.What);
        const TemporaryFolder runtime;
        XSession session;
        StartOptions options{.WithPicture = true,
            .Environment = {"XDG_RUNTIME_DIR=" + runtime.Subfolder("runtime").native()},
            .Arguments = {"--trace-hints"}};
        options.BeforeExec = [&row] {
            for (const int stream : row.Closed)
                close(stream);
        };
        session.StartTessivo(options);
        for (const Point control : {LeftColour, LeftDuration, LeftColour})
            EXPECT_TRUE(session.HintAt(control)) << "hints come and go, each traced into nothing";
        ASSERT_TRUE(session.TessivoRunning());
        for (const int stream : row.Closed) {
            const fs::path descriptor = "/proc/" + std::to_string(session.TessivoPid()) + "/fd/" + std::to_string(stream);
            EXPECT_EQ(fs::read_symlink(descriptor), "/dev/null") << stream;
        }
    }
}

// A local socket that takes every connection and never answers, as a
// desktop service that hangs does.
class SilentService {
public:
    explicit SilentService(fs::path Path) : path_(std::move(Path))
    {
        socket_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
        if (bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(socket_, 64) != 0)
            throw std::runtime_error("cannot listen on " + path_.native());
    }
    ~SilentService() { close(socket_); }
    SilentService(const SilentService&) = delete;
    SilentService& operator=(const SilentService&) = delete;

    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
    int socket_ = -1;
};

// A session bus that takes the connection and never answers would hold
// Qt's accessibility and the GTK theme for minutes; a session manager that
// never answers, Qt's session management. Tessivo keeps nothing between
// runs and never asks for a session manager; the bus it gives up on after
// a short wait, and says so.
TEST(HostileDesktop, ServicesThatNeverAnswerHoldTheWindowBackOnlyAFewSeconds)
{
    const TemporaryFolder folder;
    const SilentService bus(folder.Path() / "bus");
    const SilentService manager(folder.Path() / "ice");
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    const std::string busAddress = "DBUS_SESSION_BUS_ADDRESS=unix:path=" + bus.Path().native();
    const std::string busGivenUp =
        "Tessivo: The session bus did not answer within 2 seconds: Tessivo runs without it, and without accessibility.\n";
    struct Row {
        const char* What;
        std::vector<std::string> Environment;
        std::string Told;
    };
    const std::vector<Row> rows{
        {"a session bus", {busAddress}, busGivenUp},
        {"a session bus, with the GTK theme", {busAddress, "QT_QPA_PLATFORMTHEME=gtk3"}, busGivenUp},
        {"a session manager", {"SESSION_MANAGER=local/" + std::string(host) + ":" + manager.Path().native()}, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.What);
        std::vector<std::string> environment = row.Environment;
        environment.push_back("XDG_RUNTIME_DIR=" + folder.Subfolder("runtime").native());
        XSession session;
        const auto started = std::chrono::steady_clock::now();
        session.StartTessivo({.WithPicture = true, .Environment = environment});
        EXPECT_LT(std::chrono::steady_clock::now() - started, 6s) << "the window within a few seconds";
        EXPECT_TRUE(session.HintAt(LeftColour)) << "and the program answers";
        EXPECT_EQ(session.TessivoLog(), row.Told);
    }
}

// The GTK theme's accessibility bridge waits far longer than five seconds
// on an accessibility bus that never answers, after the display has
// answered: the display's watchdog does not take that for the display.
TEST(HostileDesktop, AThemeWaitingOnAServiceIsNotTakenForADisplayThatDoesNotAnswer)
{
    const TemporaryFolder folder;
    const SilentService accessibility(folder.Path() / "a11y");
    XSession session;
    const Ended ended = RunUntilItEnds({"DISPLAY=" + session.DisplayName(), "WAYLAND_DISPLAY", "QT_QPA_PLATFORM",
                                           "QT_QPA_PLATFORMTHEME=gtk3",
                                           "AT_SPI_BUS_ADDRESS=unix:path=" + accessibility.Path().native(),
                                           "XDG_RUNTIME_DIR=" + folder.Subfolder("runtime").native()},
        {.Within = 8s});
    EXPECT_EQ(ended.Errors.find("did not answer"), std::string::npos) << ended.Errors;
    EXPECT_NE(ended.ExitCode, 1) << ended.Errors;
}

// Takes the identity of a user no process has, so that the limit of
// processes set here counts Tessivo's alone.
void BecomeAUserOfItsOwn(rlim_t Processes)
{
    const auto user = uid_t(3000000 + getpid());
    const rlimit limit{Processes, Processes};
    if (setgroups(0, nullptr) != 0 || setgid(user) != 0 || setuid(user) != 0 || setrlimit(RLIMIT_NPROC, &limit) != 0)
        _exit(125);
}

// Qt would wait for ever on a thread it could not start (an image scaled
// in the first paint), and the display's watchdog thread could not start:
// too few processes left is said in one line, before anything waits.
TEST(HostileLimits, TooFewProcessesGiveOneLineAndExitCodeOne)
{
    if (BuiltWithSanitizers())
        GTEST_SKIP() << "the sanitizers start threads of their own";
    if (geteuid() != 0)
        GTEST_SKIP() << "a limit of processes that counts Tessivo's alone needs a user of its own, which needs the superuser";
    XSession session;
    for (rlim_t processes = 1; processes <= 6; ++processes) {
        SCOPED_TRACE(processes);
        const Ended ended = RunUntilItEnds({"DISPLAY=" + session.DisplayName(), "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "HOME=/"},
            {.BeforeExec = [processes] { BecomeAUserOfItsOwn(processes); }, .Within = 10s});
        EXPECT_EQ(ended.ExitCode, 1) << "-1 is a program that hung";
        EXPECT_EQ(std::count(ended.Errors.begin(), ended.Errors.end(), '\n'), 1) << ended.Errors;
        EXPECT_NE(ended.Errors.find("(ulimit -u)"), std::string::npos) << ended.Errors;
    }
}

TEST_F(HostileUse, WithProcessesEnoughForItsThreadsItRunsAsAnyUser)
{
    if (BuiltWithSanitizers())
        GTEST_SKIP() << "the sanitizers start threads of their own";
    if (geteuid() != 0)
        GTEST_SKIP() << "a user of its own needs the superuser";
    StartOptions options{.WithPicture = true, .Environment = {"HOME=/"}};
    options.PrepareFolder = [](const std::string& Folder) { fs::permissions(Folder, fs::perms::all & ~fs::perms::others_write & ~fs::perms::group_write); };
    options.BeforeExec = [] { BecomeAUserOfItsOwn(1024); };
    session_.StartTessivo(options);
    session_.ClickOn(LeftGraphic);
    EXPECT_TRUE(session_.HintAt(LeftColour)) << "a graphic hint, its picture scaled by Qt's threads";
    EXPECT_TRUE(session_.Dialogs().empty());
}

// With too few descriptors Qt aborts, finding no platform it can load, or
// GLib stops the program, finding no descriptor for its wake-ups.
TEST(HostileLimits, TooFewFileDescriptorsGiveOneLineAndExitCodeOne)
{
    if (BuiltWithSanitizers())
        GTEST_SKIP() << "the sanitizers need descriptors of their own";
    XSession session;
    for (const rlim_t files : {4, 6, 9, 10, 12}) {
        SCOPED_TRACE(files);
        // Only the standard streams open, whatever the test's runner leaves
        // open to its children: the dynamic loader needs a descriptor too.
        const auto lowerTheLimit = [files] {
            close_range(3, ~0U, 0);
            rlimit limit{};
            getrlimit(RLIMIT_NOFILE, &limit);
            limit.rlim_cur = files;
            if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
                _exit(125);
        };
        const Ended ended = RunUntilItEnds(
            {"DISPLAY=" + session.DisplayName(), "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}, {.BeforeExec = lowerTheLimit});
        EXPECT_EQ(ended.ExitCode, 1);
        EXPECT_EQ(std::count(ended.Errors.begin(), ended.Errors.end(), '\n'), 1) << ended.Errors;
        EXPECT_NE(ended.Errors.find("(ulimit -n)"), std::string::npos) << ended.Errors;
    }
}

// A folder named with an escape sequence and a line end: the failed paint's
// message names it, and the trace escapes both, so that it neither colours
// the terminal nor forges a second line.
TEST_F(HostileUse, AFolderNameWithAnEscapeAndALineEndStaysOneLineOfTheTrace)
{
    const TemporaryFolder runtime;
    session_.StartTessivo({.WithPicture = false,
        .Environment = {"XDG_RUNTIME_DIR=" + runtime.Subfolder("runtime").native()},
        .Subfolder = "Tess\x1b[31m\nivo",
        .Arguments = {"--trace-hints"}});
    session_.ClickOn(LeftGraphic);
    session_.RestOn(LeftColour);
    ASSERT_TRUE(WaitForOneBox()) << "the box about the missing picture";
    ASSERT_TRUE(WaitUntil(5s, [&] { return session_.TessivoLog().find("paint failed") != std::string::npos; }, 20ms));
    const std::string log = session_.TessivoLog();
    EXPECT_NE(log.find("/Tess\\x1b[31m\\nivo/hint.bmp."), std::string::npos) << log;
    EXPECT_EQ(log.find('\x1b'), std::string::npos) << log;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        EXPECT_TRUE(line.starts_with("tessivo.hints: ")) << line;
    session_.PressKey("Return");
    EXPECT_TRUE(session_.WaitForNoDialog(3s));
}

} // namespace
