#include "classlib/Folder.h"

#include "classlib/SysUtils.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace {

// What the reader is asked: to open a file (OpenCode, then the name's
// length and bytes), to close it (CloseCode), or for the open file's bytes
// from From up to End. It answers an open with an OpenAnswer, and bytes with
// chunks, each a header and Count bytes, ending with a header of no bytes
// that holds the error that stopped it, if any.
struct Request {
    std::uint64_t From = 0;
    std::uint64_t End = 0;
};
constexpr std::uint64_t OpenCode = ~std::uint64_t(0);
constexpr std::uint64_t CloseCode = OpenCode - 1;

struct OpenAnswer {
    std::int32_t Opened = 0;
    std::uint64_t Size = 0;
};

struct ChunkHeader {
    std::uint64_t Count = 0;
    std::int32_t Error = 0;
};

constexpr std::size_t ChunkSize = 64 * 1024;

// How long a reading waits for the reader killed before it to end: a
// reader that was only slow ends well within it.
constexpr std::chrono::milliseconds KilledReaderGrace{20};
constexpr std::size_t LongestName = 4096;

// Moves Size bytes from or to At a part at a time: Move sends or receives
// at most the part it is given, and answers as send and recv do. False
// once the channel fails or closes.
template <class TByte, class TMove>
bool MoveAll(TByte* At, std::size_t Size, TMove Move)
{
    while (Size > 0) {
        const ssize_t moved = Move(At, Size);
        if (moved < 0 && errno == EINTR)
            continue;
        if (moved <= 0)
            return false;
        At += moved;
        Size -= std::size_t(moved);
    }
    return true;
}

// The reader is a copy of the process it reads for: it makes system calls
// only, and allocates nothing. Its counts of what it reads and writes join
// its parent's when it ends; the messages go by send and recv, which are
// left out of those counts, so that they count the files' bytes once each.
bool SendAll(int Channel, const void* Data, std::size_t Size)
{
    return MoveAll(static_cast<const char*>(Data), Size,
        [Channel](const char* At, std::size_t Part) { return send(Channel, At, Part, MSG_NOSIGNAL); });
}

bool ReceiveAll(int Channel, void* Data, std::size_t Size)
{
    return MoveAll(static_cast<char*>(Data), Size, [Channel](char* At, std::size_t Part) { return recv(Channel, At, Part, 0); });
}

// Opens the file without waiting for another process (a named pipe or a
// device would otherwise block until something opens its other end); only
// a regular file counts as opened, and anything else is closed again.
TFileDescriptor OpenRegularFile(int Folder, int Channel, const char* Name)
{
    TFileDescriptor file(openat(Folder, Name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status {};
    OpenAnswer answer;
    answer.Opened = file.Valid() && fstat(file.Get(), &status) == 0 && S_ISREG(status.st_mode);
    if (answer.Opened)
        answer.Size = std::uint64_t(status.st_size);
    else
        file.Reset();
    if (!SendAll(Channel, &answer, sizeof answer))
        _exit(0);
    return file;
}

// Sends the bytes asked for, in chunks, and the header that ends the answer.
bool Answer(int File, int Channel, const Request& Asked)
{
    char buffer[ChunkSize];
    ChunkHeader header;
    for (std::uint64_t at = Asked.From; at < Asked.End;) {
        const ssize_t count = pread(File, buffer, std::min<std::uint64_t>(ChunkSize, Asked.End - at), off_t(at));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            header.Error = count < 0 ? errno : 0;
            break;
        }
        header.Count = std::uint64_t(count);
        if (!SendAll(Channel, &header, sizeof header) || !SendAll(Channel, buffer, std::size_t(count)))
            return false;
        at += std::uint64_t(count);
    }
    header.Count = 0;
    return SendAll(Channel, &header, sizeof header);
}

// Answers requests until the channel closes.
[[noreturn]] void ServeFolder(int Folder, int Channel)
{
    TFileDescriptor file;
    Request request;
    char name[LongestName + 1];
    while (ReceiveAll(Channel, &request, sizeof request)) {
        if (request.From == OpenCode) {
            if (request.End > LongestName || !ReceiveAll(Channel, name, request.End))
                break;
            name[request.End] = '\0';
            file = OpenRegularFile(Folder, Channel, name);
        } else if (request.From == CloseCode) {
            file.Reset();
        } else if (!file.Valid() || !Answer(file.Get(), Channel, request)) {
            break;
        }
    }
    _exit(0);
}

// The reader keeps the folder and its channel as descriptors 0 and 1 and
// closes every other one it inherited: a reader left hanging must not keep
// the program's connections (its display, its session bus) open after the
// program has ended.
void KeepOnly(int Folder, int Channel)
{
    const int folder = fcntl(Folder, F_DUPFD, 2);
    const int channel = fcntl(Channel, F_DUPFD, 2);
    if (folder < 0 || channel < 0 || dup2(folder, 0) < 0 || dup2(channel, 1) < 0)
        _exit(1);
    close_range(2, ~0U, 0);
}

// The C library's own declaration of pidfd_open is unusable from C++ in the
// version this is built with: the system call, then.
TFileDescriptor ProcessDescriptor(int Process)
{
    return TFileDescriptor(int(syscall(SYS_pidfd_open, Process, 0)));
}

} // namespace

// A process's descriptor (Process, which the watch owns) reads as ready once
// the process has ended; the event loop watches it for the folder.
class TFolder::TReaderEndWatch {
public:
    TReaderEndWatch(TFileDescriptor Process, TFolder& Folder)
        : process_(std::move(Process)), ended_(process_.Get(), QSocketNotifier::Read)
    {
        QObject::connect(&ended_, &QSocketNotifier::activated, [this, &Folder] {
            ended_.setEnabled(false);
            Folder.ReaderEnded();
        });
    }
    TReaderEndWatch(const TReaderEndWatch&) = delete;
    TReaderEndWatch& operator=(const TReaderEndWatch&) = delete;

private:
    // Declared first, so that it closes after the notifier has gone and no
    // longer watches it.
    const TFileDescriptor process_;
    QSocketNotifier ended_;
};

TFolder::TFolder(std::string Path) : path_(std::move(Path))
{
    descriptor_.Reset(open(path_.empty() ? "." : path_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

// The reader waits for a request, which nothing but the end of the process
// can hold up: it is ended at once, and does not stay a zombie.
TFolder::~TFolder()
{
    readerEndWatch_.reset();
    if (reader_ >= 0) {
        channel_.Reset();
        kill(reader_, SIGKILL);
        while (waitpid(reader_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
}

int TFolder::StartReader()
{
    if (reader_ >= 0)
        return 0;
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return errno;
    TFileDescriptor ours(ends[0]);
    TFileDescriptor readers(ends[1]);
    reader_ = fork();
    if (reader_ == 0) {
        ours.Reset();
        KeepOnly(descriptor_.Get(), readers.Get());
        ServeFolder(0, 1);
    }
    const int forkError = errno;
    readers.Reset();
    if (reader_ < 0)
        return forkError;
    channel_ = std::move(ours);
    // Without an event loop, or a descriptor for the reader, a reader that
    // ends is reaped at the next reading.
    readerEndWatch_.reset();
    TFileDescriptor process = QCoreApplication::instance() ? ProcessDescriptor(reader_) : TFileDescriptor();
    if (process.Valid())
        readerEndWatch_ = std::make_unique<TReaderEndWatch>(std::move(process), *this);
    return 0;
}

// A reader killed while it was only slow ends at once; one killed in the
// middle of a call that its file system holds up ends when that call does.
bool TFolder::AbandonedReaderHangs()
{
    if (abandonedReader_ < 0)
        return false;
    const TFileDescriptor process = ProcessDescriptor(abandonedReader_);
    pollfd ended{process.Get(), POLLIN, 0};
    const bool hangs = process.Valid() && poll(&ended, 1, int(KilledReaderGrace.count())) == 0;
    if (hangs)
        return true;
    waitpid(abandonedReader_, nullptr, WNOHANG);
    abandonedReader_ = -1;
    return false;
}

void TFolder::AbandonReader() noexcept
{
    if (reader_ < 0)
        return;
    readerEndWatch_.reset();
    kill(reader_, SIGKILL);
    channel_.Reset();
    abandonedReader_ = reader_;
    reader_ = -1;
}

void TFolder::ReaderEnded()
{
    while (waitpid(reader_, nullptr, 0) < 0 && errno == EINTR) {
    }
    channel_.Reset();
    reader_ = -1;
}

TFileReading::TFileReading(TFolder& Folder, const std::string& Name)
    : folder_(Folder), fileName_(Folder.Path() + Name), deadline_(std::chrono::steady_clock::now() + FileReadTimeLimit)
{
    if (Folder.reader_ < 0 && Folder.AbandonedReaderHangs())
        throw EReadError("Cannot read file " + fileName_ + " in time");
    if (!Folder.descriptor_.Valid() || Name.size() > LongestName)
        throw EFOpenError("Cannot open file " + fileName_);
    OpenAnswer answer;
    const auto askToOpen = [&] {
        const Request opening{OpenCode, Name.size()};
        StartReader();
        return Send(&opening, sizeof opening) && Send(Name.data(), Name.size()) && Receive(&answer, sizeof answer);
    };
    // A reader that has ended since the last reading (another program killed
    // it, say) knows nothing of this file: a new one is asked once more
    // before the file counts as one that cannot be opened.
    if (!askToOpen()) {
        Folder.AbandonReader();
        Folder.AbandonedReaderHangs();
        if (!askToOpen()) {
            Folder.AbandonReader();
            throw EFOpenError("Cannot open file " + fileName_);
        }
    }
    idle_ = true;
    if (!answer.Opened)
        throw EFOpenError("Cannot open file " + fileName_);
    opened_ = true;
    size_ = answer.Size;
}

// A reader that answered every request closes the file and waits for the
// next reading; one cut off in the middle of an answer cannot be trusted
// with another.
TFileReading::~TFileReading()
{
    const Request closing{CloseCode, 0};
    if (!idle_ || (opened_ && !Send(&closing, sizeof closing)))
        folder_.AbandonReader();
}

void TFileReading::ReadUpTo(std::string& Bytes, std::size_t End)
{
    End = std::min<std::uint64_t>(End, size_);
    if (End <= Bytes.size())
        return;
    // What is set aside is bounded by the file's size, and set aside before
    // the reader is asked, so that a want of memory leaves it idle.
    try {
        Bytes.reserve(End);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory("Out of memory");
    }
    const Request request{Bytes.size(), End};
    idle_ = false;
    if (!Send(&request, sizeof request))
        ThrowReadError();
    for (;;) {
        ChunkHeader header;
        if (!Receive(&header, sizeof header) || header.Count > End - Bytes.size())
            ThrowReadError();
        if (header.Count == 0) {
            idle_ = true;
            if (header.Error != 0)
                ThrowReadError();
            return;
        }
        const std::size_t before = Bytes.size();
        Bytes.resize(before + header.Count);
        if (!Receive(Bytes.data() + before, header.Count)) {
            Bytes.resize(before);
            ThrowReadError();
        }
    }
}

void TFileReading::StartReader()
{
    if (const int error = folder_.StartReader(); error != 0)
        throw EReadError("Cannot read file " + fileName_ + ": the reader could not be started: " + std::strerror(error));
}

bool TFileReading::Send(const void* Data, std::size_t Size)
{
    idle_ = false;
    return send(folder_.channel_.Get(), Data, Size, MSG_NOSIGNAL) == ssize_t(Size);
}

bool TFileReading::Receive(void* Data, std::size_t Size)
{
    return MoveAll(static_cast<char*>(Data), Size, [this](char* At, std::size_t Part) -> ssize_t {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
        pollfd wait{folder_.channel_.Get(), POLLIN, 0};
        const int ready = poll(&wait, 1, int(std::max<std::int64_t>(0, left.count())));
        if (ready == 0)
            GiveUp();
        return ready < 0 ? -1 : recv(folder_.channel_.Get(), At, Part, 0);
    });
}

void TFileReading::GiveUp()
{
    folder_.AbandonReader();
    throw EReadError("Cannot read file " + fileName_ + " in time");
}

void TFileReading::ThrowReadError()
{
    if (!idle_)
        folder_.AbandonReader();
    throw EReadError("Cannot read file " + fileName_);
}
