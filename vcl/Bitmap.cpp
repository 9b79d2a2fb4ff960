#include "vcl/Bitmap.h"

#include "vcl/SysUtils.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <cstdint>
#include <limits>

namespace {

constexpr std::size_t FileHeaderSize = 14;
constexpr std::uint32_t CoreHeaderSize = 12;
constexpr std::uint32_t InfoHeaderSize = 40;
constexpr std::uint32_t Os2HeaderSize = 64;
constexpr std::uint32_t V4HeaderSize = 108;
constexpr std::uint32_t V5HeaderSize = 124;

enum Compression : std::uint32_t { BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3 };

// A file never needs more bytes than its largest acceptable picture plus its
// headers; whatever follows is never read.
constexpr qint64 MaxBitmapFileBytes = MaxBitmapPixels * 4 + 4096;

[[noreturn]] void ThrowReadError()
{
    throw EReadError("Stream read error");
}

[[noreturn]] void ThrowInvalid()
{
    throw EInvalidGraphic("Bitmap image is not valid");
}

// Little-endian reads that fail with a read error past the end of the bytes.
class ByteReader {
public:
    explicit ByteReader(std::string_view Bytes) : bytes_(Bytes) {}

    void Require(std::size_t End) const
    {
        if (End > bytes_.size())
            ThrowReadError();
    }
    std::uint8_t U8(std::size_t At) const
    {
        Require(At + 1);
        return std::uint8_t(bytes_[At]);
    }
    std::uint16_t U16(std::size_t At) const { return std::uint16_t(U8(At) | (U8(At + 1) << 8)); }
    std::uint32_t U32(std::size_t At) const { return std::uint32_t(U16(At)) | (std::uint32_t(U16(At + 2)) << 16); }
    std::int32_t I32(std::size_t At) const { return std::int32_t(U32(At)); }
    std::size_t Size() const { return bytes_.size(); }

private:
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
BitmapLayout ReadLayout(const ByteReader& Reader)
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

void RequireUncompressedRows(const ByteReader& Reader, const BitmapLayout& Layout)
{
    const std::int64_t rowBytes = (Layout.Width * Layout.BitsPerPixel + 31) / 32 * 4;
    const std::int64_t rows = Layout.Height < 0 ? -Layout.Height : Layout.Height;
    Reader.Require(Layout.PixelOffset + std::size_t(rowBytes * rows));
}

// Walks the run-length codes: the stream must reach its end-of-bitmap code
// within the file, and no run may leave the picture.
void CheckRunLengthStream(const ByteReader& Reader, const BitmapLayout& Layout)
{
    const bool fourBit = Layout.Compression == BI_RLE4;
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::size_t at = Layout.PixelOffset;
    for (;;) {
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

QImage DecodeWithQt(std::string_view Bytes, const BitmapLayout& Layout)
{
    QByteArray data = QByteArray::fromRawData(Bytes.data(), qsizetype(Bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    QImage image;
    if (Layout.Compression == BI_RLE8 || Layout.Compression == BI_RLE4) {
        // Qt leaves the pixels that run-length codes skip as it finds them in
        // the image it decodes into; handing it one filled with palette entry
        // 0 gives the same file the same picture every time.
        image = QImage(int(Layout.Width), int(Layout.Height), QImage::Format_Indexed8);
        image.fill(0);
    }
    if (!reader.read(&image))
        ThrowInvalid();
    // A palette picture becomes true colour once, here: indices past the end
    // of its palette then show one fixed colour wherever it is drawn.
    if (image.colorCount() > 0)
        return image.convertToFormat(QImage::Format_ARGB32);
    return image;
}

} // namespace

TBitmap::TBitmap() : image_(std::make_unique<QImage>()) {}

TBitmap::~TBitmap() = default;

void TBitmap::LoadFromFile(const std::string& FileName)
{
    QFile file(QString::fromStdString(FileName));
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError("Cannot open file " + FileName);
    const QByteArray bytes = file.read(std::min(file.size(), MaxBitmapFileBytes));
    LoadFromBytes(std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

void TBitmap::LoadFromBytes(std::string_view Bytes)
{
    if (Bytes.empty()) {
        *image_ = QImage();
        return;
    }
    const ByteReader reader(Bytes);
    const BitmapLayout layout = ReadLayout(reader);
    if (layout.Width == 0 || layout.Height == 0) {
        *image_ = QImage();
        return;
    }
    if (layout.Compression == BI_RLE8 || layout.Compression == BI_RLE4)
        CheckRunLengthStream(reader, layout);
    else
        RequireUncompressedRows(reader, layout);
    *image_ = DecodeWithQt(Bytes, layout);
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
