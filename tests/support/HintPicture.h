// The graphic hint's picture beside the application's executable, changed
// for one test or benchmark and put back as it was when that ends.
#pragma once

#include <string>

class HintPicture {
public:
    HintPicture();
    // Replaces the picture with Bytes at once.
    explicit HintPicture(const std::string& Bytes);
    ~HintPicture();
    HintPicture(const HintPicture&) = delete;
    HintPicture& operator=(const HintPicture&) = delete;

    const std::string& Path() const { return path_; }
    void Write(const std::string& Bytes) const;
    void Remove() const;

private:
    std::string path_;
    std::string original_;
};
