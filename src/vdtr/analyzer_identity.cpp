/*
 * Parses the analyzer's information frame into fixed arrays and builds the window title from it.
 * ParseAnalyzerInfo reads a two-byte version code to choose a 100- or 300-byte block, and rejects
 * any frame whose length does not match that choice. AnalyzerNameOf and RemoteTitle then read only
 * the parsed record.
 */
#include "vdtr/analyzer_identity.h"

#include "vdtr/messages.h"

#include <algorithm>

namespace {

constexpr std::size_t kVersionCodeAt = 9;
constexpr std::size_t kBlockAt = 11;
constexpr std::size_t kShortBlock = 100;
constexpr std::size_t kLongBlock = 300;
constexpr std::size_t kNameChars = 15;

} // namespace

std::optional<RemoteAnalyzerInfo> ParseAnalyzerInfo(std::span<const std::uint8_t> frame)
{
    if (frame.size() < kShortInfoFrame)
        return std::nullopt;
    // The code is read low byte first, from bytes 9 and 10.
    const auto code = std::uint16_t(frame[kVersionCodeAt] | frame[kVersionCodeAt + 1] << 8);
    const bool shortBlock = code == kShortInfoCode;
    // Any code other than the short one expects the long frame size, so an unknown code is treated
    // as a long frame.
    if (frame.size() != (shortBlock ? kShortInfoFrame : kLongInfoFrame))
        return std::nullopt;
    RemoteAnalyzerInfo result;
    result.blockSize = shortBlock ? kShortBlock : kLongBlock;
    // With a 100-byte block, the last 200 bytes of info keep the zeros they were initialised with.
    const auto block = frame.subspan(kBlockAt, result.blockSize);
    std::copy(block.begin(), block.end(), result.info.begin());
    const auto version = frame.subspan(kBlockAt + result.blockSize, result.versionText.size());
    std::copy(version.begin(), version.end(), result.versionText.begin());
    const auto extra = frame.subspan(kBlockAt + result.blockSize + result.versionText.size(), result.extra.size());
    std::copy(extra.begin(), extra.end(), result.extra.begin());
    return result;
}

std::string AnalyzerNameOf(const RemoteAnalyzerInfo &info)
{
    // The name ends at the first zero byte, or at the array's end when there is none. Only its
    // first 15 characters are returned.
    const auto end = std::find(info.info.begin(), info.info.end(), 0);
    std::string name(info.info.begin(), end);
    if (name.empty())
        return msg::kUnknownAnalyzer;
    return name.substr(0, kNameChars);
}

std::string RemoteTitle(const RemoteAnalyzerInfo *info, std::string_view portName)
{
    std::string title = std::string(msg::kProgramName) + " " + msg::kVersionText;
    if (!info)
        return title;
    std::string port(portName);
    // Colons are removed only from names that do not start with '/': "COM1:" becomes "COM1", while
    // a path such as "/dev/x:y" keeps its text.
    if (port.empty() || port.front() != '/')
        std::erase(port, ':');
    return title + " - " + AnalyzerNameOf(*info) + " , " + port;
}
