// Loading Windows bitmap files: tiny files made here for each outcome, and
// the public bitmap suite of good, questionable and bad files.
#include "support/BitmapFiles.h"
#include "support/Sanitizers.h"
#include "support/TestPipe.h"
#include "support/WaitUntil.h"

#include "classlib/Bitmap.h"
#include "classlib/SysUtils.h"
#include "classlib/private/QtBridge.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <exception>
#include <filesystem>
#include <functional>
#include <iterator>
#include <set>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

namespace {

// 2 x 2 pixels, 24 bits, bottom-up: blue, green / red, white (top row first).
std::string TwoByTwo()
{
    // Pixels are stored blue, green, red, and each row is padded to a multiple of four bytes: 2 x
    // 3 = 6 bytes and two zeros make 8. The row stored first is the picture's bottom one. The
    // explicit length keeps the zeros, which would otherwise end the string.
    const std::string bottom("\xFF\x00\x00\x00\xFF\x00\x00\x00", 8);
    const std::string top("\x00\x00\xFF\xFF\xFF\xFF\x00\x00", 8);
    return MakeBitmap(2, 2, 24, 0, {}, bottom + top);
}

std::string Modified(std::string Bytes, const std::function<void(std::string&)>& Change)
{
    Change(Bytes);
    return Bytes;
}

enum class Outcome { Loads, Empty, ReadError, Invalid };

struct LoadCase {
    const char* What;
    std::string Bytes;
    Outcome Expected;
};

// Checks the message along with the kind of error, so a right outcome with a wrong text still
// fails the test.
Outcome LoadOutcome(std::string_view Bytes)
{
    TBitmap bitmap;
    try {
        bitmap.LoadFromBytes(Bytes);
    } catch (const EReadError& error) {
        EXPECT_EQ(error.Message(), "Stream read error");
        return Outcome::ReadError;
    } catch (const EInvalidGraphic& error) {
        EXPECT_EQ(error.Message(), "Bitmap image is not valid");
        return Outcome::Invalid;
    }
    return bitmap.Empty() ? Outcome::Empty : Outcome::Loads;
}

// Some files have two faults, and the expected outcome shows which check comes first. "GIF89a" is
// shorter than the 14-byte file header, so it is a read error before its signature matters. A
// picture of 100000 x 100000 in 70 bytes is invalid, not a read error, because its size is refused
// before its rows are read.
TEST(Bitmap, EachKindOfFileHasItsOutcome)
{
    const std::string good = TwoByTwo();
    // The stream reads: 04 01, four pixels of entry 1; 00 00, end of row; 04 00, four pixels of
    // entry 0; 00 01, end of picture. Dropping its last 2 bytes takes away the end code, and the
    // byte 8 from the end is the first run's length, so 5 there overruns the row of 4.
    const std::string rle8 = MakeBitmap(4, 2, 8, 1, {0xFF0000, 0x00FF00}, std::string("\x04\x01\x00\x00\x04\x00\x00\x01", 8));
    // Offsets into the file: 2 file size, 10 where the pixels start, 14 info header size, 18
    // width, 22 height, 26 planes, 28 bits per pixel, 30 compression, 34 image size. The headers
    // take 14 + 40 = 54 bytes, so a pixel start of 40 lies inside them. A palette entry takes 4
    // bytes, so cutting at 58 leaves the first of two entries.
    const std::vector<LoadCase> cases{
        {"good file", good, Outcome::Loads},
        {"zero bytes", "", Outcome::Empty},
        {"one byte", "B", Outcome::ReadError},
        {"thirteen bytes", good.substr(0, 13), Outcome::ReadError},
        {"not BM", Modified(good, [](std::string& b) { b[1] = 'A'; }), Outcome::Invalid},
        {"text file", "Questo non e' un'immagine, ma testo qualsiasi.", Outcome::Invalid},
        {"ends inside the header size", good.substr(0, 16), Outcome::ReadError},
        {"ends inside the info header", good.substr(0, 40), Outcome::ReadError},
        {"unknown header size 66", Modified(good, [](std::string& b) { Put32(b, 14, 66); }), Outcome::Invalid},
        {"header size 52", Modified(good, [](std::string& b) { Put32(b, 14, 52); }), Outcome::Invalid},
        {"two planes", Modified(good, [](std::string& b) { Put16(b, 26, 2); }), Outcome::Invalid},
        {"3 bits per pixel", Modified(good, [](std::string& b) { Put16(b, 28, 3); }), Outcome::Invalid},
        {"64 bits per pixel", Modified(good, [](std::string& b) { Put16(b, 28, 64); }), Outcome::Invalid},
        {"JPEG compression", Modified(good, [](std::string& b) { Put32(b, 30, 4); }), Outcome::Invalid},
        {"RLE8 at 24 bits", Modified(good, [](std::string& b) { Put32(b, 30, 1); }), Outcome::Invalid},
        {"negative width", Modified(good, [](std::string& b) { Put32(b, 18, std::uint32_t(-2)); }), Outcome::Invalid},
        {"most negative height", Modified(good, [](std::string& b) { Put32(b, 22, 0x80000000u); }), Outcome::Invalid},
        {"pixels inside the headers", Modified(good, [](std::string& b) { Put32(b, 10, 40); }), Outcome::Invalid},
        {"pixel rows cut short", good.substr(0, good.size() - 1), Outcome::ReadError},
        {"100000 x 100000 in a tiny file",
            Modified(good, [](std::string& b) { Put32(b, 18, 100000); Put32(b, 22, 100000); }), Outcome::Invalid},
        {"side over the bound", Modified(good, [](std::string& b) { Put32(b, 18, MaxBitmapSide + 1); Put32(b, 22, 1); }),
            Outcome::Invalid},
        {"zero width", Modified(good, [](std::string& b) { Put32(b, 18, 0); }), Outcome::Empty},
        {"zero height", Modified(good, [](std::string& b) { Put32(b, 22, 0); }), Outcome::Empty},
        {"file and image sizes that lie", Modified(good, [](std::string& b) { Put32(b, 2, 7); Put32(b, 34, 99999999); }),
            Outcome::Loads},
        {"palette larger than the bits allow", MakeBitmap(1, 1, 1, 0, {0, 1, 2}, std::string(4, '\0')), Outcome::Invalid},
        {"palette cut short", MakeBitmap(1, 1, 8, 0, {0, 1}, "").substr(0, 58), Outcome::ReadError},
        {"run-length file", rle8, Outcome::Loads},
        {"run-length stream without its end", rle8.substr(0, rle8.size() - 2), Outcome::ReadError},
        {"run past the row", Modified(rle8, [](std::string& b) { b[b.size() - 8] = 5; }), Outcome::Invalid},
        {"run-length rows top-down", Modified(rle8, [](std::string& b) { Put32(b, 22, std::uint32_t(-2)); }), Outcome::Invalid},
        {"six bytes of a GIF signature: too short before anything else", "GIF89a", Outcome::ReadError},
        {"1 bit, 32768 x 1: the side's bound is inclusive",
            MakeBitmap(MaxBitmapSide, 1, 1, 0, {0x000000, 0xFFFFFF}, std::string(MaxBitmapSide / 8, '\x55')), Outcome::Loads},
        {"8192 x 8192 in a tiny file", Modified(good, [](std::string& b) { Put32(b, 18, 8192); Put32(b, 22, 8192); }),
            Outcome::Invalid},
        {"top-down, 1000000 rows, in a tiny file",
            Modified(good, [](std::string& b) { Put32(b, 18, 1); Put32(b, 22, std::uint32_t(-1000000)); }), Outcome::Invalid},
        {"a run on the row past the last", MakeBitmap(4, 2, 8, 1, {0xFF0000, 0x00FF00},
            std::string("\x04\x01\x00\x00\x04\x00\x00\x00\x02\x01\x00\x01", 12)), Outcome::Invalid},
    };
    for (const LoadCase& file : cases) {
        SCOPED_TRACE(file.What);
        EXPECT_EQ(LoadOutcome(file.Bytes), file.Expected);
    }
}

TEST(Bitmap, PixelsComeOutRightWayUp)
{
    TBitmap bitmap;
    bitmap.LoadFromBytes(TwoByTwo());
    ASSERT_EQ(bitmap.Width(), 2);
    ASSERT_EQ(bitmap.Height(), 2);
    EXPECT_EQ(bitmap.Image().pixelColor(0, 0), QColor(255, 0, 0));
    EXPECT_EQ(bitmap.Image().pixelColor(1, 0), QColor(255, 255, 255));
    EXPECT_EQ(bitmap.Image().pixelColor(0, 1), QColor(0, 0, 255));
    EXPECT_EQ(bitmap.Image().pixelColor(1, 1), QColor(0, 255, 0));

    TBitmap topDown;
    std::string flipped = TwoByTwo();
    // A negative height says that the rows are stored from the top, so the unchanged pixel bytes
    // now show blue above red where the bottom-up file shows red above blue.
    Put32(flipped, 22, std::uint32_t(-2));
    topDown.LoadFromBytes(flipped);
    EXPECT_EQ(topDown.Image().pixelColor(0, 0), QColor(0, 0, 255));
    EXPECT_EQ(topDown.Image().pixelColor(0, 1), QColor(255, 0, 0));
}

TEST(Bitmap, LoadingFromAFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string missing = folder.filePath("assente.bmp").toStdString();
    TBitmap bitmap;
    try {
        bitmap.LoadFromFile(missing);
        ADD_FAILURE() << "a missing file loaded";
    } catch (const EFOpenError& error) {
        EXPECT_EQ(error.Message(), "Cannot open file " + missing);
    }

    const std::string path = folder.filePath("hint.bmp").toStdString();
    std::ofstream(path, std::ios::binary) << TwoByTwo();
    bitmap.LoadFromFile(path);
    EXPECT_EQ(bitmap.Width(), 2);

    // Opening with trunc leaves a file of 0 bytes. Loading it must empty the bitmap, which still
    // holds the 2 x 2 picture from the load before.
    std::ofstream(path, std::ios::binary | std::ios::trunc).flush();
    bitmap.LoadFromFile(path);
    EXPECT_TRUE(bitmap.Empty());
}

// What the process has read through system calls so far, in bytes, leaving
// out what it wrote itself: a file is read by a reader process of its own,
// whose counts join the process's when it ends, and whose bytes the process
// then reads again from the reader. What was read and not written is what
// came from files.
long long BytesReadSoFar()
{
    std::ifstream io("/proc/self/io");
    std::string field;
    long long value = 0;
    long long read = -1;
    long long written = -1;
    while (io >> field >> value) {
        if (field == "rchar:")
            read = value;
        if (field == "wchar:")
            written = value;
    }
    // For a 70-byte file the reader reads 70 and writes 70, and this process reads those 70: 140
    // read less 70 written is 70.
    return read - written;
}

// Loads a file and tells how many bytes that read, leaving out what asking
// the kernel reads itself (a few digits more or less as the counts grow).
long long BytesReadLoading(const std::string& Path)
{
    const long long first = BytesReadSoFar();
    // What a call reads of the counters shows only in the next call's figures, so two calls in a
    // row measure the cost of one. The last call's figure includes that cost once, for this call,
    // and it is taken off there.
    const long long before = BytesReadSoFar();
    const long long asking = before - first;
    try {
        TBitmap bitmap;
        bitmap.LoadFromFile(Path);
    } catch (const Exception&) {
    }
    return BytesReadSoFar() - before - asking;
}

// Several of these would trap a plain open and read: a fifo waits for a writer, /dev/zero has no
// end, and two links that point at each other lead nowhere. The message is expected to be the same
// as for a missing file.
TEST(Bitmap, AnythingButARegularFileFailsAtOnceAsAFileThatCannotBeOpened)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto at = [&](const char* Name) { return folder.filePath(Name).toStdString(); };
    ASSERT_EQ(mkfifo(at("fifo.bmp").c_str(), 0600), 0);
    ASSERT_TRUE(QDir().mkdir(folder.filePath("folder.bmp")));
    ASSERT_EQ(symlink("loop-b.bmp", at("loop-a.bmp").c_str()), 0);
    ASSERT_EQ(symlink("loop-a.bmp", at("loop-b.bmp").c_str()), 0);
    ASSERT_EQ(symlink("/dev/zero", at("device.bmp").c_str()), 0);
    const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = at("socket.bmp");
    ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    std::ofstream(at("unreadable.bmp"), std::ios::binary) << TwoByTwo();
    ASSERT_EQ(chmod(at("unreadable.bmp").c_str(), 0), 0);

    std::vector<const char*> names{"fifo.bmp", "folder.bmp", "loop-a.bmp", "device.bmp", "socket.bmp", "missing.bmp"};
    // The superuser reads whatever the permissions say.
    if (geteuid() != 0)
        names.push_back("unreadable.bmp");
    for (const char* name : names) {
        SCOPED_TRACE(name);
        TBitmap bitmap;
        try {
            bitmap.LoadFromFile(at(name));
            ADD_FAILURE() << "it loaded";
        } catch (const EFOpenError& error) {
            EXPECT_EQ(error.Message(), "Cannot open file " + at(name));
        }
    }
    close(listening);
}

TEST(Bitmap, AFileIsReadNoFurtherThanItsCheckedHeadersJustify)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string path = folder.filePath("hint.bmp").toStdString();
    const auto write = [&](const std::string& Bytes, long long Size) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << Bytes;
        // Growing the file this way adds a hole that reads as zeros, so ten gibibytes take hardly
        // any room on a file system that supports holes; with Size equal to the bytes written it
        // changes nothing.
        ASSERT_EQ(truncate(path.c_str(), Size), 0);
    };
    const long long huge = 10LL << 30;
    const std::string good = TwoByTwo();

    // Ten gibibytes that are no bitmap: the 14-byte file header is enough.
    write("GIF89a", huge);
    constexpr long long digitsSlack = 4;
    EXPECT_LE(BytesReadLoading(path), 14 + digitsSlack);
    // A good picture with gibibytes after it: its headers and its pixels.
    write(good, huge);
    EXPECT_LE(BytesReadLoading(path), std::ssize(good) + digitsSlack);
    // A run-length stream that never ends, of empty moves that pass no
    // pixel: refused once it is longer than any stream of its picture.
    std::string endless = MakeBitmap(4, 2, 8, 1, {0xFF0000, 0x00FF00}, "");
    // 00 02 is a move, followed by how far right and up; with 0 and 0 the position stays put, so a
    // decoder without a bound on the stream would go on through 4,000,000 bytes.
    for (int code = 0; code < 1000000; ++code)
        endless += std::string("\x00\x02\x00\x00", 4);
    EXPECT_EQ(LoadOutcome(endless), Outcome::Invalid);
    write(endless, std::ssize(endless));
    EXPECT_LT(BytesReadLoading(path), 100 * 1024) << "the stream is read a little ahead, not to its four megabytes";
}

// A run-length file of one palette entry whose stream is the end code
// alone: a picture of any size in 60 bytes.
std::string EndCodeOnly(std::int32_t Width, std::int32_t Height)
{
    // 54 header bytes, 4 for the palette entry and 2 for the end code make 60. The end code may
    // come before any pixel is drawn, so a size can be tested without supplying its pixels.
    return MakeBitmap(Width, Height, 8, 1, {0xFFFFFF}, std::string("\x00\x01", 2));
}

TEST(Bitmap, ThePixelLimitAdmitsExactlyItsCountAndNotOnePixelMore)
{
    // 8283 x 4051 is 33,554,433, one more than 8192 x 4096 = 33,554,432. If the limit changes,
    // this line stops the build, and the cases below need new numbers.
    static_assert(8283LL * 4051 == MaxBitmapPixels + 1);
    const struct {
        std::int32_t Width, Height;
        Outcome Expected;
    } cases[]{
        {8192, 4096, Outcome::Loads},
        {MaxBitmapSide, 1024, Outcome::Loads},
        {8283, 4051, Outcome::Invalid},
    };
    for (const auto& picture : cases) {
        SCOPED_TRACE(std::to_string(picture.Width) + " x " + std::to_string(picture.Height));
        EXPECT_EQ(LoadOutcome(EndCodeOnly(picture.Width, picture.Height)), picture.Expected);
    }
}

// The most memory the process has held resident since the peak was last
// reset, in KiB; resetting brings the peak down to what it holds now.
long long PeakResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string field;
    // Reads word by word: other names, values and units are passed over until "VmHWM:" turns up,
    // whose next word is the figure. -1 stands for no figure found, which the caller rules out
    // before it compares.
    while (status >> field) {
        long long value = 0;
        if (field == "VmHWM:" && status >> value)
            return value;
    }
    return -1;
}

void ResetPeakResident()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

TEST(Bitmap, ATinyFileClaimingTheLargestPictureIsAReadErrorThatSetsAsideNoMoreThanTheFileHolds)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string path = folder.filePath("hint.bmp").toStdString();
    // 8192 x 4096 at 32 bits: 128 MiB of pixels claimed, 16 bytes given.
    const std::string claim = MakeBitmap(8192, 4096, 32, 0, {}, std::string(16, '\x80'));
    ASSERT_EQ(claim.size(), 70u);
    std::ofstream(path, std::ios::binary) << claim;

    // The peak only grows, so without this reset a larger load in an earlier test of the same
    // process could hide what this one takes.
    ResetPeakResident();
    const long long before = PeakResidentKiB();
    ASSERT_GT(before, 0);
    TBitmap bitmap;
    try {
        bitmap.LoadFromFile(path);
        ADD_FAILURE() << "it loaded";
    } catch (const EReadError& error) {
        EXPECT_EQ(error.Message(), "Stream read error");
    }
    EXPECT_LT(PeakResidentKiB() - before, 4 * 1024) << "KiB set aside for the 128 MiB claimed";
}

// Sets a file's modification time, leaving its access time.
void SetModified(const std::string& Path, timespec Modified)
{
    const timespec times[2]{{0, UTIME_OMIT}, Modified};
    ASSERT_EQ(utimensat(AT_FDCWD, Path.c_str(), times, 0), 0);
}

timespec ModifiedOf(const std::string& Path)
{
    struct stat status {};
    EXPECT_EQ(stat(Path.c_str(), &status), 0);
    return status.st_mtim;
}

// Every load reads the file; its picture is decoded again only when the
// bytes differ from those it was last decoded from, whatever its times say:
// a file system that keeps whole seconds leaves a file rewritten within one
// with the times it had.
TEST(BitmapFile, APictureIsDecodedAgainOnlyWhenItsBytesDiffer)
{
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    const std::string folderPath = temporary.path().toStdString() + "/";
    const std::string path = folderPath + "hint.bmp";
    std::ofstream(path, std::ios::binary) << SolidBitmap(8, 8, 255, 0, 0);
    TFolder folder(folderPath);
    TBitmapFile picture("hint.bmp");
    // A picture decoded again is another image, with a key of its own.
    qint64 lastKey = 0;
    // Puts the colour of the top left pixel in Shows and returns whether the image's cache key
    // differs from that of the load before. lastKey starts at 0, so the first load counts as
    // decoded; each call updates it, so a row is compared with the row before.
    const auto loadShows = [&](QColor& Shows) {
        const TBitmapImage& image = picture.Load(folder).Image();
        Shows = image.pixelColor(0, 0);
        const bool decoded = image.cacheKey() != lastKey;
        lastKey = image.cacheKey();
        return decoded;
    };
    QColor shows;
    EXPECT_TRUE(loadShows(shows)) << "the first load decodes the file";
    EXPECT_EQ(shows, QColor(255, 0, 0));

    const timespec written = ModifiedOf(path);
    const auto rewriteInPlace = [&](const std::string& Bytes) {
        // The in flag makes the stream open the existing file without cutting it to zero length,
        // so the same file is overwritten from its start. The new bytes must be as many as the old
        // ones, or a tail of the old file would remain.
        std::ofstream(path, std::ios::binary | std::ios::in) << Bytes;
        SetModified(path, written);
    };
    // The rows build on each other: each finds the file as the row before left it, so they cannot
    // be reordered. The same bytes rewritten are green over green, and the last row shows blue
    // because the rename came before it.
    const struct {
        const char* What;
        std::function<void()> Change;
        bool DecodedAgain;
        QColor Shows;
    } cases[]{
        {"untouched", [] {}, false, QColor(255, 0, 0)},
        {"touched: modified a second later", [&] { SetModified(path, {written.tv_sec + 1, written.tv_nsec}); }, false,
            QColor(255, 0, 0)},
        {"rewritten in place, its modification time put back", [&] { rewriteInPlace(SolidBitmap(8, 8, 0, 255, 0)); },
            true, QColor(0, 255, 0)},
        {"rewritten in place with the same bytes", [&] { rewriteInPlace(SolidBitmap(8, 8, 0, 255, 0)); }, false,
            QColor(0, 255, 0)},
        {"replaced by a file renamed over it, with the same times",
            [&] {
                const std::string other = folderPath + "other.bmp";
                std::ofstream(other, std::ios::binary) << SolidBitmap(8, 8, 0, 0, 255);
                SetModified(other, ModifiedOf(path));
                ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
            },
            true, QColor(0, 0, 255)},
        {"untouched after all that", [] {}, false, QColor(0, 0, 255)},
    };
    for (const auto& change : cases) {
        SCOPED_TRACE(change.What);
        change.Change();
        EXPECT_EQ(loadShows(shows), change.DecodedAgain);
        EXPECT_EQ(shows, change.Shows);
    }

    // As many x's as the picture has bytes, so nothing of the old file is left. The picture
    // decoded before must not stand in for contents that fail.
    rewriteInPlace(std::string(SolidBitmap(8, 8, 0, 0, 255).size(), 'x'));
    EXPECT_THROW(picture.Load(folder), EInvalidGraphic) << "garbage in place of the picture, with its times";
}

// The red picture is in the folder that was opened, the green one in a new folder that later took
// its name. Red must come back, so the folder is followed as opened and not looked up again by
// path.
TEST(BitmapFile, AHeldFolderServesItsOwnFileUnderAnyNameAndMessagesNameTheFileByThePathItWasOpenedBy)
{
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    const std::string base = temporary.path().toStdString();
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(base + "/Tessivo")));
    std::ofstream(base + "/Tessivo/hint.bmp", std::ios::binary) << SolidBitmap(4, 4, 255, 0, 0);
    TFolder folder(base + "/Tessivo/");
    ASSERT_EQ(std::rename((base + "/Tessivo").c_str(), (base + "/Moved").c_str()), 0);
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(base + "/Tessivo")));
    std::ofstream(base + "/Tessivo/hint.bmp", std::ios::binary) << SolidBitmap(4, 4, 0, 255, 0);

    TBitmapFile picture("hint.bmp");
    EXPECT_EQ(picture.Load(folder).Image().pixelColor(0, 0), QColor(255, 0, 0)) << "the held folder's picture";
    // Takes the picture from the folder under its new name. The green file still lies at the path
    // that the message gives, so a lookup by path would have loaded it.
    ASSERT_EQ(std::remove((base + "/Moved/hint.bmp").c_str()), 0);
    try {
        picture.Load(folder);
        ADD_FAILURE() << "the picture is gone from the held folder";
    } catch (const EFOpenError& error) {
        EXPECT_EQ(error.Message(), "Cannot open file " + base + "/Tessivo/hint.bmp");
    }
}

// The processes whose parent is this one.
std::set<int> OwnChildren()
{
    std::set<int> children;
    // Entries that have no stat to read, or that vanish during the walk, give no line and are
    // skipped. A child that has ended but has not been waited for is still listed.
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        // The command name stands in parentheses and may itself hold spaces or parentheses, so the
        // fields are counted from the last one: in "12 (a) b) S 7" what follows is S, the state,
        // and 7, the parent.
        std::istringstream after(line.substr(line.rfind(')') + 1));
        std::string state;
        int parent = 0;
        if (after >> state >> parent && parent == getpid())
            children.insert(std::stoi(entry.path().filename().native()));
    }
    return children;
}

// A folder with a two-by-two picture in it, held open with the reader that
// its first reading started.
class HeldFolder {
public:
    // The members are set up in the order they are declared: the picture is written, then the
    // children are noted, then the folder is opened. Noting them before the first load lets the
    // difference after it single out the reader.
    HeldFolder() : path_(WithPicture(temporary_)), before_(OwnChildren()), folder_(path_)
    {
        TBitmapFile("hint.bmp").Load(folder_);
        std::ranges::set_difference(OwnChildren(), before_, std::back_inserter(readers_));
    }

    TFolder& Folder() { return folder_; }
    const std::string& Path() const { return path_; }
    // The folder's reader, as the system lists this process's children.
    int Reader() const { return readers_.size() == 1 ? readers_.front() : -1; }
    // Kills the reader, as another program may while it waits for a
    // request, and lets the event loop run until the folder has reaped it;
    // false when it is still there after a while.
    bool KillReaderAndLetTheFolderReapIt() const
    {
        // The test for a positive number matters: Reader gives -1 when there is not exactly one
        // new child, and kill with -1 would signal every process this one may signal.
        if (Reader() <= 0 || kill(Reader(), SIGKILL) != 0)
            return false;
        // A killed child stays among the children as a zombie until it is waited for, so its going
        // from the list is the sign that it was reaped. The event loop has to run in the pauses,
        // since that is where the folder learns of the end.
        return WaitUntil(
            std::chrono::seconds(5), [this] { return !OwnChildren().contains(Reader()); },
            [] { QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50); });
    }

private:
    static std::string WithPicture(const QTemporaryDir& Temporary)
    {
        if (!Temporary.isValid())
            throw std::runtime_error("no temporary folder");
        const std::string path = Temporary.path().toStdString() + "/";
        std::ofstream(path + "hint.bmp", std::ios::binary) << TwoByTwo();
        return path;
    }

    // Declared first and so destroyed last: the folder is closed before its directory is removed.
    QTemporaryDir temporary_;
    std::string path_;
    std::set<int> before_;
    TFolder folder_;
    std::vector<int> readers_;
};

// The stopped process still exists, so the load gets neither an answer nor the end of the reader
// to go by. The second load uses the same TFolder, which therefore has to recover from the failure
// by itself.
TEST(Folder, AReaderThatStopsAnsweringIsGivenUpOnAtTheLimitAndTheNextReadingHasANewOne)
{
    HeldFolder held;
    ASSERT_GT(held.Reader(), 0) << "the folder's reader";
    // Stopped, the reader answers nothing, as one held up by a stalled
    // file system.
    ASSERT_EQ(kill(held.Reader(), SIGSTOP), 0);
    TBitmapFile picture("hint.bmp");
    try {
        picture.Load(held.Folder());
        ADD_FAILURE() << "a reader that does not answer gave the picture";
    } catch (const EReadError& error) {
        EXPECT_EQ(error.Message(), "Cannot read file " + held.Path() + "hint.bmp in time");
    }
    EXPECT_EQ(picture.Load(held.Folder()).Width(), 2) << "once the stopped reader is gone, another reads the picture";
}

TEST(Folder, AReaderThatHasEndedIsReplacedAndTheFileStillRead)
{
    HeldFolder held;
    ASSERT_GT(held.Reader(), 0) << "the folder's reader";
    // Killed by another program, and gone before the event loop could tell
    // the folder.
    ASSERT_EQ(kill(held.Reader(), SIGKILL), 0);
    // waitpid takes the dead child away here, so no process or exit status of the reader is left
    // when the folder loads again.
    ASSERT_EQ(waitpid(held.Reader(), nullptr, 0), held.Reader());

    TBitmapFile picture("hint.bmp");
    EXPECT_EQ(picture.Load(held.Folder()).Width(), 2) << "a new reader reads the picture";
}

TEST(Folder, StartsItsReaderAtTheFirstReading)
{
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    const std::string path = temporary.path().toStdString() + "/";
    std::ofstream(path + "hint.bmp", std::ios::binary) << TwoByTwo();
    const std::set<int> before = OwnChildren();
    TFolder folder(path);
    EXPECT_EQ(OwnChildren(), before) << "a folder that reads nothing starts nothing";
    TBitmapFile("hint.bmp").Load(folder);
    EXPECT_EQ(OwnChildren().size(), before.size() + 1) << "the first reading starts the reader";
}

TEST(Folder, AReaderThatEndsIsReapedAsSoonAsItEnds)
{
    HeldFolder held;
    EXPECT_TRUE(held.KillReaderAndLetTheFolderReapIt()) << "no zombie is left until the next reading";
    EXPECT_EQ(TBitmapFile("hint.bmp").Load(held.Folder()).Width(), 2) << "the next reading starts another reader";
}

TEST(Folder, TheReaderIsKeptBetweenReadings)
{
    HeldFolder held;
    ASSERT_GT(held.Reader(), 0) << "the folder's reader";
    // The sets hold process numbers, so a reader that was replaced shows as a difference even
    // though the number of children is the same.
    const std::set<int> before = OwnChildren();
    TBitmapFile picture("hint.bmp");
    for (int reading = 0; reading < 3; ++reading)
        EXPECT_EQ(picture.Load(held.Folder()).Width(), 2);
    EXPECT_EQ(OwnChildren(), before) << "the same reader serves every reading, and no other is started";
}

// The lowest descriptor this process has free: a limit there leaves it
// none to open, whatever it has open above.
rlim_t LowestFreeDescriptor()
{
    // dup returns the lowest free number, and closing it frees it again. RLIMIT_NOFILE bounds the
    // numbers, not the count: with 0 to 8 and 12 open the result is 9, and a limit of 9 stops new
    // descriptors while 12 stays usable.
    const int free = dup(0);
    close(free);
    return rlim_t(free);
}

TEST(Folder, AReaderThatCannotBeStartedIsToldAsSuch)
{
    HeldFolder held;
    ASSERT_TRUE(held.KillReaderAndLetTheFolderReapIt());
    TBitmapFile picture("hint.bmp");
    rlimit limits{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limits), 0);
    // No descriptor to spare for the new reader's channel.
    const rlimit none{LowestFreeDescriptor(), limits.rlim_max};
    // Only the soft limit is lowered; the hard one stays, so the process may raise the soft limit
    // again afterwards.
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
    // The error is looked at once the limit is lifted: the sanitizers'
    // checks of an object's type may need a descriptor of their own.
    std::exception_ptr failure;
    try {
        picture.Load(held.Folder());
    } catch (...) {
        failure = std::current_exception();
    }
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limits), 0);
    // Stays empty when the load succeeded, so the comparison below fails in that case too.
    std::string message;
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const EReadError& error) {
        message = error.Message();
    }
    EXPECT_EQ(message, "Cannot read file " + held.Path() + "hint.bmp: the reader could not be started: Too many open files");
    EXPECT_EQ(picture.Load(held.Folder()).Width(), 2) << "with descriptors again, a reader reads the picture";
}

// What loading the file says in a copy of this process that may map no more
// than 32 MiB beyond what it has mapped already: the error's message, or
// "loaded".
std::string LoadWithLittleAddressSpaceLeft(const std::string& Path)
{
    TestPipe channel;
    // The limit is set in a forked child because a lowered hard limit cannot be raised again
    // without privilege and would bind the tests that follow.
    const pid_t child = fork();
    if (child == 0) {
        std::string said = "loaded";
        long long mappedKiB = 0;
        std::ifstream status("/proc/self/status");
        for (std::string field; status >> field;)
            if (field == "VmSize:" && status >> mappedKiB)
                break;
        // VmSize is in KiB: with 100,000 mapped, (100,000 + 32,768) x 1024 gives a limit of
        // 135,954,432 bytes.
        const rlim_t limit = rlim_t(mappedKiB + 32 * 1024) * 1024;
        const rlimit limits{limit, limit};
        try {
            if (setrlimit(RLIMIT_AS, &limits) != 0)
                said = "no limit";
            else
                TBitmap().LoadFromFile(Path);
        } catch (const Exception& error) {
            said = error.Message();
        } catch (const std::exception& error) {
            said = std::string("escaped: ") + error.what();
        }
        [[maybe_unused]] const ssize_t written = write(channel.WritingEnd(), said.data(), said.size());
        // _exit ends the child without running the exit handlers and static destructors it copied
        // from the test program, and without returning into the tests.
        _exit(0);
    }
    // Drain does not wait, so the child must have ended first. Its short message fits in the pipe,
    // so it can write it without a reader.
    waitpid(child, nullptr, 0);
    return channel.Drain();
}

// A header that claims a 4096 x 8192 picture at 32 bits, 128 MiB of pixels,
// in a file that holds Size bytes.
std::string LargestPictureHeader()
{
    return MakeBitmap(4096, 8192, 32, 0, {}, "");
}

// The two files have the same header and differ in length alone. At 54 bytes the load runs out of
// data before memory matters; at 54 + 134,217,728 bytes the pixels exist, but 128 MiB do not fit
// in the 32 MiB left.
TEST(Bitmap, MemoryIsSetAsideOnlyForWhatTheFileHoldsAndAWantOfItIsOutOfMemory)
{
    if (BuiltWithSanitizers())
        GTEST_SKIP() << "the sanitizers need more address space than the limit";
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    const std::string tiny = temporary.path().toStdString() + "/tiny.bmp";
    std::ofstream(tiny, std::ios::binary) << LargestPictureHeader();
    EXPECT_EQ(LoadWithLittleAddressSpaceLeft(tiny), "Stream read error") << "a tiny file that claims the largest picture";

    // The whole picture, its pixels a hole in the file that reads as zeros.
    const std::string whole = temporary.path().toStdString() + "/whole.bmp";
    const std::string header = LargestPictureHeader();
    std::ofstream(whole, std::ios::binary) << header;
    std::filesystem::resize_file(whole, header.size() + 4096ull * 8192 * 4);
    EXPECT_EQ(LoadWithLittleAddressSpaceLeft(whole), "Out of memory") << "a picture there is no memory to read";
}

// The public bitmap suite, with what each file must do.
struct SuiteFile {
    // The test tells three values of Action apart: reject must fail, decode-or-reject may fail,
    // and decode must load and, unless Notes call the reference stretched, match it. RejectAs
    // narrows a refusal to read or invalid; another value admits both.
    std::string File, Action, RejectAs, Reference, Notes;
    int Width = 0, Height = 0, Bits = 0;
};

std::vector<SuiteFile> ReadSuiteExpectations(const QString& Folder)
{
    std::vector<SuiteFile> files;
    std::ifstream table((Folder + "/EXPECTED.tsv").toStdString());
    std::string line;
    bool header = true;
    while (std::getline(table, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        if (header) {
            header = false;
            continue;
        }
        std::vector<std::string> cells;
        std::stringstream row(line);
        for (std::string cell; std::getline(row, cell, '\t');)
            cells.push_back(cell);
        // A row whose last cell is empty splits into fewer cells, as getline gives none after a
        // final tab; padding to 13 keeps cells[12] in range.
        cells.resize(13);
        SuiteFile file{cells[0], cells[8], cells[9], cells[10], cells[12]};
        file.Width = std::stoi(cells[2]);
        file.Height = std::stoi(cells[3]);
        file.Bits = std::stoi(cells[4]);
        files.push_back(file);
    }
    return files;
}

// The largest difference of any channel between the two pictures, leaving
// out pixels that both show fully transparent.
int LargestDifference(const QImage& Actual, const QImage& Reference)
{
    // Both are brought to one format so that the channels compare like with like. The loops run
    // over Actual's size, so the caller must have checked that the sizes agree.
    const QImage a = Actual.convertToFormat(QImage::Format_ARGB32);
    const QImage b = Reference.convertToFormat(QImage::Format_ARGB32);
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (qAlpha(p) == 0 && qAlpha(q) == 0)
                continue;
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return largest;
}

TEST(Bitmap, PublicSuiteOfGoodQuestionableAndBadFiles)
{
    const QString folder = BMPSUITE_DIR;
    if (!QFile::exists(folder + "/EXPECTED.tsv"))
        GTEST_SKIP() << "the bitmap suite is not at " << folder.toStdString();
    const std::vector<SuiteFile> files = ReadSuiteExpectations(folder);
    // Guards against a table that was read short: with no rows the loop would check nothing and
    // the test would pass.
    ASSERT_GT(files.size(), 80u);
    for (const SuiteFile& file : files) {
        SCOPED_TRACE(file.File);
        const std::string path = (folder + "/" + QString::fromStdString(file.File)).toStdString();
        TBitmap first;
        std::string error;
        bool readError = false;
        try {
            first.LoadFromFile(path);
        } catch (const EReadError& e) {
            error = e.Message();
            readError = true;
        } catch (const EInvalidGraphic& e) {
            error = e.Message();
        }
        if (file.Action == "reject") {
            EXPECT_FALSE(error.empty()) << "must be refused";
            if (file.RejectAs == "read") {
                EXPECT_TRUE(readError) << error;
            } else if (file.RejectAs == "invalid") {
                EXPECT_FALSE(readError) << error;
            }
            continue;
        }
        if (!error.empty()) {
            EXPECT_EQ(file.Action, "decode-or-reject") << "refused with: " << error;
            continue;
        }
        EXPECT_EQ(first.Width(), file.Width);
        EXPECT_EQ(first.Height(), std::abs(file.Height));
        TBitmap second;
        second.LoadFromFile(path);
        EXPECT_TRUE(first.Image() == second.Image()) << "the same file must give the same picture";
        const bool stretchedReference = file.Notes.find("reference PNGs are stretched") != std::string::npos;
        if (file.Action == "decode" && !stretchedReference) {
            const QImage reference(folder + "/" + QString::fromStdString(file.Reference));
            ASSERT_EQ(reference.size(), first.Image().size());
            // Channels of 5 bits can be widened to 8 in more than one way: the highest, 31, is 255
            // when scaled and 248 when shifted, a difference of 7. Pictures of other depths must
            // match exactly.
            EXPECT_LE(LargestDifference(first.Image(), reference), file.Bits == 16 ? 7 : 0);
        }
    }
}

} // namespace
