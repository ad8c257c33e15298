/*
 * Builds names for companion files by asking pathconf for the folder's name limit and shortening
 * only the user's part of the name, keeping prefix, mark and extension whole.
 */
#include "common/marked_name.h"

#include <climits>
#include <unistd.h>

namespace {

// The text cut to at most `bytes` bytes, never inside a UTF-8 character.
std::string cutToBytes(const std::string &text, std::size_t bytes)
{
    if (text.size() <= bytes)
        return text;
    std::size_t end = bytes;
    // Steps back over UTF-8 continuation bytes (10xxxxxx) so the cut lands on the first byte of a
    // character, which is then left out.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

} // namespace

std::size_t longestNameIn(const std::filesystem::path &folder)
{
    const long longest = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    return longest > 0 ? static_cast<std::size_t>(longest) : NAME_MAX;
}

std::filesystem::path nameThatFits(const std::filesystem::path &folder, const std::string &prefix,
                                   const std::string &name, const std::string &suffix)
{
    const std::size_t longest = longestNameIn(folder);
    const std::size_t fixed = prefix.size() + suffix.size();
    // When prefix and suffix alone reach the limit, the name is cut to nothing; with a limit of
    // 255 and 10 fixed bytes, the name keeps at most 245 bytes.
    return folder / (prefix + cutToBytes(name, fixed < longest ? longest - fixed : 0) + suffix);
}

std::filesystem::path markedName(const std::filesystem::path &folder, const std::filesystem::path &file,
                                 const std::string &word, int n)
{
    const std::string mark = n == 1 ? " (" + word + ")" : " (" + word + " " + std::to_string(n) + ")";
    const std::string extension = file.extension().string();
    if (mark.size() + extension.size() < longestNameIn(folder))
        return nameThatFits(folder, "", file.stem().string(), mark + extension);
    return nameThatFits(folder, "", file.filename().string(), mark);
}
