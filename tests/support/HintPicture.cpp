/*
 * Holds the picture file's bytes in memory from construction to destruction, so that a test may
 * overwrite or remove the file in between and the destructor writes the old content back.
 */
#include "support/HintPicture.h"

#include "classlib/Application.h"
#include "classlib/SysUtils.h"

#include <cstdio>
#include <fstream>
#include <iterator>

HintPicture::HintPicture() : path_(ExtractFilePath(Application->ExeName()) + "hint.bmp")
{
    std::ifstream original(path_, std::ios::binary);
    original_.assign(std::istreambuf_iterator<char>(original), {});
}

// Delegating first saves the old content before Bytes replaces it.
HintPicture::HintPicture(const std::string& Bytes) : HintPicture()
{
    Write(Bytes);
}

HintPicture::~HintPicture()
{
    Write(original_);
}

void HintPicture::Write(const std::string& Bytes) const
{
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << Bytes;
}

void HintPicture::Remove() const
{
    std::remove(path_.c_str());
}
