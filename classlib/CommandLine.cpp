#include "classlib/CommandLine.h"

#include "classlib/HintTrace.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace {

// Whether a value names a file that Qt reads as it starts: an icon's does
// when it is an absolute path, and otherwise names an icon of the theme.
enum class TNamesFile { No, Yes, WhenAbsolute };

// Qt's standard options, as Qt 6 reads them (the core, the GUI, the X11
// platform and the widgets): those that take a value take it as the next
// argument, and Qt also reads each with two leading dashes.
struct TQtOption {
    std::string_view Name;
    bool TakesValue;
    // Also written as -name=value.
    bool TakesJoinedValue;
    TNamesFile NamesFile = TNamesFile::No;
};

constexpr std::array<TQtOption, 24> QtOptions{{
    {"platform", true, false},
    {"platformpluginpath", true, false},
    {"platformtheme", true, false},
    {"plugin", true, false},
    {"qwindowgeometry", true, false},
    {"geometry", true, false},
    {"qwindowtitle", true, false},
    {"title", true, false},
    {"qwindowicon", true, false, TNamesFile::WhenAbsolute},
    {"icon", true, false, TNamesFile::WhenAbsolute},
    {"reverse", false, false},
    {"session", true, false},
    {"testability", false, false},
    {"qmljsdebugger", true, true},
    {"display", true, false},
    {"name", true, false},
    {"visual", true, false},
    {"nograb", false, false},
    {"dograb", false, false},
    {"style", true, true},
    {"stylesheet", true, true, TNamesFile::Yes},
    {"widgetcount", false, false},
    {"qdevel", false, false},
    {"qdebug", false, false},
}};

// The window system is opened by Tessivo, which reads the platform option
// as it reads QT_QPA_PLATFORM: the option is not handed on.
constexpr std::string_view ChosenByTessivo = "platform";

struct TQtOptionFound {
    const TQtOption* Option = nullptr;
    bool ValueJoined = false;
};

TQtOptionFound FindQtOption(std::string_view Argument)
{
    std::string_view name = Argument.substr(Argument.starts_with("--") ? 2 : 1);
    const std::size_t equals = name.find('=');
    const bool joined = equals != std::string_view::npos;
    if (joined)
        name = name.substr(0, equals);
    const auto found = std::ranges::find(QtOptions, name, &TQtOption::Name);
    if (found == QtOptions.end() || (joined && !found->TakesJoinedValue))
        return {};
    return {&*found, joined};
}

// The largest file an option may name: a style sheet or an icon is a few
// kilobytes, and Qt reads the whole file into memory before it looks at it.
constexpr off_t LargestNamedFile = 1024 * 1024;

TCommandLine Refused(std::string Why, TCommandLine::TAction Action = TCommandLine::TAction::Refuse)
{
    TCommandLine refused;
    refused.Action = Action;
    refused.Refusal = std::move(Why);
    return refused;
}

// Why Qt must not read the file an option names, or nothing when it may: Qt
// would wait for ever on a FIFO, and read /dev/zero or a huge file until
// the memory runs out.
std::string FileRefusal(const std::string& Option, const std::string& Path)
{
    const std::string named = "option '" + Option + "' names '" + Path + "', ";
    struct stat status {};
    if (stat(Path.c_str(), &status) != 0)
        return named + "which cannot be read: " + std::strerror(errno);
    if (!S_ISREG(status.st_mode))
        return named + "which is not a regular file";
    if (status.st_size > LargestNamedFile)
        return named + "which is larger than " + std::to_string(LargestNamedFile / 1024) + " KiB";
    return {};
}

// The width the help's list of hide reasons keeps to: a terminal's narrowest
// usual width.
constexpr std::size_t HelpWidth = 80;

// The words the trace gives a hint's going, from the trace's own list, in
// lines of at most HelpWidth.
std::string HideReasonList()
{
    std::string list = "Hide reasons in the trace:";
    std::size_t lineStart = 0;
    for (const auto& [reason, name] : HideReasonNames) {
        const std::string word = std::string(name) + (reason == HideReasonNames.back().first ? "." : ",");
        if (list.size() - lineStart + 1 + word.size() > HelpWidth) {
            list += '\n';
            lineStart = list.size();
        } else {
            list += ' ';
        }
        list += word;
    }
    return list + '\n';
}

} // namespace

TCommandLine ParseCommandLine(const std::vector<std::string>& Arguments)
{
    TCommandLine line;
    line.QtArguments.push_back(Arguments.empty() ? std::string("Tessivo") : Arguments.front());
    for (std::size_t index = 1; index < Arguments.size(); ++index) {
        const std::string& argument = Arguments[index];
        if (argument == "--help" || argument == "-h") {
            line.Action = TCommandLine::TAction::ShowHelp;
            return line;
        }
        if (argument == "--version" || argument == "-v") {
            line.Action = TCommandLine::TAction::ShowVersion;
            return line;
        }
        if (argument == "--trace-hints") {
            line.TraceHints = true;
            continue;
        }
        if (!argument.starts_with('-') || argument == "-" || argument == "--")
            return Refused("unexpected argument '" + argument + "'");
        const TQtOptionFound qt = FindQtOption(argument);
        if (!qt.Option)
            return Refused("unknown option '" + argument + "'");
        const bool valueFollows = qt.Option->TakesValue && !qt.ValueJoined;
        if (valueFollows && index + 1 == Arguments.size())
            return Refused("option '" + argument + "' needs a value");
        const std::string value = valueFollows ? Arguments[index + 1]
            : qt.ValueJoined                   ? argument.substr(argument.find('=') + 1)
                                               : std::string();
        if (qt.Option->NamesFile == TNamesFile::Yes
            || (qt.Option->NamesFile == TNamesFile::WhenAbsolute && value.starts_with('/'))) {
            if (std::string why = FileRefusal(argument.substr(0, argument.find('=')), value); !why.empty())
                return Refused(std::move(why), TCommandLine::TAction::RefuseFile);
        }
        if (qt.Option->Name == "display")
            line.Display = value;
        if (qt.Option->Name == ChosenByTessivo) {
            line.Platform = value;
        } else {
            line.QtArguments.push_back(argument);
            if (valueFollows)
                line.QtArguments.push_back(Arguments[index + 1]);
        }
        if (valueFollows)
            ++index;
    }
    return line;
}

std::string UsageLine(const std::string& ProgramName)
{
    return "Usage: " + ProgramName + " [--trace-hints] [QT-OPTION]... (" + ProgramName + " --help tells more)\n";
}

std::string HelpText(const std::string& ProgramName)
{
    return "Usage: " + ProgramName + " [--trace-hints] [QT-OPTION]...\n"
        "Tessivo, a lab for customised hints (tooltips), on Wayland or X11.\n"
        "\n"
        "  --trace-hints  tell every hint's life on standard error: rest, the show-hint\n"
        "                 event's changes, show, hide with its reason, failed paints\n"
        "                 (Qt's logging category tessivo.hints)\n"
        "  -h, --help     print this help and exit\n"
        "  -v, --version  print the version and exit\n"
        "\n"
        "Qt's standard options are accepted too, such as -style NAME, -platformtheme NAME,\n"
        "-stylesheet FILE, -reverse, -qwindowgeometry GEOMETRY and -display DISPLAY;\n"
        "-platform wayland or -platform xcb opens only that window system; without it,\n"
        "Tessivo opens the Wayland compositor WAYLAND_DISPLAY names if it answers, else X11.\n"
        "\n"
        "Keyboard: Ctrl+F1 shows the focused control's hint, Tab and Shift+Tab move it\n"
        "with the focus, Esc hides it.\n"
        + HideReasonList();
}

std::string VersionText()
{
    return std::string("Tessivo ") + TESSIVO_VERSION + "\n";
}
