/*
 * Builds Windows bitmap files byte by byte in a string. SolidBitmap lays out padded pixel rows and
 * hands them to MakeBitmap, which writes header and palette through the little-endian Put helpers
 * and appends the pixels. The helpers overwrite bytes that must already exist, so the buffer gets
 * its full header and palette size before the first call.
 */
#include "support/BitmapFiles.h"

void Put16(std::string& Bytes, std::size_t At, std::uint16_t Value)
{
    Bytes[At] = char(Value & 0xFF);
    Bytes[At + 1] = char(Value >> 8);
}

void Put32(std::string& Bytes, std::size_t At, std::uint32_t Value)
{
    for (int shift = 0; shift < 32; shift += 8)
        Bytes[At + std::size_t(shift / 8)] = char((Value >> shift) & 0xFF);
}

std::string MakeBitmap(std::int32_t Width, std::int32_t Height, std::uint16_t Bits, std::uint32_t Compression,
    const std::vector<std::uint32_t>& Palette, const std::string& Pixels)
{
    std::string bytes(54 + Palette.size() * 4, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    // The pixels start right after the palette: with two entries, at 54 + 8 = 62.
    Put32(bytes, 10, std::uint32_t(bytes.size()));
    Put32(bytes, 14, 40);
    Put32(bytes, 18, std::uint32_t(Width));
    Put32(bytes, 22, std::uint32_t(Height));
    Put16(bytes, 26, 1);
    Put16(bytes, 28, Bits);
    Put32(bytes, 30, Compression);
    Put32(bytes, 46, std::uint32_t(Palette.size()));
    for (std::size_t index = 0; index < Palette.size(); ++index)
        Put32(bytes, 54 + index * 4, Palette[index]);
    Put32(bytes, 2, std::uint32_t(bytes.size() + Pixels.size()));
    return bytes + Pixels;
}

std::string SolidBitmap(int Width, int Height, std::uint8_t Red, std::uint8_t Green, std::uint8_t Blue)
{
    // Rows are padded to a multiple of four bytes: a width of 3 gives (9 + 3) / 4 * 4 = 12.
    const std::size_t rowBytes = std::size_t(Width * 3 + 3) / 4 * 4;
    std::string row;
    for (int x = 0; x < Width; ++x)
        row += {char(Blue), char(Green), char(Red)};
    row.resize(rowBytes, '\0');
    std::string pixels;
    pixels.reserve(rowBytes * std::size_t(Height));
    for (int y = 0; y < Height; ++y)
        pixels += row;
    return MakeBitmap(Width, Height, 24, 0, {}, pixels);
}
