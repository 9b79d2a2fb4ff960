// Reading the command line: Tessivo's own options, Qt's standard options
// handed on with their values, and what is refused.
#include "classlib/CommandLine.h"
#include "classlib/HintTrace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using TAction = TCommandLine::TAction;
using Strings = std::vector<std::string>;

// Each row holds a whole argument vector, program name included, and the four results it must
// give. The rows are independent, since the parser is called afresh for each.
TEST(CommandLine, TessivosOwnOptionsAndQtsHandedOn)
{
    // ForQt starts with the program name in every row, because QtArguments keeps it even when the
    // action is help or version.
    struct Row {
        Strings Arguments;
        TAction Action;
        bool TraceHints;
        Strings ForQt;
    };
    // In the last row "-style" takes "fusion" as its value, then "-v" settles the action. The
    // unknown "--bogus" after it neither causes a refusal nor reaches Qt, so an option that ends
    // the reading hides mistakes behind it.
    const std::vector<Row> rows{
        {{"tessivo"}, TAction::Run, false, {"tessivo"}},
        {{"tessivo", "--trace-hints"}, TAction::Run, true, {"tessivo"}},
        {{"tessivo", "-style", "fusion", "--trace-hints"}, TAction::Run, true, {"tessivo", "-style", "fusion"}},
        {{"tessivo", "--style=fusion", "-reverse"}, TAction::Run, false, {"tessivo", "--style=fusion", "-reverse"}},
        // A style sheet must be a regular file there is: any small one will do.
        {{"tessivo", "-platformtheme", "gtk3", "-stylesheet", "/etc/passwd"}, TAction::Run, false,
            {"tessivo", "-platformtheme", "gtk3", "-stylesheet", "/etc/passwd"}},
        {{"tessivo", "--qwindowgeometry", "300x200+10+10", "-name", "prova"}, TAction::Run, false,
            {"tessivo", "--qwindowgeometry", "300x200+10+10", "-name", "prova"}},
        // Tessivo opens the window system itself.
        {{"tessivo", "-platform", "wayland", "-reverse"}, TAction::Run, false, {"tessivo", "-reverse"}},
        // A value that looks like an option is still the option's value.
        {{"tessivo", "-title", "--help"}, TAction::Run, false, {"tessivo", "-title", "--help"}},
        {{"tessivo", "--help"}, TAction::ShowHelp, false, {"tessivo"}},
        {{"tessivo", "-h"}, TAction::ShowHelp, false, {"tessivo"}},
        {{"tessivo", "--version"}, TAction::ShowVersion, false, {"tessivo"}},
        {{"tessivo", "-style", "fusion", "-v", "--bogus"}, TAction::ShowVersion, false, {"tessivo", "-style", "fusion"}},
    };
    for (const Row& row : rows) {
        // All rows share the same expectations, so a failure can be told from the others only by
        // the arguments printed here.
        SCOPED_TRACE(::testing::PrintToString(row.Arguments));
        const TCommandLine line = ParseCommandLine(row.Arguments);
        EXPECT_EQ(line.Action, row.Action);
        EXPECT_EQ(line.TraceHints, row.TraceHints);
        EXPECT_EQ(line.QtArguments, row.ForQt);
        // Help and version must leave this empty too, not only a normal run.
        EXPECT_TRUE(line.Refusal.empty());
    }
}

TEST(CommandLine, WhatItRefusesItNames)
{
    // The first bad argument decides: "--bogus" before "--help" is refused, the reverse of "-v
    // --bogus" in the test above. "--trace" is not accepted as a short form of "--trace-hints",
    // and "--" does not end the options but counts as an unexpected argument.
    const std::vector<std::pair<Strings, std::string>> rows{
        {{"tessivo", "--bogus"}, "unknown option '--bogus'"},
        {{"tessivo", "-x"}, "unknown option '-x'"},
        {{"tessivo", "--trace-hints", "--trace"}, "unknown option '--trace'"},
        // Qt reads -style=NAME, but no other option with its value joined.
        {{"tessivo", "-platformtheme=gtk3"}, "unknown option '-platformtheme=gtk3'"},
        {{"tessivo", "-style"}, "option '-style' needs a value"},
        {{"tessivo", "hint.bmp"}, "unexpected argument 'hint.bmp'"},
        {{"tessivo", "--", "-h"}, "unexpected argument '--'"},
        {{"tessivo", "--bogus", "--help"}, "unknown option '--bogus'"},
    };
    for (const auto& [arguments, refusal] : rows) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        const TCommandLine line = ParseCommandLine(arguments);
        // Wrong usage gives Refuse. A well-formed option naming an unsuitable file gives
        // RefuseFile, which the fixture tests below expect.
        EXPECT_EQ(line.Action, TAction::Refuse);
        EXPECT_EQ(line.Refusal, refusal);
    }
}

// A style sheet, a FIFO, a file too large to be a style sheet, and a small
// icon in a folder of the test's own.
class CommandLineFiles : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so each test gets its own folder and
    // files.
    CommandLineFiles()
    {
        // mkdtemp writes the chosen name over the six X's, so this must be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/tessivo-cli-files-XXXXXX";
        folder_ = mkdtemp(pattern);
        // The temporary stream is closed at the end of the statement, so the content is on disk
        // before the parser looks at the file.
        std::ofstream(Path("red.qss")) << "QPushButton { background: red; }\n";
        std::ofstream(Path("icon.png")) << "not really a picture";
        // Nothing ever writes to this FIFO. Opening it for reading in the ordinary blocking way
        // would hang the test, so the parser has to learn the file's type first.
        mkfifo(Path("fifo").c_str(), 0600);
        std::ofstream(Path("huge.qss")) << "*{}";
        // The file grows to 1048577 bytes, one more than 1024 KiB, which makes it the smallest
        // size that must be refused. It has to exist before it can be resized.
        std::filesystem::resize_file(Path("huge.qss"), 1024 * 1024 + 1);
    }
    // This runs after a failed expectation as well, so failures leave no folders behind in /tmp.
    ~CommandLineFiles() override { std::filesystem::remove_all(folder_); }

    std::string Path(const std::string& Name) const { return (folder_ / Name).native(); }

private:
    std::filesystem::path folder_;
};

TEST_F(CommandLineFiles, AFileQtWouldReadThatIsNoRegularFileOrTooLargeIsRefusedAlone)
{
    // The message quotes the option as typed but without a joined value: "--stylesheet=" followed
    // by a path is reported as '--stylesheet'. A size limit alone would not stop /dev/zero, whose
    // reported size is 0 although reading it never ends.
    const std::vector<std::pair<Strings, std::string>> rows{
        {{"tessivo", "-stylesheet", "/dev/zero"}, "option '-stylesheet' names '/dev/zero', which is not a regular file"},
        {{"tessivo", "--stylesheet=" + Path("fifo")},
            "option '--stylesheet' names '" + Path("fifo") + "', which is not a regular file"},
        {{"tessivo", "-stylesheet", Path("huge.qss")},
            "option '-stylesheet' names '" + Path("huge.qss") + "', which is larger than 1024 KiB"},
        {{"tessivo", "-stylesheet", Path("missing.qss")},
            "option '-stylesheet' names '" + Path("missing.qss") + "', which cannot be read: No such file or directory"},
        {{"tessivo", "-qwindowicon", Path("fifo")},
            "option '-qwindowicon' names '" + Path("fifo") + "', which is not a regular file"},
        {{"tessivo", "-icon", "/dev/zero"}, "option '-icon' names '/dev/zero', which is not a regular file"},
    };
    for (const auto& [arguments, refusal] : rows) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        const TCommandLine line = ParseCommandLine(arguments);
        EXPECT_EQ(line.Action, TAction::RefuseFile);
        EXPECT_EQ(line.Refusal, refusal);
    }
}

TEST_F(CommandLineFiles, ARegularFileOfASensibleSizeAndAnIconOfTheThemeReachQt)
{
    // The joined form "-stylesheet=" with a path is here to show that it stays one argument and is
    // not split in two.
    const std::vector<Strings> rows{
        {"tessivo", "-stylesheet", Path("red.qss")},
        {"tessivo", "-stylesheet=" + Path("red.qss")},
        {"tessivo", "-qwindowicon", Path("icon.png")},
        // Not a path: the name of an icon of the theme.
        {"tessivo", "-qwindowicon", "fifo"},
    };
    for (const Strings& arguments : rows) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        const TCommandLine line = ParseCommandLine(arguments);
        // On failure the refusal text is printed, which tells why the parser turned the file down.
        EXPECT_EQ(line.Action, TAction::Run) << line.Refusal;
        // Comparing with the full input proves that nothing was dropped, split or rewritten on the
        // way.
        EXPECT_EQ(line.QtArguments, arguments);
    }
}

// Unlike "-platform", this option is both recorded and left in Qt's arguments.
TEST(CommandLine, TheDisplayOptionNamesTheDisplayToCheck)
{
    const TCommandLine line = ParseCommandLine({"tessivo", "-display", ":7"});
    EXPECT_EQ(line.Display, ":7");
    // The parentheses keep the macro from treating the commas inside the braces as separators
    // between its own arguments.
    EXPECT_EQ(line.QtArguments, (Strings{"tessivo", "-display", ":7"}));
    EXPECT_EQ(ParseCommandLine({"tessivo"}).Display, "");
}

TEST(CommandLine, ThePlatformOptionIsKeptForTessivoToOpen)
{
    for (const char* platform : {"wayland", "xcb"}) {
        const TCommandLine line = ParseCommandLine({"tessivo", "-platform", platform, "-reverse"});
        EXPECT_EQ(line.Platform, platform);
        EXPECT_EQ(line.QtArguments, (Strings{"tessivo", "-reverse"}));
    }
    // One and two dashes must work alike, and without the option the platform is empty.
    EXPECT_EQ(ParseCommandLine({"tessivo", "--platform", "xcb"}).Platform, "xcb");
    EXPECT_EQ(ParseCommandLine({"tessivo"}).Platform, "");
}

TEST(CommandLine, HelpVersionAndUsage)
{
    const std::string help = HelpText("tessivo");
    EXPECT_TRUE(help.starts_with("Usage: tessivo "));
    for (const char* named : {"--trace-hints", "-h, --help", "-v, --version", "Qt's standard options", "tessivo.hints",
             "Ctrl+F1", "time-out", "replaced"})
        EXPECT_NE(help.find(named), std::string::npos) << named;
    EXPECT_EQ(VersionText(), std::string("Tessivo ") + TESSIVO_VERSION + "\n");
    const std::string usage = UsageLine("tessivo");
    EXPECT_TRUE(usage.starts_with("Usage: tessivo "));
    // The first line end must be the last character. For an empty text both sides would be the
    // largest size value and match, but the check above already fails on that.
    EXPECT_EQ(usage.find('\n'), usage.size() - 1) << "one line";
}

// The help lists the words the trace gives a hint's going, all of them and
// in the trace's order, ending in a full stop, on lines a terminal shows whole.
TEST(CommandLine, TheHelpListsTheTracesHideReasons)
{
    const std::string help = HelpText("tessivo");
    const std::string heading = "Hide reasons in the trace:";
    const std::size_t listed = help.find(heading);
    // This has to stop the test: substr throws when given npos.
    ASSERT_NE(listed, std::string::npos) << help;
    // The list is taken to run to the end of the help, so text added after it would be read as
    // more reasons.
    const std::string list = help.substr(listed);
    EXPECT_TRUE(list.ends_with(".\n")) << list;
    std::istringstream lines(list);
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 80u) << line;

    // Splitting at white space makes the line breaks and indentation irrelevant.
    std::istringstream words(list.substr(heading.size()));
    Strings told;
    // Each word loses its last character, the separator or the closing full stop: "one, two."
    // gives "one" and "two". This works only while no reason's name contains a space.
    for (std::string word; words >> word;)
        told.push_back(word.substr(0, word.size() - 1));
    Strings names;
    for (const auto& [reason, name] : HideReasonNames)
        names.emplace_back(name);
    // Comparing the vectors in order catches a missing, an extra and a misplaced reason.
    EXPECT_EQ(told, names);
}

} // namespace
