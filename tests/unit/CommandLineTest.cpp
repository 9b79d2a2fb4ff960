// Reading the command line: Tessivo's own options, Qt's standard options
// handed on with their values, and what is refused.
#include "classlib/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TAction = TCommandLine::TAction;
using Strings = std::vector<std::string>;

TEST(CommandLine, TessivosOwnOptionsAndQtsHandedOn)
{
    struct Row {
        Strings Arguments;
        TAction Action;
        bool TraceHints;
        Strings ForQt;
    };
    const std::vector<Row> rows{
        {{"tessivo"}, TAction::Run, false, {"tessivo"}},
        {{"tessivo", "--trace-hints"}, TAction::Run, true, {"tessivo"}},
        {{"tessivo", "-style", "fusion", "--trace-hints"}, TAction::Run, true, {"tessivo", "-style", "fusion"}},
        {{"tessivo", "--style=fusion", "-reverse"}, TAction::Run, false, {"tessivo", "--style=fusion", "-reverse"}},
        {{"tessivo", "-platformtheme", "gtk3", "-stylesheet", "a.qss"}, TAction::Run, false,
            {"tessivo", "-platformtheme", "gtk3", "-stylesheet", "a.qss"}},
        {{"tessivo", "--qwindowgeometry", "300x200+10+10", "-name", "prova"}, TAction::Run, false,
            {"tessivo", "--qwindowgeometry", "300x200+10+10", "-name", "prova"}},
        // The window system is Tessivo's to choose.
        {{"tessivo", "-platform", "wayland", "-reverse"}, TAction::Run, false, {"tessivo", "-reverse"}},
        // A value that looks like an option is still the option's value.
        {{"tessivo", "-title", "--help"}, TAction::Run, false, {"tessivo", "-title", "--help"}},
        {{"tessivo", "--help"}, TAction::ShowHelp, false, {"tessivo"}},
        {{"tessivo", "-h"}, TAction::ShowHelp, false, {"tessivo"}},
        {{"tessivo", "--version"}, TAction::ShowVersion, false, {"tessivo"}},
        {{"tessivo", "-style", "fusion", "-v", "--bogus"}, TAction::ShowVersion, false, {"tessivo", "-style", "fusion"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.Arguments));
        const TCommandLine line = ParseCommandLine(row.Arguments);
        EXPECT_EQ(line.Action, row.Action);
        EXPECT_EQ(line.TraceHints, row.TraceHints);
        EXPECT_EQ(line.QtArguments, row.ForQt);
        EXPECT_TRUE(line.Refusal.empty());
    }
}

TEST(CommandLine, WhatItRefusesItNames)
{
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
        EXPECT_EQ(line.Action, TAction::Refuse);
        EXPECT_EQ(line.Refusal, refusal);
    }
}

TEST(CommandLine, TheDisplayOptionNamesTheDisplayToCheck)
{
    const TCommandLine line = ParseCommandLine({"tessivo", "-display", ":7"});
    EXPECT_EQ(line.Display, ":7");
    EXPECT_EQ(line.QtArguments, (Strings{"tessivo", "-display", ":7"}));
    EXPECT_EQ(ParseCommandLine({"tessivo"}).Display, "");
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
    EXPECT_EQ(usage.find('\n'), usage.size() - 1) << "one line";
}

} // namespace
