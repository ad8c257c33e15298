/*
 * Packs mode, field or entry records into a clipboard block and reads them back. The block starts
 * with a type byte and a zeroed header, which is later patched with a running total and the item
 * count. The items follow, all at the first record's level. Decoding rebuilds owned records of the
 * type named in the first byte.
 */
#include "vdt/config/vdf_clipboard.h"

#include "common/byte_reader.h"
#include "common/byte_writer.h"
#include "readings/archive_string.h"

#include <algorithm>

namespace {
constexpr std::size_t kTotalOffset = 4;
constexpr std::size_t kModeItemExtra = 4;
constexpr std::size_t kFieldItemExtra = 14;
} // namespace

std::uint8_t VdfClipTypeOf(VdfLevel level)
{
    switch (level) {
    case VdfLevel::Mode:
        return kVdfClipModes;
    case VdfLevel::Field:
        return kVdfClipFields;
    case VdfLevel::Entry:
        return kVdfClipEntries;
    default:
        // 0 marks a level that cannot go on the clipboard, and EncodeVdfClipboard then returns no
        // bytes.
        return 0;
    }
}

std::vector<std::uint8_t> EncodeVdfClipboard(const std::vector<const VDF_RECORD *> &records)
{
    if (records.empty() || !records.front())
        return {};
    const VdfLevel level = records.front()->level();
    const std::uint8_t type = VdfClipTypeOf(level);
    if (type == 0)
        return {};

    ByteWriter w;
    w.u8(type);
    w.zeros(kVdfClipboardHeaderSize - 1);
    std::uint32_t total = 0;
    std::uint16_t count = 0;
    for (const VDF_RECORD *record : records) {
        // Null records and records of another level are skipped, and counting stops at 65535, so
        // the count matches the items written.
        if (!record || record->level() != level || count == 0xFFFF)
            continue;
        ++count;
        if (level == VdfLevel::Mode) {
            const auto &mode = static_cast<const VDF_MODE &>(*record);
            writeArchiveString(w, mode.name);
            w.u16(mode.modeWord);
            w.u16(mode.spareWord);
            // Each item adds its text length plus a fixed part. A mode named "AB" adds 2 + 4 = 6,
            // a field adds its name length + 14, and an entry adds only its text length.
            total += static_cast<std::uint32_t>(mode.name.size() + kModeItemExtra);
        } else if (level == VdfLevel::Field) {
            const auto &field = static_cast<const VDF_FIELD &>(*record);
            writeVdfFieldHead(w, field, static_cast<std::uint16_t>(std::min<std::size_t>(field.entries.size(), 0xFFFF)));
            total += static_cast<std::uint32_t>(field.name.size() + kFieldItemExtra);
        } else {
            const auto &entry = static_cast<const VDF_ENTRY &>(*record);
            writeArchiveString(w, entry.text);
            total += static_cast<std::uint32_t>(entry.text.size());
        }
    }
    ByteWriter head;
    head.u32(total);
    head.u16(count);
    // Total and count are known only after the loop, so they go over the zeros at offset 4, with
    // the count landing at offset 8 where the decoder reads it.
    w.patchBytes(kTotalOffset, head.bytes());
    return w.take();
}

bool PeekVdfClipboardType(std::span<const std::uint8_t> bytes, std::uint8_t &type)
{
    if (bytes.size() < kVdfClipboardHeaderSize)
        return false;
    type = bytes[0];
    return true;
}

bool DecodeVdfClipboard(std::span<const std::uint8_t> bytes, VdfClipboard &clip)
{
    clip = VdfClipboard();
    ByteReader r(bytes);
    const std::uint8_t type = r.u8();
    r.skip(3 + 4);
    const std::uint16_t count = r.u16();
    r.skip(2);
    if (!r.ok())
        return false;
    // Items go into a local result that is moved into clip only at the end, so a failure leaves
    // clip empty rather than half filled.
    VdfClipboard read;
    read.type = type;
    for (std::uint16_t i = 0; i < count; ++i) {
        if (type == kVdfClipModes) {
            auto mode = std::make_unique<VDF_MODE>();
            if (!readArchiveString(r, mode->name))
                return false;
            mode->modeWord = r.u16();
            mode->spareWord = r.u16();
            if (!r.ok())
                return false;
            read.modes.push_back(std::move(mode));
        } else if (type == kVdfClipFields) {
            // The entry count travels with the field, its entries do not: the pasted field
            // starts without entries.
            auto field = std::make_unique<VDF_FIELD>();
            std::uint16_t entryCount = 0;
            if (!readVdfFieldHead(r, *field, entryCount))
                return false;
            read.fields.push_back(std::move(field));
        } else if (type == kVdfClipEntries) {
            auto entry = std::make_unique<VDF_ENTRY>();
            if (!readArchiveString(r, entry->text))
                return false;
            read.entries.push_back(std::move(entry));
        } else {
            // An unknown type stops reading and still returns true, with no items.
            break;
        }
    }
    clip = std::move(read);
    return true;
}
