// One application object for every test in the process, on Qt's offscreen
// platform unless the environment picks another.
#include "classlib/Application.h"

#include "support/QuietQt.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    qInstallMessageHandler(QuietAboutRaising);
    TApplication application(argc, argv);
    Application->Initialize();
    return RUN_ALL_TESTS();
}
