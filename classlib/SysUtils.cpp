#include "classlib/SysUtils.h"

std::string ExtractFilePath(const std::string& FileName)
{
    const auto separator = FileName.find_last_of('/');
    return separator == std::string::npos ? std::string() : FileName.substr(0, separator + 1);
}

std::string ExtractFileName(const std::string& FileName)
{
    return FileName.substr(ExtractFilePath(FileName).size());
}

std::string ExtractFileNameWithoutExtension(const std::string& FileName)
{
    const std::string name = ExtractFileName(FileName);
    const auto dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string MessageWithFullStop(const std::string& Message)
{
    if (!Message.empty() && Message.back() == '.')
        return Message;
    return Message + '.';
}
