// Qt's messages for test and benchmark runs: the offscreen platform cannot
// restack windows or pass size hints on, and says so each time a hint is
// raised or a dialog shown; everything else Qt reports still shows.
#pragma once

#include <QString>
#include <QtGlobal>

#include <cstdio>

inline void QuietAboutRaising(QtMsgType Type, const QMessageLogContext& Context, const QString& Message)
{
    if (Message.startsWith("This plugin does not support raise()")
        || Message.startsWith("This plugin does not support propagateSizeHints()"))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(Type, Context, Message)));
}
