#include "classlib/Folder.h"

#include "classlib/SysUtils.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What the reader answers first: whether the file is open, and what it is.
struct OpenAnswer {
    std::int32_t Opened = 0;
    TFileIdentity Identity;
};

// What the reader is asked for: the file's bytes from From up to End. It
// answers with chunks, each a header and Count bytes, and ends the answer
// with a header of no bytes that holds the error that stopped it, if any.
struct ReadRequest {
    std::uint64_t From = 0;
    std::uint64_t End = 0;
};

struct ChunkHeader {
    std::uint64_t Count = 0;
    std::int32_t Error = 0;
};

constexpr std::size_t ChunkSize = 64 * 1024;

// The reader runs in a copy of a process that may have other threads: from
// fork to its end it only makes system calls, and allocates nothing.
bool SendAll(int Channel, const void* Data, std::size_t Size)
{
    const auto* at = static_cast<const char*>(Data);
    while (Size > 0) {
        const ssize_t sent = write(Channel, at, Size);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        at += sent;
        Size -= std::size_t(sent);
    }
    return true;
}

bool ReceiveAll(int Channel, void* Data, std::size_t Size)
{
    auto* at = static_cast<char*>(Data);
    while (Size > 0) {
        const ssize_t received = recv(Channel, at, Size, 0);
        if (received < 0 && errno == EINTR)
            continue;
        if (received <= 0)
            return false;
        at += received;
        Size -= std::size_t(received);
    }
    return true;
}

TFileIdentity IdentityOf(const struct stat& Status)
{
    return {std::uint64_t(Status.st_dev), std::uint64_t(Status.st_ino), std::uint64_t(Status.st_size),
        Status.st_mtim.tv_sec, Status.st_mtim.tv_nsec, Status.st_ctim.tv_sec, Status.st_ctim.tv_nsec};
}

// Sends the bytes asked for, in chunks, and the header that ends the answer.
bool Answer(int File, int Channel, const ReadRequest& Request)
{
    char buffer[ChunkSize];
    ChunkHeader header;
    for (std::uint64_t at = Request.From; at < Request.End;) {
        const ssize_t count = pread(File, buffer, std::min<std::uint64_t>(ChunkSize, Request.End - at), off_t(at));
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

// Opens the file without waiting for another process (a named pipe or a
// device would otherwise block until something opens its other end); only
// a regular file counts as opened. Then answers requests until the channel
// closes.
[[noreturn]] void ServeFile(int Folder, const char* Name, int Channel)
{
    const int file = openat(Folder, Name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat status {};
    OpenAnswer answer;
    answer.Opened = file >= 0 && fstat(file, &status) == 0 && S_ISREG(status.st_mode);
    if (answer.Opened)
        answer.Identity = IdentityOf(status);
    if (!SendAll(Channel, &answer, sizeof answer) || !answer.Opened)
        _exit(0);
    ReadRequest request;
    while (ReceiveAll(Channel, &request, sizeof request))
        if (!Answer(file, Channel, request))
            break;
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

} // namespace

TFolder::TFolder(std::string Path) : path_(std::move(Path))
{
    descriptor_ = open(path_.empty() ? "." : path_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

TFolder::~TFolder()
{
    if (descriptor_ >= 0)
        close(descriptor_);
}

TFileReading::TFileReading(TFolder& Folder, const std::string& Name)
    : folder_(Folder), fileName_(Folder.Path() + Name), deadline_(std::chrono::steady_clock::now() + FileReadTimeLimit)
{
    if (Folder.abandonedReader_ >= 0) {
        if (waitpid(Folder.abandonedReader_, nullptr, WNOHANG) == 0)
            throw EReadError("Cannot read file " + fileName_ + " in time");
        Folder.abandonedReader_ = -1;
    }
    int ends[2];
    if (Folder.descriptor_ < 0 || socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        throw EFOpenError("Cannot open file " + fileName_);
    reader_ = fork();
    if (reader_ == 0) {
        close(ends[0]);
        KeepOnly(Folder.descriptor_, ends[1]);
        ServeFile(0, Name.c_str(), 1);
    }
    close(ends[1]);
    channel_ = ends[0];
    OpenAnswer answer;
    if (reader_ < 0 || !Receive(&answer, sizeof answer) || !answer.Opened) {
        // A reader that could not open the file has ended or is ending.
        idle_ = true;
        EndReader();
        throw EFOpenError("Cannot open file " + fileName_);
    }
    identity_ = answer.Identity;
    idle_ = true;
}

TFileReading::~TFileReading()
{
    EndReader();
}

void TFileReading::ReadUpTo(std::string& Bytes, std::size_t End)
{
    End = std::min<std::uint64_t>(End, identity_.Size);
    if (End <= Bytes.size())
        return;
    const ReadRequest request{Bytes.size(), End};
    idle_ = false;
    if (send(channel_, &request, sizeof request, MSG_NOSIGNAL) != ssize_t(sizeof request))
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
        // The bytes grow as they arrive: what is set aside for them is
        // bounded by what the file has given, not by what was asked.
        const std::size_t before = Bytes.size();
        Bytes.resize(before + header.Count);
        if (!Receive(Bytes.data() + before, header.Count)) {
            Bytes.resize(before);
            ThrowReadError();
        }
    }
}

bool TFileReading::Receive(void* Data, std::size_t Size)
{
    auto* at = static_cast<char*>(Data);
    while (Size > 0) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
        pollfd wait{channel_, POLLIN, 0};
        const int ready = poll(&wait, 1, int(std::max<std::int64_t>(0, left.count())));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            GiveUp();
        const ssize_t received = ready < 0 ? -1 : read(channel_, at, Size);
        if (received < 0 && errno == EINTR)
            continue;
        if (received <= 0) {
            // The reader has ended, or its channel is broken.
            idle_ = received == 0;
            return false;
        }
        at += received;
        Size -= std::size_t(received);
    }
    return true;
}

void TFileReading::GiveUp()
{
    EndReader();
    throw EReadError("Cannot read file " + fileName_ + " in time");
}

void TFileReading::ThrowReadError()
{
    EndReader();
    throw EReadError("Cannot read file " + fileName_);
}

// A reader that waits for a request ends as soon as its channel closes; one
// that may be held up by its file system is killed and left to end when it
// can, remembered by the folder until then.
void TFileReading::EndReader() noexcept
{
    if (reader_ < 0) {
        if (channel_ >= 0)
            close(channel_);
        channel_ = -1;
        return;
    }
    close(channel_);
    channel_ = -1;
    if (idle_) {
        while (waitpid(reader_, nullptr, 0) < 0 && errno == EINTR) {
        }
    } else {
        kill(reader_, SIGKILL);
        folder_.abandonedReader_ = reader_;
    }
    reader_ = -1;
}
