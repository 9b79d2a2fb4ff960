// Bitmaps loaded from Windows bitmap files.
#pragma once

#include "classlib/Folder.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The decoded picture (classlib/private/QtBridge.h).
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

    // Loads a Windows bitmap file, read within FileReadTimeLimit. Raises
    // EFOpenError when the file cannot be opened, EReadError when reading
    // it fails, takes too long or ends before what its headers declare,
    // EInvalidGraphic when it is not a bitmap this class can show, and
    // EOutOfMemory when there is no memory to decode it. A file of zero
    // bytes loads as an empty picture.
    void LoadFromFile(const std::string& FileName);
    // The same rules for the bytes of a file already in memory.
    void LoadFromBytes(std::string_view Bytes);

    int Width() const;
    int Height() const;
    bool Empty() const;

    const TBitmapImage& Image() const;

private:
    friend class TBitmapFile;
    void LoadFrom(TFileReading& Reading);

    std::unique_ptr<TBitmapImage> image_;
};

// A bitmap file of a folder, read whole at every load, whose decoded picture
// is kept for the bytes it was decoded from: it is decoded again only when
// the bytes differ, however the file's times and size look.
class TBitmapFile {
public:
    explicit TBitmapFile(std::string Name);

    // The picture the file in Folder holds now; raises as LoadFromFile.
    const TBitmap& Load(TFolder& Folder);

private:
    std::string name_;
    TBitmap bitmap_;
    std::optional<std::string> decodedFrom_;
};
