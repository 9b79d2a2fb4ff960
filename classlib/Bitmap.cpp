#include "classlib/Bitmap.h"

#include "classlib/SysUtils.h"
#include "classlib/private/QtBridge.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

namespace {

constexpr std::size_t FileHeaderSize = 14;
constexpr std::uint32_t CoreHeaderSize = 12;
constexpr std::uint32_t InfoHeaderSize = 40;
constexpr std::uint32_t Os2HeaderSize = 64;
constexpr std::uint32_t V4HeaderSize = 108;
constexpr std::uint32_t V5HeaderSize = 124;

enum Compression : std::uint32_t { BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3 };

// How far ahead of a run-length code the stream is read from a file, so that
// the codes are not read one system call at a time.
constexpr std::size_t RunLengthReadAhead = 64 * 1024;

[[noreturn]] void ThrowReadError()
{
    throw EReadError("Stream read error");
}

[[noreturn]] void ThrowInvalid()
{
    throw EInvalidGraphic("Bitmap image is not valid");
}

[[noreturn]] void ThrowOutOfMemory()
{
    throw EOutOfMemory("Out of memory");
}

// Qt answers a picture it has no memory for with a null image and a
// warning on the console: here that is a failure like any other.
QImage Allocated(QImage Image)
{
    if (Image.isNull())
        ThrowOutOfMemory();
    return Image;
}

// The bytes of a bitmap, either all in memory already or read from a file
// only as far as the checks ask for them: a file is never read beyond what
// its headers, checked first, justify, nor beyond its size.
class ByteReader {
public:
    explicit ByteReader(std::string_view Bytes) : bytes_(Bytes) {}
    explicit ByteReader(TFileReading& Reading) : reading_(&Reading) {}
    ByteReader(const ByteReader&) = delete;
    ByteReader& operator=(const ByteReader&) = delete;

    // Loads the bytes up to End, or as many as there are.
    void Fetch(std::size_t End)
    {
        if (!reading_ || End <= bytes_.size())
            return;
        reading_->ReadUpTo(buffer_, End);
        bytes_ = buffer_;
    }
    // Loads the bytes up to End; a read error when the bytes end before.
    void Require(std::size_t End)
    {
        Fetch(End);
        if (End > bytes_.size())
            ThrowReadError();
    }
    std::uint8_t U8(std::size_t At)
    {
        Require(At + 1);
        return std::uint8_t(bytes_[At]);
    }
    std::uint16_t U16(std::size_t At) { return std::uint16_t(U8(At) | (U8(At + 1) << 8)); }
    std::uint32_t U32(std::size_t At) { return std::uint32_t(U16(At)) | (std::uint32_t(U16(At + 2)) << 16); }
    std::int32_t I32(std::size_t At) { return std::int32_t(U32(At)); }
    std::size_t Loaded() const { return bytes_.size(); }
    std::string_view Bytes() const { return bytes_; }
    // The bytes read from a file, handed over whole.
    std::string TakeFileBytes()
    {
        bytes_ = {};
        return std::move(buffer_);
    }

private:
    TFileReading* reading_ = nullptr;
    std::string buffer_;
    std::string_view bytes_;
};

struct BitmapLayout {
    std::int64_t Width = 0;
    std::int64_t Height = 0; // Negative for rows stored from the top down.
    int BitsPerPixel = 0;
    std::uint32_t Compression = BI_RGB;
    std::size_t PixelOffset = 0;
};

bool IsKnownHeaderSize(std::uint32_t Size)
{
    return Size == CoreHeaderSize || Size == InfoHeaderSize || Size == Os2HeaderSize || Size == V4HeaderSize
        || Size == V5HeaderSize;
}

bool IsSupportedEncoding(int BitsPerPixel, std::uint32_t Compression, std::uint32_t HeaderSize)
{
    switch (Compression) {
    case BI_RGB:
        return BitsPerPixel == 1 || BitsPerPixel == 4 || BitsPerPixel == 8 || BitsPerPixel == 16
            || BitsPerPixel == 24 || BitsPerPixel == 32;
    case BI_RLE8:
        return BitsPerPixel == 8;
    case BI_RLE4:
        return BitsPerPixel == 4;
    case BI_BITFIELDS:
        // The OS/2 header uses the same number for its Huffman coding.
        return HeaderSize != Os2HeaderSize && (BitsPerPixel == 16 || BitsPerPixel == 32);
    default:
        return false;
    }
}

// Reads and checks the headers and the palette, in the order in which a
// reader meets them, so that a truncated file is told from a nonsensical one.
BitmapLayout ReadLayout(ByteReader& Reader)
{
    Reader.Require(FileHeaderSize);
    if (Reader.U8(0) != 'B' || Reader.U8(1) != 'M')
        ThrowInvalid();
    const std::uint32_t pixelOffset = Reader.U32(10);
    const std::uint32_t headerSize = Reader.U32(FileHeaderSize);
    if (!IsKnownHeaderSize(headerSize))
        ThrowInvalid();
    Reader.Require(FileHeaderSize + headerSize);

    BitmapLayout layout;
    int planes = 0;
    std::uint32_t colorsUsed = 0;
    if (headerSize == CoreHeaderSize) {
        layout.Width = Reader.U16(18);
        layout.Height = Reader.U16(20);
        planes = Reader.U16(22);
        layout.BitsPerPixel = Reader.U16(24);
    } else {
        layout.Width = Reader.I32(18);
        layout.Height = Reader.I32(22);
        planes = Reader.U16(26);
        layout.BitsPerPixel = Reader.U16(28);
        layout.Compression = Reader.U32(30);
        colorsUsed = Reader.U32(46);
    }
    if (planes != 1 || !IsSupportedEncoding(layout.BitsPerPixel, layout.Compression, headerSize))
        ThrowInvalid();
    if (layout.Width < 0 || layout.Height == std::numeric_limits<std::int32_t>::min())
        ThrowInvalid();
    const bool compressed = layout.Compression == BI_RLE8 || layout.Compression == BI_RLE4;
    if (compressed && layout.Height < 0)
        ThrowInvalid();
    const std::int64_t rows = layout.Height < 0 ? -layout.Height : layout.Height;
    if (layout.Width > MaxBitmapSide || rows > MaxBitmapSide || layout.Width * rows > MaxBitmapPixels)
        ThrowInvalid();

    std::size_t headersEnd = FileHeaderSize + headerSize;
    if (headerSize == InfoHeaderSize && layout.Compression == BI_BITFIELDS)
        headersEnd += 12;
    if (layout.BitsPerPixel <= 8) {
        const std::uint32_t paletteCapacity = 1u << layout.BitsPerPixel;
        if (colorsUsed > paletteCapacity)
            ThrowInvalid();
        const std::uint32_t entries = colorsUsed == 0 ? paletteCapacity : colorsUsed;
        headersEnd += entries * (headerSize == CoreHeaderSize ? 3 : 4);
    }
    Reader.Require(headersEnd);
    if (pixelOffset < headersEnd)
        ThrowInvalid();
    layout.PixelOffset = pixelOffset;
    return layout;
}

void RequireUncompressedRows(ByteReader& Reader, const BitmapLayout& Layout)
{
    const std::int64_t rowBytes = (Layout.Width * Layout.BitsPerPixel + 31) / 32 * 4;
    const std::int64_t rows = Layout.Height < 0 ? -Layout.Height : Layout.Height;
    Reader.Require(Layout.PixelOffset + std::size_t(rowBytes * rows));
}

// No code of a run-length stream but an empty move takes more than four
// bytes for each pixel or row it passes: a stream longer than that for its
// picture is no bitmap, however much of the file is left.
std::size_t LongestRunLengthStream(const BitmapLayout& Layout)
{
    return std::size_t(4 * (Layout.Width * Layout.Height + Layout.Height) + 2);
}

// Walks the run-length codes: the stream must reach its end-of-bitmap code
// within the file, and no run may leave the picture.
void CheckRunLengthStream(ByteReader& Reader, const BitmapLayout& Layout)
{
    const bool fourBit = Layout.Compression == BI_RLE4;
    const std::size_t longestStream = LongestRunLengthStream(Layout);
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::size_t at = Layout.PixelOffset;
    for (;;) {
        if (at - Layout.PixelOffset > longestStream)
            ThrowInvalid();
        if (at + 4 > Reader.Loaded())
            Reader.Fetch(at + RunLengthReadAhead);
        const std::uint8_t count = Reader.U8(at);
        const std::uint8_t code = Reader.U8(at + 1);
        at += 2;
        if (count > 0 || code > 2) {
            const std::size_t pixels = count > 0 ? count : code;
            if (count == 0) {
                const std::size_t bytes = fourBit ? (pixels + 1) / 2 : pixels;
                at += bytes + bytes % 2;
                Reader.Require(at);
            }
            x += std::int64_t(pixels);
            if (x > Layout.Width || y >= Layout.Height)
                ThrowInvalid();
        } else if (code == 0) {
            x = 0;
            ++y;
        } else if (code == 1) {
            return;
        } else {
            x += Reader.U8(at);
            y += Reader.U8(at + 1);
            at += 2;
            if (x > Layout.Width || y > Layout.Height)
                ThrowInvalid();
        }
    }
}

// Whether the memory for the decoded picture can be had at all, asked when
// Qt refuses to decode a file whose headers were found sound: Qt says no
// more than that it failed.
bool RoomFor(const BitmapLayout& Layout)
{
    return !QImage(int(Layout.Width), int(std::abs(Layout.Height)), QImage::Format_ARGB32).isNull();
}

QImage DecodeWithQt(std::string_view Bytes, const BitmapLayout& Layout)
{
    QByteArray data = QByteArray::fromRawData(Bytes.data(), qsizetype(Bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    // Qt's own bitmap decoder, which the checks above were made for, and no
    // image-format plugin loaded to be asked whether the bytes are theirs.
    reader.setAutoDetectImageFormat(false);
    QImage image;
    if (Layout.Compression == BI_RLE8 || Layout.Compression == BI_RLE4) {
        // Qt leaves the pixels that run-length codes skip as it finds them in
        // the image it decodes into; handing it one filled with palette entry
        // 0 gives the same file the same picture every time.
        image = Allocated(QImage(int(Layout.Width), int(Layout.Height), QImage::Format_Indexed8));
        image.fill(0);
    }
    if (!reader.read(&image)) {
        if (!RoomFor(Layout))
            ThrowOutOfMemory();
        ThrowInvalid();
    }
    // A palette picture becomes true colour once, here: indices past the end
    // of its palette then show one fixed colour wherever it is drawn.
    if (image.colorCount() > 0)
        return Allocated(image.convertToFormat(QImage::Format_ARGB32));
    return image;
}

// Checks each header before reading on, then the pixels: every byte the
// decoder will be handed is read and checked. Nothing for an empty picture.
std::optional<BitmapLayout> CheckedLayout(ByteReader& Reader)
{
    Reader.Fetch(1);
    if (Reader.Loaded() == 0)
        return std::nullopt;
    const BitmapLayout layout = ReadLayout(Reader);
    if (layout.Width == 0 || layout.Height == 0)
        return std::nullopt;
    if (layout.Compression == BI_RLE8 || layout.Compression == BI_RLE4)
        CheckRunLengthStream(Reader, layout);
    else
        RequireUncompressedRows(Reader, layout);
    return layout;
}

QImage Decoded(const ByteReader& Reader, const std::optional<BitmapLayout>& Layout)
{
    return Layout ? DecodeWithQt(Reader.Bytes(), *Layout) : QImage();
}

QImage LoadImage(ByteReader& Reader)
{
    const std::optional<BitmapLayout> layout = CheckedLayout(Reader);
    return Decoded(Reader, layout);
}

} // namespace

TBitmap::TBitmap() : image_(std::make_unique<TBitmapImage>()) {}

TBitmap::~TBitmap() = default;

void TBitmap::LoadFromFile(const std::string& FileName)
{
    TFolder folder(ExtractFilePath(FileName));
    TFileReading reading(folder, FileName.substr(folder.Path().size()));
    LoadFrom(reading);
}

void TBitmap::LoadFrom(TFileReading& Reading)
{
    ByteReader reader(Reading);
    *image_ = TBitmapImage(LoadImage(reader));
}

void TBitmap::LoadFromBytes(std::string_view Bytes)
{
    ByteReader reader(Bytes);
    *image_ = TBitmapImage(LoadImage(reader));
}

int TBitmap::Width() const
{
    return image_->width();
}

int TBitmap::Height() const
{
    return image_->height();
}

bool TBitmap::Empty() const
{
    return image_->isNull();
}

const TBitmapImage& TBitmap::Image() const
{
    return *image_;
}

TBitmapFile::TBitmapFile(std::string Name) : name_(std::move(Name)) {}

const TBitmap& TBitmapFile::Load(TFolder& Folder)
{
    TFileReading reading(Folder, name_);
    ByteReader reader(reading);
    const std::optional<BitmapLayout> layout = CheckedLayout(reader);
    // The picture is made from the bytes handed to the decoder and nothing
    // else: the same bytes give the same picture, whatever the file's times.
    if (!decodedFrom_ || reader.Bytes() != *decodedFrom_) {
        decodedFrom_.reset();
        *bitmap_.image_ = TBitmapImage(Decoded(reader, layout));
        decodedFrom_ = reader.TakeFileBytes();
    }
    return bitmap_;
}
