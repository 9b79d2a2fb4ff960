// The application object: the window system beneath, the main form, the
// application-wide hint settings with the hint manager, and the default
// handling of exceptions. One exists per process, reachable as Application.
// It is itself what the library below asks of it: the host of the hint
// manager and the services of controls, hint windows and dialogs.
#pragma once

#include "classlib/ApplicationServices.h"
#include "classlib/Components.h"
#include "classlib/Folder.h"
#include "classlib/Graphics.h"
#include "classlib/HintHost.h"
#include "classlib/HintInfo.h"
#include "classlib/Screen.h"

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TApplicationEvents;
class TDisplayOpening;
class TForm;
class THintInput;
class THintManager;

// The hint settings an application starts with.
inline constexpr int DefaultHintPause = 500;
inline constexpr int DefaultHintHidePause = 2500;
inline constexpr TColor DefaultHintColor = clInfoBk;

using TExceptionEvent = std::function<void(TObject* Sender, const std::exception& E)>;

class TApplication : public TComponent, private TApplicationServices, private THintHost {
public:
    // Keeps the command line, which Initialize reads. A standard stream the
    // program was started without is opened on /dev/null first; the folder
    // of the running executable is opened and held from here on, and Qt's
    // messages go to the standard error stream without waiting for its reader.
    TApplication(int argc, char** argv);
    ~TApplication() override;

    std::string_view ClassName() const override { return "TApplication"; }

    // Reads the command line, then opens the window system, a Wayland
    // compositor or an X11 display (or Qt's offscreen platform, for tests),
    // handing Qt its own options; fails when there is neither to open. A command line that asks for the help
    // or the version, or that cannot be read, is answered on the standard
    // streams before any display is needed, and the application is then
    // Terminated with its ExitCode: 0, 1 when the answer could not be
    // written, or 2 for a command line refused. Fails, saying what is
    // missing, when too few descriptors or threads are left to start.
    void Initialize();
    bool Terminated() const { return terminated_; }
    int ExitCode() const { return exitCode_; }
    // Creates a form owned by the application and builds it from its
    // description; the first form created is the main form.
    template <class T>
    void CreateForm(T*& Reference)
    {
        T& form = InsertComponent(std::make_unique<T>(this));
        Reference = &form;
        if (!mainForm_)
            mainForm_ = &form;
        form.Create();
    }
    // Shows the main form and runs the message loop until it closes.
    int Run();

    TForm* MainForm() const override;
    // The title, derived from the executable's file name.
    std::string Title() const override;
    // The full path of the running executable, as the file system's bytes,
    // as it was when the application started.
    std::string ExeName() const;
    // The folder that holds the running executable, held open since the
    // application started: it stays the same folder whatever it is renamed to.
    TFolder& ExeFolder();

    TColor HintColor() const override { return hintColor_; }
    // Stores the colour and, when it changed, recolours a hint window that exists.
    void SetHintColor(TColor Color);
    int HintHidePause() const override { return hintHidePause_; }
    void SetHintHidePause(int Milliseconds) { hintHidePause_ = Milliseconds; }
    int HintPause() const override { return hintPause_; }
    void SetHintPause(int Milliseconds) { hintPause_ = Milliseconds; }
    // The switch for all hints of the application.
    bool ShowHint() const override { return showHint_; }
    void SetShowHint(bool Value) { showHint_ = Value; }

    // Made with its watch on the input when the window system opens.
    THintManager& HintManager();

    // Replaces the default handling below when assigned.
    TExceptionEvent OnException;
    // The default handling of an exception that reached the application: a
    // modal box with its message while no such box is open already.
    void HandleException(const std::exception& E);
    // The error box: the message with a full stop, captioned with the title;
    // before the window system is open, one line on the standard error stream.
    void ShowException(const std::exception& E);

protected:
    // An application that takes its executable to be ExeName, for tests.
    TApplication(int argc, char** argv, std::string ExeName);

    // Picks the window system Initialize opens: the one -platform or else
    // QT_QPA_PLATFORM names ("wayland" or "xcb", or exactly "offscreen",
    // Qt's offscreen platform); without one, the Wayland compositor that
    // WAYLAND_DISPLAY names when it answers, and else the X11 display that
    // DISPLAY names. It fails when none can serve, and watches Qt open the
    // one chosen: Initialize fails with the reason when Qt cannot open it,
    // and the program ends with one line when it does not answer within
    // seconds. It never asks for a session manager, and goes on without a
    // session bus that does not answer, saying so in one line.
    virtual void ChooseWindowSystem();

private:
    friend class TApplicationEvents;
    // Qt's application object and what comes with it; it lives in Application.cpp.
    class TWindowSystem;

    void AddEvents(TApplicationEvents& Events);
    void RemoveEvents(TApplicationEvents& Events);
    // Answers what the command line asks before the window system opens;
    // false when the application ends there.
    bool ReadCommandLine();
    // Prints Text on the standard output and returns the exit code: 0, or
    // 1 with a line on the standard error stream when it could not be
    // written (the output closed, a full disk).
    int PrintOnStandardOutput(const std::string& Text) const;
    // One line on the standard error stream, after the title, with a full
    // stop, control characters escaped; it waits for the stream to take it.
    void TellOnStandardError(const std::string& Message) const;
    void Terminate(int ExitCode);

    // What the library below asks of the application and the application
    // does not offer the program.
    void HandleExceptionLater(const std::exception& E) override;
    const THintWindowClass& HintWindowClass() const override;
    const TScreen& Screen() const override { return *screen_; }
    void DoShowHint(std::string& HintStr, bool& CanShow, THintInfo& HintInfo) override;
    TComponent& HintWindowOwner() override { return *this; }

    // Set first, as the closed standard streams are opened on /dev/null
    // before anything else is opened.
    bool outputClosedAtStart_ = false;
    const std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    std::string exeName_;
    std::vector<std::string> arguments_;
    // The arguments Qt reads and keeps: Qt's own options from the command line.
    std::vector<std::string> qtArguments_;
    std::vector<char*> qtArgv_;
    int qtArgc_ = 0;
    bool traceHints_ = false;
    // The window system asked for by name, on the command line or in the
    // environment; empty when none was.
    std::string platformAsked_;
    bool terminated_ = false;
    int exitCode_ = 0;
    std::unique_ptr<TFolder> exeFolder_;
    std::unique_ptr<TDisplayOpening> displayOpening_;
    std::unique_ptr<TWindowSystem> windowSystem_;
    std::unique_ptr<TScreen> screen_;
    std::unique_ptr<THintManager> hintManager_;
    std::unique_ptr<THintInput> hintInput_;
    std::vector<TApplicationEvents*> events_;
    TComponentRef<TForm> mainForm_;
    TColor hintColor_ = DefaultHintColor;
    int hintHidePause_ = DefaultHintHidePause;
    int hintPause_ = DefaultHintPause;
    bool showHint_ = true;
    bool showingException_ = false;
    bool exceptionPending_ = false;
};

extern TApplication* Application;

// Relays the application's events to handlers that a form description binds.
class TApplicationEvents : public TComponent {
public:
    explicit TApplicationEvents(TComponent* AOwner);
    ~TApplicationEvents() override;

    std::string_view ClassName() const override { return "TApplicationEvents"; }

    TShowHintEvent OnShowHint;

    bool ReadProperty(std::string_view Name, const TPropertyValue& Value, TFormReader& Reader) override;
};
