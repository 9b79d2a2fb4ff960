// Qt's messages for test and benchmark runs: the offscreen platform cannot
// restack windows and says so each time a hint is raised; everything else
// Qt reports still shows.
#pragma once

#include <QString>
#include <QtGlobal>

#include <cstdio>

inline void QuietAboutRaising(QtMsgType Type, const QMessageLogContext& Context, const QString& Message)
{
    if (Message.contains("does not support raise()"))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(Type, Context, Message)));
}
