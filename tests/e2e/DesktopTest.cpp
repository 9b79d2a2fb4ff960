// The real Tessivo as one program among others on a desktop: the desktop's
// theme, language, keyboard layout and window manager reach it as they
// reach any Qt program, and a Wayland session runs it through XWayland when
// X11 is asked for.
#include "AccessibilityBus.h"
#include "MainWindowPoints.h"
#include "XSession.h"

#include "support/ChildProcess.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The caption of the left group box, drawn in the window's text colour.
constexpr ScreenRect LeftCaption{10, 0, 100, 12};

ScreenRect Within(const ScreenRect& Window, const ScreenRect& Part)
{
    return {Window.X + Part.X, Window.Y + Part.Y, Part.Width, Part.Height};
}

bool Contains(const std::vector<std::string>& Names, const std::string& Name)
{
    return std::find(Names.begin(), Names.end(), Name) != Names.end();
}

// Whether a second dialog comes up within the time: what a click on a window
// that a modal dialog blocks must not bring.
bool ASecondDialogComes(XSession& Session, std::chrono::milliseconds Within)
{
    return WaitUntil(Within, [&] { return Session.Dialogs().size() > 1; });
}

// Whether the window manager calls Window active within the time: it says
// so a moment after it has given the window the focus.
bool BecomesActive(XSession& Session, XWindowId Window, std::chrono::milliseconds Within = 3s)
{
    return WaitUntil(Within, [&] { return Session.ActiveWindow() == Window; });
}

// The frame a window manager declares around a window once it has stood
// still for a second: a window manager places the frame after it maps it,
// and the program centres the prompt again once it hears of the frame,
// which a loaded machine needs time for.
ScreenRect SettledFrame(XSession& Session, XWindowId Window)
{
    ScreenRect frame = Session.DeclaredFrame(Window);
    auto since = Clock::now();
    WaitUntil(
        10s,
        [&] {
            const ScreenRect now = Session.DeclaredFrame(Window);
            if (!(now == frame)) {
                frame = now;
                since = Clock::now();
            }
            return Clock::now() - since >= 1s;
        },
        20ms);
    return frame;
}

TEST(DesktopTheme, TheMainWindowTakesTheThemesColoursAndHintsStayLegible)
{
    struct Row {
        const char* Theme;
        std::vector<std::string> Environment;
        bool Dark;
    };
    const std::vector<Row> rows{
        {"Qt's own", {}, false},
        {"GTK's Adwaita, dark", {"QT_QPA_PLATFORMTHEME=gtk3", "GTK_THEME=Adwaita:dark"}, true},
        {"GTK's Adwaita", {"QT_QPA_PLATFORMTHEME=gtk3", "GTK_THEME=Adwaita"}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Theme);
        XSession session;
        session.StartTessivo({.WithPicture = true, .Environment = row.Environment});
        // Widened, the window shows its bare background right of the group boxes.
        session.ResizeMainWindow(800, 300);
        const ScreenRect main = session.MainWindow();
        const Rgb background = session.Grab({main.X + 500, main.Y + 10, 250, 250}).Commonest();
        if (row.Dark)
            EXPECT_LT(Brightness(background), 96) << background;
        else
            EXPECT_GT(Brightness(background), 192) << background;
        EXPECT_GT(session.Grab(Within(main, LeftCaption)).Contrast(), 128) << "the group box's caption is legible";

        const auto hint = session.RestAndWaitForHint(main.X + LeftColour.X, main.Y + LeftColour.Y);
        ASSERT_TRUE(hint);
        EXPECT_GT(session.Grab(hint->Rect).Contrast(), 128) << "the hint's text is legible";
    }
}

TEST(DesktopLanguage, QtsDialogsSpeakTheUsersLanguageAndTheProgramItsOwn)
{
    struct Row {
        const char* Setting;
        std::vector<std::string> Environment;
        std::string ColourDialogTitle;
        std::vector<std::string> ColourDialogButtons;
    };
    const std::vector<std::string> english{"Pick Screen Color", "Add to Custom Colors", "OK", "Cancel"};
    const std::vector<std::string> italian{
        "Preleva un colore dallo schermo", "Aggiungi ai colori personalizzati", "OK", "Annulla"};
    // An empty LC_ALL counts as none, as a desktop session leaves it.
    const std::vector<Row> rows{
        {"C", {"LANG=C.UTF-8", "LC_ALL=C.UTF-8"}, "Select Color", english},
        {"Italian everywhere", {"LANG=it_IT.UTF-8", "LC_ALL=it_IT.UTF-8"}, "Seleziona colore", italian},
        {"Italian session language", {"LANG=it_IT.UTF-8", "LC_ALL="}, "Seleziona colore", italian},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Setting);
        AccessibilityBus bus;
        XSession session;
        std::vector<std::string> environment = bus.Environment();
        environment.insert(environment.end(), row.Environment.begin(), row.Environment.end());
        session.StartTessivo({.WithPicture = true, .Environment = environment});
        const ScreenRect main = session.MainWindow();

        session.Click(main.X + LeftColour.X, main.Y + LeftColour.Y);
        const auto colourDialog = session.WaitForDialog(3s);
        ASSERT_TRUE(colourDialog) << "the colour dialog opens";
        EXPECT_EQ(session.Title(colourDialog->Id), row.ColourDialogTitle);
        const auto tree = bus.WaitForTree(10s, [&](const auto& tree) {
            return PushButtonsIn(tree, row.ColourDialogTitle).size() >= row.ColourDialogButtons.size();
        });
        const std::vector<std::string> buttons = PushButtonsIn(tree, row.ColourDialogTitle);
        for (const std::string& button : row.ColourDialogButtons)
            EXPECT_TRUE(Contains(buttons, button)) << button;
        session.PressKey("Escape");
        ASSERT_TRUE(session.WaitForNoDialog(3s));

        session.Click(main.X + LeftDuration.X, main.Y + LeftDuration.Y);
        const auto prompt = session.WaitForDialog(3s);
        ASSERT_TRUE(prompt) << "the duration prompt opens";
        EXPECT_EQ(session.Title(prompt->Id), "Durata");
        const auto promptTree = bus.WaitForTree(10s, [](const auto& tree) { return PushButtonsIn(tree, "Durata").size() >= 2; });
        EXPECT_EQ(PushButtonsIn(promptTree, "Durata"), (std::vector<std::string>{"OK", "Annulla"}));
        session.PressKey("Escape");
        EXPECT_TRUE(session.WaitForNoDialog(3s));
        EXPECT_EQ(session.TessivoLog(), "") << "the locale is there and nothing is missing";
    }
}

TEST(DesktopKeyboard, DeadKeysComposeTheirLetterInTheDurationPrompt)
{
    struct Row {
        std::string DeadKey;
        std::string Letter;
        std::string Composed;
    };
    const std::vector<Row> rows{
        {"dead_acute", "e", "é"},
        {"dead_grave", "a", "à"},
    };
    XSession session;
    // The international US layout: the apostrophe and the grave accent keys
    // are dead keys.
    session.SetKeyboardLayout("us", "intl");
    session.StartTessivo();
    session.FocusMainWindow();
    const ScreenRect main = session.MainWindow();
    // Selecting the edit's text gives it to the X server's primary
    // selection, where the test reads it.
    const auto selectAllAndRead = [&](const std::string& Expected) {
        session.PressChord("Control_L", "a");
        std::optional<std::string> typed;
        WaitUntil(
            3s,
            [&] {
                typed = session.SelectionText("PRIMARY");
                return typed == Expected;
            },
            0ms);
        return typed;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Composed);
        session.Click(main.X + LeftDuration.X, main.Y + LeftDuration.Y);
        const auto prompt = session.WaitForDialog(3s);
        ASSERT_TRUE(prompt) << "the duration prompt opens";
        // Qt hands each key to its composing as soon as it reads the key
        // from the server, but makes the prompt active only after the whole
        // batch it read: a dead key read together with the prompt's focus
        // is checked against the main window's focused button, which takes
        // no composing, and is lost. A plain letter shown in the edit tells
        // that the prompt's activation has gone through.
        session.Type("x");
        ASSERT_EQ(selectAllAndRead("x"), "x") << "the prompt takes the keys";
        session.PressKey(row.DeadKey);
        session.PressKey(row.Letter);
        EXPECT_EQ(selectAllAndRead(row.Composed), row.Composed);

        // The composed letter is no number: the prompt closes and the
        // program says so.
        session.PressKey("Return");
        const auto box = session.WaitForDialogAfter(prompt->Id, 3s);
        ASSERT_TRUE(box) << "the message box for an invalid entry";
        session.PressKey("Return");
        ASSERT_TRUE(session.WaitForNoDialog(3s));
    }
}

TEST(DesktopWindowManager, UnderOpenboxTheWindowIsFramedHintsTakeNoFocusAndTheColourDialogIsModal)
{
    XSession session;
    session.StartWindowManager();
    session.StartTessivo();
    const XWindowId main = session.MainWindowId();
    EXPECT_TRUE(session.InFrame(main)) << "the main window is in openbox's frame";
    const auto activeIsMain = [&] { return BecomesActive(session, main) && session.FocusWindow() == main; };
    ASSERT_TRUE(activeIsMain()) << "openbox gives the new main window the focus";

    const ScreenRect rect = session.MainWindow();
    const int x = rect.X + LeftColour.X;
    const int y = rect.Y + LeftColour.Y;
    const auto hint = session.RestAndWaitForHint(x, y);
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->Rect.X, x);
    EXPECT_EQ(hint->Rect.Y, y + 20);
    EXPECT_FALSE(session.InFrame(hint->Id)) << "a hint passes the window manager by";
    EXPECT_TRUE(session.IsTopmost(hint->Id));
    EXPECT_TRUE(activeIsMain()) << "the hint has not taken the focus";
    session.MoveAway();

    session.Click(x, y);
    const auto dialog = session.WaitForDialog(3s);
    ASSERT_TRUE(dialog) << "the colour dialog opens";
    EXPECT_TRUE(session.InFrame(dialog->Id));
    EXPECT_EQ(session.TransientFor(dialog->Id), main);
    EXPECT_TRUE(Contains(session.AtomNames(dialog->Id, "_NET_WM_STATE"), "_NET_WM_STATE_MODAL"));
    EXPECT_TRUE(BecomesActive(session, dialog->Id));

    session.Click(rect.X + LeftDuration.X, rect.Y + LeftDuration.Y);
    EXPECT_FALSE(ASecondDialogComes(session, 1s)) << "the main window's buttons are blocked";
    ASSERT_EQ(session.Dialogs().size(), 1u);
    session.PressKey("Escape");
    ASSERT_TRUE(session.WaitForNoDialog(3s));
    ASSERT_TRUE(activeIsMain()) << "openbox gives the focus back to the main window";

    session.Click(rect.X + LeftDuration.X, rect.Y + LeftDuration.Y);
    EXPECT_TRUE(session.WaitForDialog(3s)) << "the same click opens the prompt once the dialog has closed";
}

// A window manager frames the prompt, and may tell its frame more than
// once: under each, the frame a person sees stands in the middle of the
// screen (1280 x 800).
TEST(DesktopWindowManager, UnderEachWindowManagerTheDurationPromptsFrameStandsInTheMiddleOfTheScreen)
{
    struct Row {
        const char* What;
        std::vector<std::string> Manager;
        int Scale;
    };
    const std::vector<Row> rows{
        {"openbox", {"openbox", "--sm-disable"}, 1},
        // xfwm4 reads its settings from xfconf, over a session bus.
        {"xfwm4", {"dbus-run-session", "--", "xfwm4", "--compositor=off", "--sm-client-disable"}, 1},
        {"metacity", {"metacity", "--sm-disable", "--no-composite"}, 1},
        // The window manager tells the frame in the server's pixels, which
        // are not Qt's at another scale.
        {"openbox at scale 2", {"openbox", "--sm-disable"}, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.What);
        XSession session;
        session.StartWindowManager(row.Manager);
        session.StartTessivo({.Environment = {"QT_SCALE_FACTOR=" + std::to_string(row.Scale)}});
        ASSERT_TRUE(BecomesActive(session, session.MainWindowId(), 10s))
            << "the window manager gives the new main window the focus";
        const ScreenRect main = session.MainWindow();
        session.Click(main.X + row.Scale * LeftDuration.X, main.Y + row.Scale * LeftDuration.Y);
        const auto prompt = session.WaitForDialog(5s);
        ASSERT_TRUE(prompt) << "the duration prompt opens";
        ASSERT_TRUE(session.InFrame(prompt->Id));
        const ScreenRect frame = SettledFrame(session, prompt->Id);
        // Metacity draws no side borders: the title bar is the frame all
        // three declare.
        EXPECT_GT(frame.Height, prompt->Rect.Height) << "the frame has a title bar";
        // Qt places a window at whole pixels of its own: half a server pixel
        // off the middle at scale 1, one and a half at scale 2.
        const int slack = 2 * row.Scale - 1;
        EXPECT_LE(std::abs(2 * frame.X + frame.Width - 1280), slack) << frame.X << " " << frame.Width;
        EXPECT_LE(std::abs(2 * frame.Y + frame.Height - 800), slack) << frame.Y << " " << frame.Height;
        session.PressKey("Escape");
        EXPECT_TRUE(session.WaitForNoDialog(3s));
    }
}

// The prompt is centred again whenever its frame changes, which the window
// manager tells in one of its properties; a person who has dragged it
// elsewhere finds it there, whatever else exposes it or changes its
// properties (each key typed into it changes one, the time of the user's
// last input).
TEST(DesktopWindowManager, UnderOpenboxADraggedPromptStaysWhereItWasPut)
{
    XSession session;
    session.StartWindowManager();
    session.StartTessivo();
    ASSERT_TRUE(BecomesActive(session, session.MainWindowId()));
    session.Click(session.ScreenX(LeftDuration), session.ScreenY(LeftDuration));
    const auto prompt = session.WaitForDialog(5s);
    ASSERT_TRUE(prompt) << "the duration prompt opens";
    const ScreenRect centred = SettledFrame(session, prompt->Id);
    ASSERT_TRUE(session.DragByTitleBar(prompt->Id, -300, -200)) << "openbox moves the prompt up and to the left";
    const ScreenRect dragged = SettledFrame(session, prompt->Id);
    ASSERT_EQ(dragged.X, centred.X - 300);
    ASSERT_EQ(dragged.Y, centred.Y - 200);

    session.CoverAndUncover(dragged);
    session.Type("5");
    session.SetProperty32(prompt->Id, "TESSIVO_E2E_ANOTHER_CLIENTS", {1});
    const auto moved = [&] {
        const ScreenRect now = session.DeclaredFrame(prompt->Id);
        return now == dragged ? std::nullopt : std::optional(now);
    };
    ASSERT_EQ(WaitUntil(1s, moved, 20ms).value_or(dragged), dragged) << "the prompt stays where it was put";
    session.PressKey("Escape");
    EXPECT_TRUE(session.WaitForNoDialog(3s));
}

// In a Persian locale Qt's translation turns layouts right to left; the
// main window keeps the one it was designed with: the check box's square
// stays at its left end, where a click toggles it.
TEST(DesktopLanguage, InAPersianLocaleTheMainWindowKeepsItsLayoutAndTheSquareTakesTheClick)
{
    XSession session;
    session.StartTessivo({.Environment = {"LC_ALL=fa_IR.UTF-8", "LANG=fa_IR.UTF-8"}});
    const auto standard = session.HintAt(LeftColour);
    ASSERT_TRUE(standard);
    // The left "Tooltip grafico" box stands at 8, 88 in the left group box,
    // 145 by 17; its square is the first 13 or so pixels.
    constexpr Point Square{8 + 6, 88 + 8};
    const Pixels box = session.Grab({session.ScreenX({8, 88}), session.ScreenY({8, 88}), 145, 17});
    EXPECT_LT(box.FirstDarkColumn(0, 200), 8) << "the square's outline is drawn at the left end";
    session.ClickOn(Square);
    const auto graphic = session.HintAt(LeftColour);
    ASSERT_TRUE(graphic);
    EXPECT_EQ(graphic->Rect.Height, standard->Rect.Height + 14) << "the click toggled the box: the hint is graphic";
    // The group box's caption stays at the left too.
    const Pixels caption = session.Grab(Within(session.MainWindow(), {0, 0, 169, 14}));
    EXPECT_LT(caption.FirstDarkColumn(0), 40);
}

// A headless Weston of the test's own, with XWayland, in a runtime folder
// of its own; stopped with everything it started.
class WestonSession {
public:
    WestonSession()
    {
        char folder[] = "/tmp/tessivo-weston-XXXXXX";
        folder_ = mkdtemp(folder);
        pid_ = fork();
        if (pid_ == 0) {
            setpgid(0, 0);
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, STDOUT_FILENO);
            dup2(quiet, STDERR_FILENO);
            setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            const std::string log = "--log=" + folder_ + "/weston.log";
            execlp("weston", "weston", "--backend=headless-backend.so", "--xwayland", "--socket=tessivo-e2e",
                log.c_str(), nullptr);
            _exit(127);
        }
        setpgid(pid_, pid_);
        display_ = WaitForXDisplay();
    }
    // Ends Weston and what it started, XWayland and its helpers, which are
    // in its process group.
    ~WestonSession()
    {
        StopProcessGroup(pid_, 3s);
        std::filesystem::remove_all(folder_);
    }
    WestonSession(const WestonSession&) = delete;
    WestonSession& operator=(const WestonSession&) = delete;

    const std::string& XDisplay() const { return display_; }
    std::vector<std::string> Environment() const
    {
        return {"XDG_RUNTIME_DIR=" + folder_, "WAYLAND_DISPLAY=tessivo-e2e"};
    }

private:
    // Weston starts XWayland when the first X client connects, on a display
    // it names in its log.
    std::string WaitForXDisplay() const
    {
        const std::regex listening("xserver listening on display (:[0-9]+)");
        const auto display = WaitUntil(
            10s,
            [&]() -> std::optional<std::string> {
                std::ifstream log(folder_ + "/weston.log");
                std::smatch found;
                for (std::string line; std::getline(log, line);)
                    if (std::regex_search(line, found, listening))
                        return found[1];
                return std::nullopt;
            },
            20ms);
        if (display)
            return *display;
        throw std::runtime_error("weston did not offer XWayland: are weston and xwayland installed?");
    }

    std::string folder_;
    std::string display_;
    int pid_ = -1;
};

// Asked for X11, Tessivo runs through XWayland in a Wayland session whose
// compositor answers.
TEST(DesktopWayland, AskedForX11InAWaylandSessionTessivoRunsThroughXWaylandSilently)
{
    WestonSession weston;
    ServerOptions onXWayland;
    onXWayland.Display = weston.XDisplay();
    XSession session(onXWayland);
    std::vector<std::string> environment = weston.Environment();
    environment.push_back("QT_QPA_PLATFORM=xcb");
    session.StartTessivo({.WithPicture = true, .Environment = environment});
    // The main window has come up on XWayland's display, where Weston's
    // own X11 window manager frames it.
    EXPECT_TRUE(session.InFrame(session.MainWindowId()));
    EXPECT_TRUE(session.TessivoRunning());
    EXPECT_EQ(session.TessivoLog(), "");
}

} // namespace
