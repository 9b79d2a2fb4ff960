// Bitmaps loaded from Windows bitmap files.
#pragma once

#include <memory>
#include <string>
#include <string_view>

// The decoded picture (classlib/QtBridge.h).
class TBitmapImage;

// The largest picture a bitmap accepts: a header that claims more is refused
// before anything is allocated for it.
inline constexpr int MaxBitmapSide = 1 << 15;
inline constexpr long long MaxBitmapPixels = 1LL << 25;

class TBitmap {
public:
    TBitmap();
    ~TBitmap();
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    // Loads a Windows bitmap file. Raises EFOpenError when the file cannot be
    // opened, EReadError when it ends before what its headers declare, and
    // EInvalidGraphic when it is not a bitmap this class can show. A file of
    // zero bytes loads as an empty picture.
    void LoadFromFile(const std::string& FileName);
    // The same rules for the bytes of a file already in memory.
    void LoadFromBytes(std::string_view Bytes);

    int Width() const;
    int Height() const;
    bool Empty() const;

    const TBitmapImage& Image() const;

private:
    std::unique_ptr<TBitmapImage> image_;
};
