// Outside text made fit for one line of a terminal, and the running
// executable's path, from /proc or as the shell found it.
#include "support/EnvironmentEntry.h"

#include "classlib/SysUtils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <stdlib.h>

namespace {

TEST(EscapeControlCharacters, ControlCharactersAndBytesOfNoUtf8AreEscapedAndTheRestStays)
{
    struct Row {
        std::string Text;
        std::string Escaped;
    };
    const std::vector<Row> rows{
        {"", ""},
        {"Cambia il colore: 100% (\"rosso\") \\ fine", "Cambia il colore: 100% (\"rosso\") \\ fine"},
        {"perché è così – ✓ 𝄞", "perché è così – ✓ 𝄞"},
        {"due\nrighe\r\n", "due\\nrighe\\r\\n"},
        {"a\tb", "a\\tb"},
        {"\x1b[31mrosso\x1b[0m", "\\x1b[31mrosso\\x1b[0m"},
        {std::string("nul\0lo", 6), "nul\\x00lo"},
        {"del\x7f", "del\\x7f"},
        // C1 controls, as UTF-8 (U+009B, the one-byte CSI) and as lone bytes.
        {"\xc2\x9b" "31m", "\\xc2\\x9b31m"},
        {"\x9b" "31m", "\\x9b31m"},
        {"U+00A0:\xc2\xa0.", "U+00A0:\xc2\xa0."},
        // No UTF-8: a Latin-1 byte, a sequence cut short, an overlong form, a surrogate.
        {"Tess\xffivo", "Tess\\xffivo"},
        {"tronc\xe2\x82", "tronc\\xe2\\x82"},
        {"\xc0\xaf", "\\xc0\\xaf"},
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.Text));
        EXPECT_EQ(EscapeControlCharacters(row.Text), row.Escaped);
    }
}

namespace fs = std::filesystem;

TEST(RunningExecutable, ThroughProcItIsTheKernelsAnswerWhateverTheProgramWasStartedBy)
{
    const std::string running = RunningExecutable(nullptr);
    EXPECT_TRUE(fs::path(running).is_absolute()) << running;
    EXPECT_EQ(ExtractFileName(running), "tessivo_tests");
    EXPECT_EQ(RunningExecutable("/bin/sh"), running);
    EXPECT_EQ(RunningExecutable("elsewhere/Tessivo"), running);
}

// A folder of the test's own: "real" holds the executable Tessivo-1.2,
// "linked" a link Tessivo to it, and "plain" a file Tessivo that is not
// executable. The test runs in the working folder it names, and goes back.
class ExecutableStarted : public ::testing::Test {
protected:
    ExecutableStarted() : before_(fs::current_path())
    {
        char pattern[] = "/tmp/tessivo-started-XXXXXX";
        folder_ = fs::path(mkdtemp(pattern));
        for (const char* name : {"real", "linked", "plain"})
            fs::create_directory(folder_ / name);
        std::ofstream(folder_ / "real/Tessivo-1.2") << "#!/bin/sh\n";
        fs::permissions(folder_ / "real/Tessivo-1.2", fs::perms::owner_all);
        fs::create_symlink("../real/Tessivo-1.2", folder_ / "linked/Tessivo");
        std::ofstream(folder_ / "plain/Tessivo") << "#!/bin/sh\n";
        fs::permissions(folder_ / "plain/Tessivo", fs::perms::owner_read | fs::perms::owner_write);
    }
    ~ExecutableStarted() override
    {
        fs::current_path(before_);
        fs::remove_all(folder_);
    }

    std::string Path(const std::string& Name) const { return (folder_ / Name).native(); }
    std::string StartedIn(const std::string& WorkingFolder, const std::string& Started) const
    {
        fs::current_path(folder_ / WorkingFolder);
        return ExecutableStartedAs(Started);
    }

private:
    fs::path before_;
    fs::path folder_;
};

TEST_F(ExecutableStarted, ABareNameIsLookedUpOnPathAndAnyOtherPathFromTheWorkingFolder)
{
    struct Row {
        const char* What;
        std::optional<std::string> Path;
        std::string WorkingFolder;
        std::string Started;
        std::string Found;
    };
    const std::string real = Path("real/Tessivo-1.2");
    const std::vector<Row> rows{
        {"a bare name, in the first folder of PATH that holds an executable of it",
            "/nonexistent:" + Path("plain") + ":" + Path("linked") + ":" + Path("real"), "plain", "Tessivo", real},
        {"a bare name, in the working folder that an empty entry of PATH names", ":/nonexistent", "linked",
            "Tessivo", real},
        {"a bare name that no folder of PATH holds", Path("plain") + ":" + Path("real"), "linked", "Tessivo", ""},
        {"a bare name, with no PATH", std::nullopt, "linked", "Tessivo", ""},
        {"a relative path", "", "linked", "./Tessivo", real},
        {"a relative path through a folder above", Path("linked"), "plain", "../real/Tessivo-1.2", real},
        {"a relative path to nothing", Path("linked"), "plain", "./Tessivo-1.2", ""},
        {"an absolute path", "", "plain", Path("linked/Tessivo"), real},
        {"nothing", Path("linked"), "linked", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.What);
        const EnvironmentEntry path("PATH", row.Path);
        EXPECT_EQ(StartedIn(row.WorkingFolder, row.Started), row.Found);
    }
}

} // namespace
