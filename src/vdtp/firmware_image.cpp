/*
 * Parses and validates a .tvl firmware header, stopping at the first problem found: length first,
 * then the check byte, then the three hex fields, the part tag, the address order and the file
 * length. checkFirmwareImage fills a FirmwareImageCheck with the parsed header, the matched part
 * and the sizes, and imageProblemText turns its problem into a message. kParts holds, for each
 * part, its block size, progress colour and labels.
 */
#include "vdtp/firmware_image.h"

#include "common/text.h"
#include "vdtp/messages.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

// The order here is the order firmwareParts returns. TIX has no erased label, so its label keeps
// its start text through the erase.
constexpr FIRMWARE_PART kParts[] = {
    {"TIXV", "TIX", 230, 50, 70, 190, "Updating TIX....", nullptr, "TIX SUCCESSFULLY Updated", "TIX NOT Updated"},
    {"SH4V", "SH4", 34000, 150, 150, 100, "Erasing Flash....", "Updating SH4....", "SH4 SUCCESSFULLY Updated", "SH4 NOT Updated"},
    {"FPGV", "FPGA", 5000, 150, 100, 100, "Erasing Flash...", "Updating FPGA...", "FPGA SUCCESSFULLY Updated", "FPGA NOT Updated"},
};

constexpr std::size_t kFieldOffset = 4;
constexpr std::size_t kStartOffset = 8;
constexpr std::size_t kEndOffset = 16;
constexpr std::size_t kFinishOffset = 24;
constexpr std::size_t kCheckOffset = 32;
constexpr std::size_t kAddressDigits = 8;

// Exactly `digits.size()` hexadecimal digits, nothing else.
std::optional<std::uint32_t> parseHex(std::span<const std::uint8_t> digits)
{
    // Digits are shifted in most significant first, so "0001A000" gives 0x1A000; an empty span
    // gives 0. Callers pass only 2 or 8 digits, so the value fits.
    std::uint32_t value = 0;
    for (std::uint8_t c : digits) {
        const int digit = hexDigitValue(static_cast<char>(c));
        if (digit < 0)
            return std::nullopt;
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    return value;
}

std::string printableTag(const std::array<std::uint8_t, kTvlTagSize> &tag)
{
    std::string text;
    // Bytes outside printable ASCII become '?', so an unknown tag still prints as four readable
    // characters.
    for (std::uint8_t c : tag)
        text += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
    return text;
}

} // namespace

std::span<const FIRMWARE_PART> firmwareParts()
{
    return kParts;
}

const FIRMWARE_PART *findFirmwarePart(std::span<const std::uint8_t> tag)
{
    // Only a span of exactly four bytes can match a tag.
    if (tag.size() != kTvlTagSize)
        return nullptr;
    for (const auto &part : kParts) {
        if (std::memcmp(part.tag, tag.data(), kTvlTagSize) == 0)
            return &part;
    }
    return nullptr;
}

std::uint8_t tvlCheckByte(std::span<const std::uint8_t, kTvlSignedSize> signedBytes)
{
    unsigned sum = 0;
    for (std::uint8_t b : signedBytes)
        sum += b;
    // The sum is taken mod 256 by the cast: bytes summing to 0x1234 keep 0x34, and its complement
    // is 0xCB.
    return static_cast<std::uint8_t>(~sum);
}

int CheckHeader(std::span<const std::uint8_t, TVL_HEADER_SIZE> header)
{
    // Bytes that are not two hex digits fail the check just as a wrong value does.
    const auto stored = parseHex(header.subspan(kCheckOffset, 2));
    if (!stored || *stored != tvlCheckByte(header.first<kTvlSignedSize>()))
        return kHeaderCheckFailed;
    return 0;
}

FirmwareImageCheck checkFirmwareImage(std::span<const std::uint8_t> header, std::uint64_t fileSize)
{
    FirmwareImageCheck check;
    // Both the bytes given and the file length must cover the whole header.
    if (header.size() < TVL_HEADER_SIZE || fileSize < TVL_HEADER_SIZE) {
        check.problem = ImageProblem::TooShortForHeader;
        return check;
    }
    const auto head = header.first<TVL_HEADER_SIZE>();
    // The check byte is tested before any field is parsed, so a damaged header is reported as a
    // corrupt signature rather than as bad fields.
    if (CheckHeader(head) != 0) {
        check.problem = ImageProblem::CorruptSignature;
        return check;
    }
    TVL_HEADER &h = check.header;
    std::copy_n(head.begin(), kTvlTagSize, h.tag.begin());
    std::copy_n(head.begin() + kFieldOffset, h.field.size(), h.field.begin());
    const auto start = parseHex(head.subspan(kStartOffset, kAddressDigits));
    const auto end = parseHex(head.subspan(kEndOffset, kAddressDigits));
    const auto finish = parseHex(head.subspan(kFinishOffset, kAddressDigits));
    if (!start || !end || !finish) {
        check.problem = ImageProblem::FieldsNotHex;
        return check;
    }
    h.start = *start;
    h.end = *end;
    h.finish = *finish;
    check.part = findFirmwarePart(h.tag);
    // On an unknown tag the parsed header is kept, so the message can print the tag.
    if (!check.part) {
        check.problem = ImageProblem::UnknownPart;
        return check;
    }
    if (h.end < h.start) {
        check.problem = ImageProblem::EndBelowStart;
        return check;
    }
    // Computed in 64 bits, so start 0 and end 0xFFFFFFFF give 0x100000000 without wrapping.
    check.imageSize = std::uint64_t(h.end) - h.start + 1;
    check.fileImageBytes = fileSize - TVL_HEADER_SIZE;
    // Bytes beyond the image size are allowed; only a shortfall is refused.
    if (check.fileImageBytes < check.imageSize)
        check.problem = ImageProblem::Incomplete;
    return check;
}

std::string imageProblemText(const FirmwareImageCheck &check)
{
    switch (check.problem) {
    case ImageProblem::None:
        return {};
    case ImageProblem::TooShortForHeader:
        return msg::kImageTooShortForHeader;
    case ImageProblem::CorruptSignature:
        return msg::kCorruptSignature;
    case ImageProblem::FieldsNotHex:
        return msg::kImageHeaderFieldsDamaged;
    case ImageProblem::UnknownPart:
        return formatText(msg::kImageForUnknownPart, printableTag(check.header.tag).c_str());
    case ImageProblem::EndBelowStart:
        return formatText(msg::kImageEndBelowStart, check.header.end, check.header.start);
    case ImageProblem::Incomplete:
        return formatText(msg::kImageIncomplete, static_cast<unsigned long long>(check.imageSize),
                          static_cast<unsigned long long>(check.fileImageBytes));
    }
    // Reached only by a value outside the enumerators.
    return {};
}
