// One application object for every test in the process, on Qt's offscreen
// platform unless the environment picks another. The application's
// executable seems to stand in a folder of the process's own, with the
// sample hint picture beside it, so that test processes that run at the
// same time never share a picture that one of them changes.
#include "classlib/Application.h"

#include "support/QuietQt.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

// A fresh temporary folder holding a copy of the sample hint picture,
// removed with everything in it when it goes.
class PictureFolder {
public:
    PictureFolder()
    {
        char pattern[] = "/tmp/tessivo-tests-XXXXXX";
        if (!mkdtemp(pattern))
            throw std::runtime_error("cannot make a temporary folder");
        path_ = pattern;
        std::filesystem::copy_file(SAMPLE_HINT_PICTURE, path_ / "hint.bmp");
    }
    ~PictureFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    PictureFolder(const PictureFolder&) = delete;
    PictureFolder& operator=(const PictureFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The application as the tests see it: its executable in the process's own folder.
class TTestApplication : public TApplication {
public:
    TTestApplication(int argc, char** argv, const PictureFolder& Folder)
        : TApplication(argc, argv, (Folder.Path() / "tessivo_tests").native())
    {
    }

protected:
    // The tests run on the platform their environment names, Qt's offscreen
    // one by default: a configuration of several offscreen screens
    // ("offscreen:configfile=...") included, which the program itself would
    // not take.
    void ChooseWindowSystem() override {}
};

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const PictureFolder folder;
    TTestApplication application(argc, argv, folder);
    qInstallMessageHandler(QuietAboutRaising);
    Application->Initialize();
    return RUN_ALL_TESTS();
}
