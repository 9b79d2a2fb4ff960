/*
 * Splits paths, finds the program's own executable and makes text fit to show. Only the search for
 * the executable touches the file system: the kernel's link is read first, and the name the
 * program was started by is resolved only when that read fails. A path that cannot be resolved
 * comes back as an empty string, so callers test for empty.
 */
#include "classlib/SysUtils.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

std::string ExtractFilePath(const std::string& FileName)
{
    const auto separator = FileName.find_last_of('/');
    return separator == std::string::npos ? std::string() : FileName.substr(0, separator + 1);
}

std::string ExtractFileName(const std::string& FileName)
{
    // The directory part keeps its separator, so its length is the index where the name starts:
    // "/a/b.txt" gives 3 and "b.txt", "/a/" gives an empty name.
    return FileName.substr(ExtractFilePath(FileName).size());
}

std::string ExtractFileNameWithoutExtension(const std::string& FileName)
{
    const std::string name = ExtractFileName(FileName);
    const auto dot = name.find_last_of('.');
    // A dot in front marks a hidden file, not an extension: ".profile" stays whole, while
    // "a.tar.gz" loses only ".gz".
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

namespace {

// The absolute path, with no link left in it, of a file that exists.
std::string RealPath(const std::string& Path)
{
    std::error_code error;
    const std::filesystem::path real = std::filesystem::canonical(Path, error);
    return error ? std::string() : real.native();
}

// Where a program started by a bare name was found: the first folder of
// PATH that holds an executable of that name, as the shell looked.
std::string FoundOnPath(const std::string& Name)
{
    const char* path = std::getenv("PATH");
    std::string_view folders = path ? path : "";
    while (!folders.empty()) {
        // Without a further colon, find returns npos; the minimum turns that into the rest of the
        // list, the last folder.
        const std::size_t colon = std::min(folders.find(':'), folders.size());
        const std::string folder(folders.substr(0, colon));
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + Name;
        if (access(candidate.c_str(), X_OK) == 0)
            return RealPath(candidate);
        folders.remove_prefix(std::min(colon + 1, folders.size()));
    }
    return {};
}

} // namespace

std::string RunningExecutable(const char* Started)
{
    std::error_code error;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error)
        return path.native();
    return ExecutableStartedAs(Started ? Started : "");
}

std::string ExecutableStartedAs(const std::string& Started)
{
    if (Started.empty())
        return {};
    return Started.find('/') == std::string::npos ? FoundOnPath(Started) : RealPath(Started);
}

std::string MessageWithFullStop(const std::string& Message)
{
    if (!Message.empty() && Message.back() == '.')
        return Message;
    return Message + '.';
}

namespace {

// The length of the UTF-8 sequence that starts Text, or 0 when Text does not
// start with a valid one (a stray continuation byte, an overlong form, a
// surrogate, a code point past U+10FFFF, a sequence cut short).
std::size_t Utf8SequenceLength(std::string_view Text)
{
    const auto byte = [&](std::size_t Index) { return (unsigned char)Text[Index]; };
    // Text must hold at least one byte, which the loop in EscapeControlCharacters ensures.
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    // Bounds of the second byte only, which some leads narrow: E0 80 80 is overlong and falls
    // below A0, ED A0 80 would be the surrogate U+D800 and lies above 9F. Later bytes take the
    // full range 80 to BF.
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else
        return 0;
    // The size is tested first, so that byte(1) and the loop below never read past the end of
    // Text.
    if (Text.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t index = 2; index < length; ++index)
        if (byte(index) < 0x80 || byte(index) > 0xBF)
            return 0;
    return length;
}

bool IsControl(std::string_view Sequence)
{
    const auto lead = (unsigned char)Sequence[0];
    // C1 controls, U+0080 to U+009F, are encoded as C2 80 to C2 9F. The second byte is there to
    // read because the caller passes only sequences already found valid.
    return lead < 0x20 || lead == 0x7F || (lead == 0xC2 && (unsigned char)Sequence[1] < 0xA0);
}

void AppendEscaped(std::string& Out, unsigned char Byte)
{
    constexpr char Digits[] = "0123456789abcdef";
    switch (Byte) {
    case '\n':
        Out += "\\n";
        return;
    case '\r':
        Out += "\\r";
        return;
    case '\t':
        Out += "\\t";
        return;
    default:
        Out += "\\x";
        Out += Digits[Byte >> 4];
        Out += Digits[Byte & 0xF];
    }
}

} // namespace

std::string EscapeControlCharacters(std::string_view Text)
{
    std::string escaped;
    escaped.reserve(Text.size());
    while (!Text.empty()) {
        const std::size_t length = Utf8SequenceLength(Text);
        // An invalid start is taken as one byte, so the loop always moves on and tries again at
        // the next: E2 82 41 becomes "\xe2\x82A".
        const std::string_view sequence = Text.substr(0, std::max<std::size_t>(length, 1));
        if (length == 0 || IsControl(sequence))
            for (const char byte : sequence)
                AppendEscaped(escaped, (unsigned char)byte);
        else
            escaped += sequence;
        Text.remove_prefix(sequence.size());
    }
    return escaped;
}
