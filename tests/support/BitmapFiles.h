// Windows bitmap files made in memory, for tests and benchmarks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

void Put16(std::string& Bytes, std::size_t At, std::uint16_t Value);
void Put32(std::string& Bytes, std::size_t At, std::uint32_t Value);

// A bitmap file with a 40-byte header; the pixel bytes are given row by row
// as stored, padding included.
std::string MakeBitmap(std::int32_t Width, std::int32_t Height, std::uint16_t Bits, std::uint32_t Compression,
    const std::vector<std::uint32_t>& Palette, const std::string& Pixels);

// A 24-bit bitmap file of one colour.
std::string SolidBitmap(int Width, int Height, std::uint8_t Red, std::uint8_t Green, std::uint8_t Blue);
