// The command line as Tessivo reads it: its own options, which it answers
// before the window system opens, and Qt's standard options, which it hands
// on to Qt.
#pragma once

#include <string>
#include <vector>

struct TCommandLine {
    // Refuse: an argument Tessivo cannot read, told with the usage.
    // RefuseFile: a file an option names that Qt must not read (no regular
    // file, or too large), told alone.
    enum class TAction { Run, ShowHelp, ShowVersion, Refuse, RefuseFile };
    TAction Action = TAction::Run;
    // --trace-hints: the trace of hints on from the start.
    bool TraceHints = false;
    // -display: the X display Qt is to open, which the start-up check opens too.
    std::string Display;
    // -platform: the window system asked for, which Tessivo opens itself
    // rather than handing the option on; empty when not given.
    std::string Platform;
    // What Qt gets: the program's name, then Qt's options with their values.
    std::vector<std::string> QtArguments;
    // Why the command line was refused, as one line.
    std::string Refusal;
};

// Reads the arguments, the program's name first. The first option that
// asks for the help or the version, or that cannot be read, settles the
// action; the options after it are not read. A file that an option names
// for Qt to read is looked at, never opened.
TCommandLine ParseCommandLine(const std::vector<std::string>& Arguments);

// What --help prints: the usage, Tessivo's own options, and a word on Qt's.
std::string HelpText(const std::string& ProgramName);
// One line that says how to call the program and where to read more.
std::string UsageLine(const std::string& ProgramName);
// What --version prints: the name and the version.
std::string VersionText();
