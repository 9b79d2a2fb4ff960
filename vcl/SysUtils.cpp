/*
 * Cuts paths and punctuates messages by text alone.
 */
#include "vcl/SysUtils.h"

std::string ExtractFilePath(const std::string& FileName)
{
    const auto separator = FileName.find_last_of('/');
    // Keeps the slash: "a/b" gives "a/".
    return separator == std::string::npos ? std::string() : FileName.substr(0, separator + 1);
}

std::string MessageWithFullStop(const std::string& Message)
{
    // Calling back() on an empty string is undefined.
    if (!Message.empty() && Message.back() == '.')
        return Message;
    return Message + '.';
}
