#include "classlib/StandardError.h"

#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <string>

#include <poll.h>
#include <unistd.h>

namespace {

// The longest line that goes in one write, its line end included: a pipe
// takes a write of up to PIPE_BUF bytes whole, never mixed with another
// writer's, and while poll reports room it takes it without waiting.
constexpr std::size_t LongestLine = PIPE_BUF;

// Line, cut where one write would no longer hold it with its line end,
// and never inside a UTF-8 sequence.
std::string_view CutToOneWrite(std::string_view Line)
{
    if (Line.size() < LongestLine)
        return Line;
    std::size_t end = LongestLine - 1;
    while (end > 0 && (static_cast<unsigned char>(Line[end]) & 0xC0) == 0x80)
        --end;
    return Line.substr(0, end);
}

// The line that tells how many lines were lost before it.
std::string LostNotice(long long Lost)
{
    return "(" + std::to_string(Lost) + (Lost == 1 ? " line" : " lines") + " lost here: the stream had no room)";
}

// How many lines Text holds: its line ends, and a last line without one.
long long LinesIn(std::string_view Text)
{
    return std::count(Text.begin(), Text.end(), '\n') + (Text.empty() || Text.back() == '\n' ? 0 : 1);
}

// One writer for the process's one stream. It stays until the process
// ends, since Qt's threads may report as long as they run.
TLineWriter& StandardErrorWriter()
{
    static TLineWriter standardError(STDERR_FILENO);
    return standardError;
}

void WriteMessage(QtMsgType Type, const QMessageLogContext& Context, const QString& Message)
{
    // A message pattern that leaves a message out makes no line of it.
    const QString line = qFormatLogMessage(Type, Context, Message);
    if (!line.isNull())
        WriteStandardErrorLine(line.toStdString());
}

} // namespace

void TLineWriter::WriteLine(std::string_view Line)
{
    const std::lock_guard hold(lock_);
    if (lost_ > 0) {
        if (!WriteAtOnce(LostNotice(lost_))) {
            ++lost_;
            return;
        }
        lost_ = 0;
    }
    if (!WriteAtOnce(Line))
        ++lost_;
}

bool TLineWriter::WriteAtOnce(std::string_view Line) const
{
    std::string text(CutToOneWrite(Line));
    text += '\n';
    // Room for one more write, asked without waiting: a full pipe or a
    // terminal held with Ctrl+S has none, and a closed descriptor answers
    // with no room either.
    pollfd stream{descriptor_, POLLOUT, 0};
    if (poll(&stream, 1, 0) != 1 || !(stream.revents & POLLOUT))
        return false;
    return write(descriptor_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

void TLineWriter::WriteWaiting(std::string_view Text)
{
    const std::lock_guard hold(lock_);
    if (lost_ > 0) {
        if (!WriteAll(LostNotice(lost_) + '\n')) {
            lost_ += LinesIn(Text);
            return;
        }
        lost_ = 0;
    }
    if (!WriteAll(Text))
        lost_ += LinesIn(Text);
}

bool TLineWriter::WriteAll(std::string_view Text) const
{
    while (!Text.empty()) {
        const ssize_t written = write(descriptor_, Text.data(), Text.size());
        if (written > 0)
            Text.remove_prefix(std::size_t(written));
        else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A descriptor that never waits, as another process may have
            // left the shared stream, is waited for here.
            pollfd stream{descriptor_, POLLOUT, 0};
            if (poll(&stream, 1, -1) < 0 && errno != EINTR)
                return false;
        } else if (written == 0 || errno != EINTR)
            return false;
    }
    return true;
}

void WriteStandardErrorLine(std::string_view Line)
{
    StandardErrorWriter().WriteLine(Line);
}

void WriteStandardErrorWaiting(std::string_view Text)
{
    StandardErrorWriter().WriteWaiting(Text);
}

void RouteMessagesToStandardError()
{
    // A write to a pipe whose reader has gone then fails with EPIPE, and
    // its line is lost, instead of ending the program. Nothing counted on
    // the signal: the picture reader's socket is written with MSG_NOSIGNAL.
    std::signal(SIGPIPE, SIG_IGN);
    qInstallMessageHandler(WriteMessage);
}
