// The graphic hint's picture beside the test executable, changed for one
// test and put back as it was when the test ends.
#pragma once

#include <string>

class HintPicture {
public:
    HintPicture();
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
