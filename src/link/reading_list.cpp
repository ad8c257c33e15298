/*
 * Parses the analyzer's list replies and the firmware information that decides which list command
 * to send. ParseFirmwareInfo splits the eight bytes into tag and version text, and
 * ChooseReadingListForm picks the form from them. ParseReadingList then reads a payload of that
 * form into a ReadingListReply, first checking that the announced entries and any trailing blocks
 * fit. Every read goes through a ByteReader whose ok() is checked after the reads, so short input
 * ends in a refusal.
 */
#include "link/reading_list.h"

#include "common/byte_reader.h"
#include "common/text.h"
#include "link/analyzer_memory.h"

#include <algorithm>

int ANALYZER_INFO::GetSize(float analyzerVersion)
{
    // Example: version 4.9 gives 100 and 5.0 gives 300; a parsed "5.00" is exactly 5.0, so it
    // takes the larger size.
    return analyzerVersion >= 5.0f ? 300 : 100;
}

std::string ANALYZER_INFO::SerialNumber() const
{
    ByteReader r(bytes);
    return r.fixedText(kSerialNumberSize);
}

std::uint32_t ANALYZER_INFO::DetectorTypeBits() const
{
    ByteReader r(bytes);
    // kDetectorBitsOffset equals kSerialNumberSize, so the four bit bytes follow the 32-byte
    // serial number directly.
    r.seek(kDetectorBitsOffset);
    return r.u32();
}

float AnalyzerVersionFromText(const AnalyzerVersionText &versionText)
{
    ByteReader r(versionText);
    // The whole 15-byte text is handed to textToDouble, so only its leading number decides the
    // result.
    return static_cast<float>(textToDouble(r.fixedText(versionText.size())));
}

std::optional<FirmwareInfo> ParseFirmwareInfo(std::span<const std::uint8_t> bytes)
{
    ByteReader r(bytes);
    FirmwareInfo info;
    const auto tag = r.bytes(4);
    const auto version = r.bytes(4);
    // Both reads are checked together: fewer than 8 bytes gives nullopt, never a partial tag.
    if (!r.ok())
        return std::nullopt;
    std::copy(tag.begin(), tag.end(), info.tag.begin());
    info.versionText.assign(version.begin(), version.end());
    return info;
}

ReadingListForm ChooseReadingListForm(const FirmwareInfo &firmware)
{
    ByteReader tag(firmware.tag);
    const bool olderLayout = tag.u32() == kOlderLayoutTag;
    // Only an older-layout analyzer whose version is not exactly the four characters "4.00" gets
    // StructMemory.
    if (!olderLayout || firmware.versionText == "4.00")
        return ReadingListForm::ReadingList;
    return ReadingListForm::StructMemory;
}

namespace {

// 300 + 15 + 16 = 331 bytes of blocks after the entries.
constexpr std::size_t kBlocksSize = ANALYZER_INFO::kListSize + kListVersionTextSize + kListStateBlockSize;

void readBlocks(ByteReader &r, AnalyzerListBlocks &blocks)
{
    const auto info = r.bytes(ANALYZER_INFO::kListSize);
    const auto version = r.bytes(kListVersionTextSize);
    const auto state = r.bytes(kListStateBlockSize);
    // On a short read the blocks keep their zeroed defaults, and the caller's final ok() check
    // reports the failure.
    if (!r.ok())
        return;
    std::copy(info.begin(), info.end(), blocks.info.bytes.begin());
    std::copy(version.begin(), version.end(), blocks.versionText.begin());
    std::copy(state.begin(), state.end(), blocks.stateBlock.begin());
}

} // namespace

ReadingListStatus ParseReadingList(ReadingListForm form, std::span<const std::uint8_t> payload,
                                   ReadingListReply &out)
{
    // Reset first, so that a refused payload leaves nothing from an earlier parse.
    out = ReadingListReply{};
    ByteReader r(payload);
    const std::uint16_t count = r.u16();
    const std::uint16_t listWord = r.u16();
    // This form has one more header byte after the count and list word, skipped unread.
    if (form == ReadingListForm::ReadingList)
        r.skip(1);
    if (!r.ok())
        return ReadingListStatus::CountDoesNotFit;

    const std::size_t entrySize =
        form == ReadingListForm::ReadingList ? kReadingListEntrySize : kStructListEntrySize;
    const std::size_t entriesSize = std::size_t{count} * entrySize;
    // Taken before the check so the subtraction cannot wrap. Example: count 3 in ReadingList form
    // is 42 entry bytes; with 380 remaining, afterEntries is 338, enough for the 331 bytes of
    // blocks.
    const std::size_t afterEntries = r.remaining() >= entriesSize ? r.remaining() - entriesSize : 0;
    if (r.remaining() < entriesSize)
        return ReadingListStatus::CountDoesNotFit;

    bool withBlocks = true;
    if (form == ReadingListForm::ReadingList) {
        if (afterEntries < kBlocksSize)
            return ReadingListStatus::CountDoesNotFit;
    } else {
        // An older analyzer may end its reply right after the entries. Anything between
        // nothing and the whole blocks means the count and the reply disagree.
        withBlocks = afterEntries != 0;
        // Example: count 2 is 12 entry bytes; 12 remaining means no blocks, 343 means blocks, and
        // 112 is refused.
        if (withBlocks && afterEntries < kBlocksSize)
            return ReadingListStatus::CountDoesNotFit;
    }

    out.count = count;
    out.listWord = listWord;
    out.entries.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        ReadingListEntry entry;
        entry.identifier = r.u16();
        entry.readingNumber = r.u16();
        entry.modeId = r.u16();
        if (form == ReadingListForm::ReadingList) {
            const auto stamp = r.bytes(kListStampSize);
            // The entry size was already checked against the payload, so this guard only matters
            // if an earlier read ran short.
            if (r.ok()) {
                entry.stamp.emplace();
                std::copy(stamp.begin(), stamp.end(), entry.stamp->begin());
            }
        }
        out.entries.push_back(entry);
    }
    if (form == ReadingListForm::StructMemory)
        out.hasReadingNumbers = out.entries.empty() || out.entries.front().readingNumber != 0;
    if (withBlocks) {
        out.blocks.emplace();
        readBlocks(r, *out.blocks);
    }
    // Catches a short read in the entries or blocks; out keeps whatever was read even when
    // CountDoesNotFit is returned.
    return r.ok() ? ReadingListStatus::Ok : ReadingListStatus::CountDoesNotFit;
}
