#pragma once
// The analyzer's information frame (R_ANALYZER_INFO) as the remote control keeps it for a
// download, and the title that names the analyzer.
//
//   [6] status  [7..8] not used  [9..10] version code  [11..] information block (100 bytes
//   when the code is 0x2211, else 300)  then 15 bytes of version text and 16 more

#include "vdtr/remote_frames.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct RemoteAnalyzerInfo {
    std::array<std::uint8_t, 300> info{};      // the bytes the frame held, zeros after them
    std::array<std::uint8_t, 15> versionText{};
    std::array<std::uint8_t, 16> extra{};
    std::size_t blockSize = 0;                 // 100 or 300: what the frame carried
};

// The frame taken apart, or nothing when its length does not match its version code.
std::optional<RemoteAnalyzerInfo> ParseAnalyzerInfo(std::span<const std::uint8_t> frame);

// The text at the start of the block, "Unknown" when empty, at most 15 characters.
std::string AnalyzerNameOf(const RemoteAnalyzerInfo &info);

// "VDTr v5.0" alone, or with the analyzer and the connected port (its ':' removed):
// "VDTr v5.0 - XR-42 , COM1".
std::string RemoteTitle(const RemoteAnalyzerInfo *info, std::string_view portName);
