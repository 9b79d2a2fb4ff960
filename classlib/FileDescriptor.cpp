#include "classlib/FileDescriptor.h"

#include <unistd.h>

void TFileDescriptor::Reset(int Descriptor) noexcept
{
    // Whatever close answers, the number is no longer the owner's: Linux
    // frees it even when close fails, and closing it again could close a
    // descriptor another thread has opened meanwhile.
    if (descriptor_ >= 0)
        close(descriptor_);
    descriptor_ = Descriptor < 0 ? -1 : Descriptor;
}
