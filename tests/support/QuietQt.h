// Qt's messages for test and benchmark runs: the offscreen platform cannot
// restack windows or pass size hints on, and says so each time a hint is
// raised or a dialog shown; everything else Qt reports still shows, on the
// program's own route to the standard error stream. Installed once the
// application is made, which sets that route.
#pragma once

#include "classlib/StandardError.h"

#include <QString>
#include <QtGlobal>

inline void QuietAboutRaising(QtMsgType Type, const QMessageLogContext& Context, const QString& Message)
{
    if (Message.startsWith("This plugin does not support raise()")
        || Message.startsWith("This plugin does not support propagateSizeHints()"))
        return;
    WriteStandardErrorLine(qFormatLogMessage(Type, Context, Message).toStdString());
}
