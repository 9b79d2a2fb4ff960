// A folder held open, and the files in it read within a time limit by a
// process of their own, so that a stalled file system holds up that process
// and never its caller.
#pragma once

#include "classlib/FileDescriptor.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// How long reading a file may keep its caller waiting, from asking to open
// it to its last byte. The caller is the interface: a pause under a third
// of a second, shorter than the hint's own pause, reads as the hint taking
// its time and not as a frozen window; a picture of any size a hint can
// show (a 2048-pixel square, 16 MiB, takes about 20 ms) is read well within
// it from a local disk or a mount that answers at all.
inline constexpr std::chrono::milliseconds FileReadTimeLimit{300};

// A folder opened once and held: the files in it are found through the
// folder itself, whatever happens to its name afterwards. Its files are read
// by a reader process that the folder starts at the first reading and keeps
// for the readings that follow. Forking then, with Qt's threads running, is
// safe: the reader makes system calls only, and allocates nothing. A reader
// that ends between readings (another program killed it) is reaped as soon
// as the event loop hears of it, and the next reading starts another.
class TFolder {
public:
    // Path ends with a separator, or is empty for the working directory;
    // a folder that cannot be opened fails each file asked of it.
    explicit TFolder(std::string Path);
    ~TFolder();
    TFolder(const TFolder&) = delete;
    TFolder& operator=(const TFolder&) = delete;

    // The path the folder was opened by, which names its files in messages.
    const std::string& Path() const { return path_; }

private:
    friend class TFileReading;

    // Starts a reader when there is none: 0 when one is there, otherwise
    // the error that kept it from starting (no channel or no process).
    int StartReader();
    // Whether a reader given up on still hangs: while it does, a new one
    // would only hang beside it.
    bool AbandonedReaderHangs();
    // Kills a reader that overran the time limit or broke, and leaves it to
    // end when its file system lets it.
    void AbandonReader() noexcept;
    // The reader has ended on its own: it is reaped, and its channel closed.
    void ReaderEnded();

    // Tells the folder, through the event loop, that its reader has ended.
    class TReaderEndWatch;

    TFileDescriptor descriptor_;
    std::string path_;
    int reader_ = -1;
    TFileDescriptor channel_;
    int abandonedReader_ = -1;
    std::unique_ptr<TReaderEndWatch> readerEndWatch_;
};

// One file of a folder being read by the folder's reader; the caller waits
// for it no longer than FileReadTimeLimit in all, and a reader that overruns
// it is killed and left to end whenever its file system lets it, without
// holding up the caller or its exit.
class TFileReading {
public:
    // Opens the file: raises EFOpenError when it cannot be opened or is no
    // regular file, EReadError when opening it takes too long or no reader
    // can be started for it.
    TFileReading(TFolder& Folder, const std::string& Name);
    ~TFileReading();
    TFileReading(const TFileReading&) = delete;
    TFileReading& operator=(const TFileReading&) = delete;

    // The file's size as it was opened, which bounds every read.
    std::uint64_t Size() const { return size_; }
    // Appends to Bytes the file's bytes from Bytes.size() up to End, or to
    // the file's end when it comes first. Raises EReadError when reading
    // fails or takes too long, EOutOfMemory when there is no memory for them.
    void ReadUpTo(std::string& Bytes, std::size_t End);

private:
    // Asks the folder for its reader; raises EReadError when none can start.
    void StartReader();
    bool Send(const void* Data, std::size_t Size);
    // Waits for Size bytes from the reader within the time limit; false
    // when the reader has ended or its channel broke first.
    bool Receive(void* Data, std::size_t Size);
    [[noreturn]] void GiveUp();
    [[noreturn]] void ThrowReadError();

    TFolder& folder_;
    std::string fileName_;
    std::chrono::steady_clock::time_point deadline_;
    // Whether the reader waits for the next request: it has answered every
    // one, and can serve the next reading.
    bool idle_ = false;
    bool opened_ = false;
    std::uint64_t size_ = 0;
};
