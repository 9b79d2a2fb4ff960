// A file descriptor with one owner, who closes it once: when the owner
// goes, when it is given another, or when it is handed on and the owner
// left empty.
#pragma once

class TFileDescriptor {
public:
    TFileDescriptor() = default;
    // Takes Descriptor over; a negative one, as a failed call returns it,
    // leaves the owner empty.
    explicit TFileDescriptor(int Descriptor) noexcept : descriptor_(Descriptor < 0 ? -1 : Descriptor) {}
    ~TFileDescriptor() { Reset(); }
    TFileDescriptor(TFileDescriptor&& Other) noexcept : descriptor_(Other.Release()) {}
    TFileDescriptor& operator=(TFileDescriptor&& Other) noexcept
    {
        // Moved into itself, it releases its descriptor and takes it back.
        Reset(Other.Release());
        return *this;
    }
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;

    // The descriptor, still owned; -1 when there is none.
    int Get() const { return descriptor_; }
    bool Valid() const { return descriptor_ >= 0; }
    // Hands the descriptor over unclosed, and leaves the owner empty.
    int Release() noexcept
    {
        const int descriptor = descriptor_;
        descriptor_ = -1;
        return descriptor;
    }
    // Closes the descriptor owned, if any, and takes Descriptor over.
    void Reset(int Descriptor = -1) noexcept;

private:
    int descriptor_ = -1;
};
