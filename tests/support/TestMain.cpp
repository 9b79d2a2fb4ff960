// One application object for every test in the process, on Qt's offscreen
// platform unless the environment picks another.
#include "vcl/Application.h"

#include <QString>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The offscreen platform cannot restack windows and says so each time a
// hint is raised; everything else Qt reports still shows.
void QuietAboutRaising(QtMsgType Type, const QMessageLogContext& Context, const QString& Message)
{
    if (Message.contains("does not support raise()"))
        return;
    fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(Type, Context, Message)));
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    qInstallMessageHandler(QuietAboutRaising);
    TApplication application(argc, argv);
    Application->Initialize();
    return RUN_ALL_TESTS();
}
