// The real Tessivo's command line: --help, --version and an unknown option
// answered without any display (an output that cannot be written, text
// with control characters, files Qt must not read, and last lines waiting
// for a full stream included), Qt's own options reaching Qt, and the trace
// of hints that --trace-hints turns on, into a pipe nobody reads, a pipe
// whose reader went away and a full disk.
#include "MainWindowPoints.h"
#include "XSession.h"

#include "support/ChildProcess.h"
#include "support/TestPipe.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

struct Outcome {
    int ExitCode = -1;
    std::string Out;
    std::string Err;
};

std::string FileText(const std::filesystem::path& Path)
{
    std::ifstream file(Path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Where Tessivo's standard output goes: a file the test reads, nowhere
// (closed), or a device that is always full.
enum class Output { File, Closed, Full };

// In a child process: becomes Tessivo with the arguments and no display of
// any kind.
[[noreturn]] void ExecWithoutDisplay(const std::vector<std::string>& Arguments)
{
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("QT_QPA_PLATFORM");
    std::vector<char*> argv{const_cast<char*>("tessivo")};
    for (const std::string& argument : Arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(TESSIVO_EXE, argv.data());
    _exit(127);
}

// Runs Tessivo with the arguments and no display of any kind.
Outcome RunWithoutDisplay(const std::vector<std::string>& Arguments, Output To = Output::File)
{
    char pattern[] = "/tmp/tessivo-cli-XXXXXX";
    if (!mkdtemp(pattern))
        throw std::runtime_error("cannot make a temporary folder");
    const std::filesystem::path folder = pattern;
    const pid_t child = fork();
    if (child == 0) {
        const int out = open((folder / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open((folder / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        if (To == Output::Closed)
            close(STDOUT_FILENO);
        if (To == Output::Full)
            dup2(open("/dev/full", O_WRONLY), STDOUT_FILENO);
        ExecWithoutDisplay(Arguments);
    }
    const std::optional<int> status = WaitForExit(child, 20s);
    Outcome outcome{status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1, FileText(folder / "out"),
        FileText(folder / "err")};
    std::filesystem::remove_all(folder);
    return outcome;
}

TEST(TessivoCommandLine, HelpAndVersionAnswerWithoutADisplay)
{
    for (const char* option : {"--help", "-h"}) {
        SCOPED_TRACE(option);
        const Outcome help = RunWithoutDisplay({option});
        EXPECT_EQ(help.ExitCode, 0);
        EXPECT_TRUE(help.Out.starts_with("Usage: tessivo ")) << help.Out;
        EXPECT_NE(help.Out.find("--trace-hints"), std::string::npos);
        EXPECT_NE(help.Out.find("Qt's standard options are accepted"), std::string::npos);
        EXPECT_EQ(help.Err, "");
    }
    for (const char* option : {"--version", "-v"}) {
        SCOPED_TRACE(option);
        const Outcome version = RunWithoutDisplay({option});
        EXPECT_EQ(version.ExitCode, 0);
        EXPECT_EQ(version.Out, std::string("Tessivo ") + TESSIVO_VERSION + "\n");
        EXPECT_EQ(version.Err, "");
    }
}

// A failed write is a failure, whether the output was closed or is full.
TEST(TessivoCommandLine, HelpAndVersionIntoAClosedOrFullOutputExitWithOne)
{
    for (const char* option : {"--help", "--version"})
        for (const Output to : {Output::Closed, Output::Full}) {
            SCOPED_TRACE(std::string(option) + (to == Output::Closed ? " closed" : " full"));
            const Outcome answer = RunWithoutDisplay({option}, to);
            EXPECT_EQ(answer.ExitCode, 1);
            EXPECT_TRUE(answer.Err.starts_with("Tessivo: Cannot write to the standard output: ")) << answer.Err;
            EXPECT_EQ(std::count(answer.Err.begin(), answer.Err.end(), '\n'), 1) << answer.Err;
        }
}

TEST(TessivoCommandLine, AnUnknownOptionIsNamedWithTheUsageAndExitsWithTwo)
{
    const Outcome refused = RunWithoutDisplay({"--trace-hints", "--bogus"});
    EXPECT_EQ(refused.ExitCode, 2);
    EXPECT_EQ(refused.Out, "");
    const std::string firstLine = refused.Err.substr(0, refused.Err.find('\n'));
    EXPECT_EQ(firstLine, "tessivo: unknown option '--bogus'");
    EXPECT_TRUE(refused.Err.substr(firstLine.size() + 1).starts_with("Usage: tessivo ")) << refused.Err;
    EXPECT_EQ(std::count(refused.Err.begin(), refused.Err.end(), '\n'), 2) << "two lines";
}

// Text from outside (an option, a display's name) never makes two lines of
// one nor puts an escape on the terminal.
TEST(TessivoCommandLine, ControlCharactersInWhatItNamesAreEscaped)
{
    const Outcome refused = RunWithoutDisplay({"--bo\ngus\x1b[2J"});
    EXPECT_EQ(refused.ExitCode, 2);
    EXPECT_EQ(refused.Err.substr(0, refused.Err.find('\n')), "tessivo: unknown option '--bo\\ngus\\x1b[2J'");
    EXPECT_EQ(std::count(refused.Err.begin(), refused.Err.end(), '\n'), 2) << "the line and the usage";

    const Outcome display = RunWithoutDisplay({"-display", "nessuno\nTessivo: falso\x1b]0;titolo\x07"});
    EXPECT_EQ(display.ExitCode, 1);
    EXPECT_NE(display.Err.find("\"nessuno\\nTessivo: falso\\x1b]0;titolo\\x07\""), std::string::npos) << display.Err;
    EXPECT_EQ(std::count(display.Err.begin(), display.Err.end(), '\n'), 1) << display.Err;
    for (const Outcome& outcome : {refused, display})
        EXPECT_EQ(outcome.Err.find_first_of("\x1b\x07"), std::string::npos) << outcome.Err;
}

// Qt would wait for ever on a FIFO and read /dev/zero until the memory runs
// out: such a file is refused before Qt sees it, and before any display.
TEST(TessivoCommandLine, AFileQtWouldReadThatIsNoRegularFileIsRefusedInOneLineWithTwo)
{
    char pattern[] = "/tmp/tessivo-fifo-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string fifo = std::string(pattern) + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::vector<std::vector<std::string>> rows{
        {"-stylesheet", "/dev/zero"}, {"-stylesheet=" + fifo}, {"-qwindowicon", fifo}};
    for (const auto& arguments : rows) {
        SCOPED_TRACE(arguments.front());
        const Outcome refused = RunWithoutDisplay(arguments);
        EXPECT_EQ(refused.ExitCode, 2);
        EXPECT_TRUE(refused.Err.starts_with("tessivo: option '-")) << refused.Err;
        EXPECT_TRUE(refused.Err.ends_with("', which is not a regular file\n")) << refused.Err;
        EXPECT_EQ(std::count(refused.Err.begin(), refused.Err.end(), '\n'), 1) << refused.Err;
    }
    std::filesystem::remove_all(pattern);
}

TEST(TessivoCommandLine, WithoutADisplayARunSaysSoAsBefore)
{
    const Outcome run = RunWithoutDisplay({"-style", "fusion"});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_NE(run.Err.find("Needs a Wayland compositor or an X11 display"), std::string::npos) << run.Err;
}

// Whether the process has ended or waits for room to write: read before
// it tried, the stream would take its line whether or not it waits for it.
bool EndedOrWaitingToWrite(pid_t Process)
{
    siginfo_t ended{};
    if (waitid(P_PID, id_t(Process), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == Process)
        return true;
    std::ifstream wchan("/proc/" + std::to_string(Process) + "/wchan");
    std::string waitingIn;
    return std::getline(wchan, waitingIn) && waitingIn.find("poll") != std::string::npos;
}

// The lines Tessivo says last, into a stream that is full as it starts and
// whose descriptor never waits, as a shared terminal another program set so
// can be: they wait for the stream to be read, and are not lost.
TEST(TessivoCommandLine, ItsLastLinesWaitForAFullStreamThatNeverWaits)
{
    struct Row {
        const char* What;
        std::vector<std::string> Arguments;
        std::string Said;
        int ExitCode;
    };
    const std::vector<Row> rows{
        {"a command line refused", {"--bogus"},
            "tessivo: unknown option '--bogus'\nUsage: tessivo [--trace-hints] [QT-OPTION]... (tessivo --help tells more)\n",
            2},
        {"no display", {},
            "Tessivo: Needs a Wayland compositor or an X11 display, and neither WAYLAND_DISPLAY nor DISPLAY is set.\n", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.What);
        TestPipe full;
        full.Shrink(4096);
        const std::string filling(4096, 'x');
        ASSERT_EQ(write(full.WritingEnd(), filling.data(), filling.size()), ssize_t(filling.size()));
        const pid_t child = fork();
        if (child == 0) {
            dup2(full.WritingEnd(), STDERR_FILENO);
            fcntl(STDERR_FILENO, F_SETFL, fcntl(STDERR_FILENO, F_GETFL) | O_NONBLOCK);
            ExecWithoutDisplay(row.Arguments);
        }
        WaitUntil(10s, [&] { return EndedOrWaitingToWrite(child); });
        const std::string told = full.ReadUntil(row.Said, 10s);
        const std::optional<int> status = WaitForExit(child, 10s);
        EXPECT_EQ(told, filling + row.Said);
        ASSERT_TRUE(status && WIFEXITED(*status));
        EXPECT_EQ(WEXITSTATUS(*status), row.ExitCode);
    }
}

TEST(TessivoCommandLine, QtsOwnOptionsReachQt)
{
    char pattern[] = "/tmp/tessivo-qss-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path sheet = std::filesystem::path(pattern) / "red.qss";
    std::ofstream(sheet) << "QPushButton { background: rgb(255, 0, 0); }\n";
    StartOptions options;
    options.Arguments = {"-stylesheet", sheet.native()};
    XSession session;
    session.StartTessivo(options);
    const ScreenRect main = session.MainWindow();
    // Inside the left Colore button, which stands at 8, 24, 145 wide and 25 high.
    const Pixels button = session.Grab({main.X + 12, main.Y + 28, 137, 17});
    const Rgb face = button.Commonest();
    EXPECT_TRUE(face.Red >= 224 && face.Green <= 128 && face.Blue <= 128)
        << face << ": the red of the style sheet named on the command line";
    std::filesystem::remove_all(pattern);
}

TEST(TessivoCommandLine, TraceHintsTellsAHintLeftAloneShownAndHiddenByTimeOut)
{
    StartOptions options;
    options.Arguments = {"--trace-hints"};
    XSession session;
    session.StartTessivo(options);
    ASSERT_TRUE(session.RestAndWaitForHint(session.ScreenX(LeftColour), session.ScreenY(LeftColour)));
    ASSERT_TRUE(session.WaitForNoHint(10s)) << "the hint times out";
    WaitUntil(10s, [&] { return session.TessivoLog().find("hide reason=time-out") != std::string::npos; }, 20ms);
    const std::string log = session.TessivoLog();
    EXPECT_NE(log.find("tessivo.hints: "), std::string::npos) << log;
    EXPECT_NE(log.find(" rest ButtonChangeApplicationHintColor by pointer, pause 500 ms\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" show THintWindow \"Cambia il colore dei tooltip per tutta l'applicazione\" at "), std::string::npos)
        << log;
    EXPECT_NE(log.find(" hide reason=time-out\n"), std::string::npos) << log;
}

// What StartOptions::BeforeExec runs to make the pipe Tessivo's standard error stream.
std::function<void()> StandardErrorInto(const TestPipe& Pipe)
{
    return [writing = Pipe.WritingEnd()] { dup2(writing, STDERR_FILENO); };
}

// A pointer hint of one of the two left buttons, moved to the other at
// once, until the hint stands below the pointer there: four lines of trace.
bool MoveHintTo(XSession& Session, Point Button)
{
    Session.RestOn(Button);
    const int below = Session.ScreenY(Button);
    return WaitUntil(
        5s,
        [&] {
            const std::optional<ShownWindow> hint = Session.WaitForHint(100ms);
            // LeftDuration stands 32 pixels below LeftColour; a hint stands 20 below the pointer.
            return hint && hint->Rect.Y > below && hint->Rect.Y < below + 32;
        },
        0ms);
}

TEST(TessivoCommandLine, TraceHintsIntoAStreamThatTakesNothingIsLostAndTheProgramRunsOn)
{
    struct Row {
        const char* What;
        std::function<void()> StandardError;
    };
    TestPipe gone;
    const std::vector<Row> rows{
        {"a pipe whose reader went away", StandardErrorInto(gone)},
        {"a full disk",
            [] {
                const int full = open("/dev/full", O_WRONLY);
                dup2(full, STDERR_FILENO);
            }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.What);
        StartOptions options;
        options.Arguments = {"--trace-hints"};
        options.BeforeExec = row.StandardError;
        XSession session;
        session.StartTessivo(options);
        // The pipe's reader goes once the program runs, as "| head -1" does.
        gone.CloseReadingEnd();
        for (int round = 0; round < 3; ++round) {
            ASSERT_TRUE(session.HintAt(LeftColour)) << "round " << round;
            ASSERT_TRUE(MoveHintTo(session, LeftDuration)) << "round " << round;
            session.MoveAway();
            ASSERT_TRUE(session.WaitForNoHint(5s));
        }
        session.CloseMainWindow();
        EXPECT_EQ(session.WaitForTessivoExit(10s), 0);
    }
}

TEST(TessivoCommandLine, TraceHintsIntoAPipeNobodyReadsNeverHoldsTheProgramUpAndTellsTheLinesLostOnceRead)
{
    TestPipe unread;
    unread.Shrink(8192);
    StartOptions options;
    options.Arguments = {"--trace-hints"};
    options.BeforeExec = StandardErrorInto(unread);
    XSession session;
    session.StartTessivo(options);
    ASSERT_TRUE(session.HintAt(LeftColour));
    // Some 300 bytes of trace a move: the pipe is full about halfway.
    for (int move = 0; move < 50; ++move)
        ASSERT_TRUE(MoveHintTo(session, move % 2 == 0 ? LeftDuration : LeftColour))
            << "move " << move << ": the hint follows the pointer";
    session.MoveAway();
    EXPECT_TRUE(session.WaitForNoHint(5s)) << "the pointer off every control takes the hint away";

    const std::string held = unread.Drain();
    ASSERT_TRUE(held.ends_with('\n')) << held;
    EXPECT_NE(held.find("tessivo.hints: "), std::string::npos) << held;
    ASSERT_TRUE(session.HintAt(LeftColour));
    const std::string rest = " rest ButtonChangeApplicationHintColor by pointer, pause 500 ms\n";
    const std::string told = unread.ReadUntil(rest, 10s);
    const std::string lost = told.substr(0, told.find('\n'));
    ASSERT_TRUE(lost.starts_with("(") && lost.ends_with(" lines lost here: the stream had no room)"))
        << told;
    EXPECT_GT(std::stoi(lost.substr(1)), 0) << told;
    const std::size_t second = told.find('\n') + 1;
    EXPECT_EQ(told.find("tessivo.hints: "), second) << told;
    EXPECT_NE(told.find(rest, second), std::string::npos) << told;
}

} // namespace
