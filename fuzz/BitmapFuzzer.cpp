// Feeds arbitrary bytes to the bitmap loader: it must refuse them with one
// of its errors or load a picture, and never crash, hang or allocate more
// than its bound.
#include "classlib/Bitmap.h"
#include "classlib/SysUtils.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    TBitmap bitmap;
    try {
        bitmap.LoadFromBytes(std::string_view(reinterpret_cast<const char*>(Data), Size));
    } catch (const Exception&) {
    }
    return 0;
}
