#pragma once
// The firmware image file (.tvl): a 34-byte text header, then the raw image bytes.
//
//   [0..3]   part tag "TIXV", "SH4V" or "FPGV" (compared as four bytes)
//   [4..7]   four characters the analyzer reads; passed on unchanged in the erase frame
//   [8..15]  start address, 8 hexadecimal digits
//   [16..23] end address (inclusive), 8 hexadecimal digits
//   [24..31] finish value, 8 hexadecimal digits: the address of the finish frame
//   [32..33] check byte, 2 hexadecimal digits (either case): the one's complement of the
//            8-bit sum of bytes 0 to 31
//   [34..]   end - start + 1 image bytes
//
// Images come ready-made from the analyzer's maker; nothing here writes one.

#include <array>
#include <cstdint>
#include <span>
#include <string>

inline constexpr std::size_t TVL_HEADER_SIZE = 34;
inline constexpr std::size_t kTvlSignedSize = 32; // the bytes the check byte covers
inline constexpr std::size_t kTvlTagSize = 4;

// What CheckHeader and an upload refused for its header return.
inline constexpr int kHeaderCheckFailed = 110;

// One programmable part of the analyzer and how its upload looks.
struct FIRMWARE_PART {
    char tag[kTvlTagSize + 1];   // in the image header: "TIXV"
    char name[5];                // in the user interface: "TIX"
    std::uint32_t blockSize;     // image bytes per write frame
    std::uint8_t red, green, blue; // the part's progress bar
    const char *startLabel;      // the part's label when its upload starts
    const char *erasedLabel;     // once the erase frame is acknowledged; nullptr: unchanged
    const char *successLabel;
    const char *failedLabel;     // its upload began and the instrument is not programmed
};

// TIX, SH4 and FPGA, in that order.
std::span<const FIRMWARE_PART> firmwareParts();
// The part whose tag the four bytes are, nullptr for none.
const FIRMWARE_PART *findFirmwarePart(std::span<const std::uint8_t> tag);

struct TVL_HEADER {
    std::array<std::uint8_t, kTvlTagSize> tag{};
    std::array<std::uint8_t, 4> field{};
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    std::uint32_t finish = 0;
};

// The check byte of the first 32 header bytes.
std::uint8_t tvlCheckByte(std::span<const std::uint8_t, kTvlSignedSize> signedBytes);
// 0 when bytes 32 and 33 of the header are the two hexadecimal digits of the check byte
// of bytes 0 to 31, else kHeaderCheckFailed.
int CheckHeader(std::span<const std::uint8_t, TVL_HEADER_SIZE> header);

enum class ImageProblem {
    None,
    TooShortForHeader, // fewer than 34 bytes
    CorruptSignature,  // the check byte does not match
    FieldsNotHex,      // start, end or finish is not exactly 8 hexadecimal digits
    UnknownPart,       // a tag none of the parts has
    EndBelowStart,
    Incomplete,        // the file holds fewer image bytes than the header names
};

struct FirmwareImageCheck {
    ImageProblem problem = ImageProblem::None;
    TVL_HEADER header;
    const FIRMWARE_PART *part = nullptr;
    std::uint64_t imageSize = 0;      // end - start + 1
    std::uint64_t fileImageBytes = 0; // what the file holds after its header
};

// The whole check an image passes before anything is sent: `header` holds the file's
// first bytes (up to 34) and `fileSize` its length.
FirmwareImageCheck checkFirmwareImage(std::span<const std::uint8_t> header, std::uint64_t fileSize);
// The message for a refused image ("Corrupt Signature" for a wrong check byte).
std::string imageProblemText(const FirmwareImageCheck &check);
