/*
 * Turns data-field modes and user lists into the byte images the analyzer stores, and turns
 * downloaded images back into .vdf and .vdu file bytes. For upload, GetModeImageSize sizes each
 * mode record, and the header, the mode table and the mode and field records are built from those
 * sizes. DataFieldUploadProblem checks the limits that keep each field record within one write.
 * For download, ReadDataFieldImageHead or ReadUsersImageHead reads a header, and the Convert
 * functions parse the records through ByteReader and hand them to the .vdf or .vdu writer.
 * ImageFileName picks the file name a download writes.
 */
#include "vdt/transfer/user_files_images.h"

#include "common/byte_reader.h"
#include "common/byte_writer.h"
#include "common/text.h"
#include "link/analyzer_memory.h"
#include "readings/vdf_mode_names.h"
#include "vdt/transfer/messages.h"

#include <algorithm>
#include <cstring>

namespace {

// Written as a float into both image headers. The readers skip these four bytes, and the Convert
// functions copy them into the file unread.
constexpr float kImageVersion = 1.0f;
// Each date-time in the users image takes 12 bytes, copied as raw bytes between the .vdu header
// and the image.
constexpr std::size_t kImageDateSlotSize = 12;
// Where the users image keeps its four version bytes, right after the four-byte tag.
constexpr std::size_t kUsersImageVersionOffset = 4;

// Names keep at most 31 characters and a NUL; entries fill their slot, a text of 32 or
// more characters without a NUL.
void slotText(ByteWriter &w, const std::string &text)
{
    // At most 32 bytes are written and the rest is padded with zeros, so the writer always
    // advances by exactly one slot; "Ni" gives 2 bytes and 30 zeros.
    const std::size_t n = std::min(text.size(), kImageTextSlot);
    w.bytes(std::span(reinterpret_cast<const std::uint8_t *>(text.data()), n));
    w.zeros(kImageTextSlot - n);
}

// A 32-byte slot of a downloaded image as the file keeps it: at most 31 characters.
std::string slotName(ByteReader &r)
{
    // A short read yields an empty span and an empty name; ConvertDataFieldImage then fails on its
    // r.ok() check after the record's head.
    const auto slot = r.bytes(kImageTextSlot);
    if (slot.empty())
        return {};
    // The search stops before the last byte, so a slot of 32 non-NUL bytes yields its first 31
    // characters and drops the 32nd.
    const auto end = std::find(slot.begin(), slot.begin() + (kImageTextSlot - 1), 0);
    return std::string(slot.begin(), end);
}

std::string fieldText(std::span<const std::uint8_t> field)
{
    // Unlike slotName, this keeps every byte up to the first NUL, so a full slot without a NUL
    // gives all 32 characters.
    return std::string(field.begin(), std::find(field.begin(), field.end(), 0));
}

} // namespace

// Adds 36 bytes of mode head plus, per field, 46 bytes of field head and 32 per entry. Fields of 3
// and 0 entries give 36 + (46 + 96) + 46 = 224. BuildModeTable and the upload's records total
// depend on this matching what BuildModeRecordHead and BuildFieldRecord emit.
std::size_t GetModeImageSize(const VDF_MODE &mode)
{
    std::size_t size = kModeRecordHeadSize;
    for (const auto &field : mode.fields)
        size += kFieldRecordHeadSize + kImageTextSlot * field->entries.size();
    return size;
}

// Only the head goes into this buffer; the mode's fields follow as separate BuildFieldRecord
// results.
std::vector<std::uint8_t> BuildModeRecordHead(const VDF_MODE &mode)
{
    ByteWriter w(kModeRecordHeadSize);
    w.fixedText(mode.name, kImageTextSlot);
    w.u16(mode.modeWord);
    w.u16(static_cast<std::uint16_t>(mode.fields.size()));
    return w.take();
}

std::vector<std::uint8_t> BuildFieldRecord(const VDF_FIELD &field)
{
    // Sized for head and entries at once. DataFieldUploadProblem holds a field to at most 311
    // entries, so a record is at most 46 + 311 × 32 = 9998 bytes, one write.
    ByteWriter w(kFieldRecordHeadSize + kImageTextSlot * field.entries.size());
    w.fixedText(field.name, kImageTextSlot);
    w.u16(static_cast<std::uint16_t>(field.entries.size()));
    w.u8(field.clearEveryReading);
    w.u8(field.required);
    w.u8(field.incremental);
    // The reserved bytes pass through as stored, completing the 46-byte head that
    // ConvertDataFieldImage reads back.
    w.bytes(field.reserved);
    for (const auto &entry : field.entries)
        slotText(w, entry->text);
    return w.take();
}

std::vector<std::uint8_t> BuildDataFieldImageHeader(std::size_t modeCount, std::uint32_t recordsSize,
                                                    const std::string &title)
{
    ByteWriter w(DATA_FIELD_IMAGE_HEADER_SIZE);
    w.u32(kDataFieldsTag);
    w.f32(kImageVersion);
    w.u16(static_cast<std::uint16_t>(modeCount));
    // Offset of the first mode record from the header's start; 3 modes give 100 + 24 = 124.
    w.u16(static_cast<std::uint16_t>(DATA_FIELD_IMAGE_HEADER_SIZE + MODE_TABLE_ENTRY_SIZE * modeCount));
    w.u32(recordsSize);
    // The title lands at offset 16, after tag, version, count, offset and size. The zeros that
    // follow pad the header to exactly 100 bytes.
    slotText(w, title);
    w.zeros(DATA_FIELD_IMAGE_HEADER_SIZE - w.size());
    return w.take();
}

std::vector<std::uint8_t> BuildModeTable(const VdfModeList &modes, std::uint32_t recordsAddress)
{
    ByteWriter w(MODE_TABLE_ENTRY_SIZE * modes.size());
    std::uint32_t address = recordsAddress;
    for (const auto &mode : modes) {
        // Each entry is the mode's code, a zero word and its record's address. The running address
        // starts every mode right after the previous mode's record.
        w.u16(GetAnalyzerModeCode(mode->name));
        w.u16(0);
        w.u32(address);
        // Records at A with modes of 224 and 100 bytes give the addresses A and A + 224.
        address += static_cast<std::uint32_t>(GetModeImageSize(*mode));
    }
    return w.take();
}

std::optional<std::string> DataFieldUploadProblem(const VdfModeList &modes)
{
    // The mode count is checked first, then fields in list order. Only the first problem found is
    // reported.
    if (modes.size() > kMaxImageModes)
        return formatText(msg::kTooManyModes, static_cast<int>(modes.size()), static_cast<int>(kMaxImageModes));
    for (const auto &mode : modes)
        for (const auto &field : mode->fields)
            if (field->entries.size() > kMaxFieldEntries)
                return formatText(msg::kTooManyEntries, field->name.c_str(), mode->name.c_str(),
                                  static_cast<int>(field->entries.size()), static_cast<int>(kMaxFieldEntries));
    return std::nullopt;
}

DataFieldImageHead ReadDataFieldImageHead(std::span<const std::uint8_t, DATA_FIELD_IMAGE_HEADER_SIZE> header)
{
    ByteReader r(header);
    DataFieldImageHead head;
    head.tag = r.u32();
    r.skip(4);
    head.modeCount = r.u16();
    head.recordsOffset = r.u16();
    head.recordsSize = r.u32();
    head.name = fieldText(r.bytes(kImageTextSlot));
    return head;
}

std::optional<std::vector<std::uint8_t>> ConvertDataFieldImage(
    std::span<const std::uint8_t, DATA_FIELD_IMAGE_HEADER_SIZE> header, std::span<const std::uint8_t> records)
{
    // Only the head's mode count drives the parse; records is read from its first byte.
    const DataFieldImageHead head = ReadDataFieldImageHead(header);
    VdfFile file;
    // The image's four version bytes go into the .vdf header unchanged.
    std::copy_n(header.begin() + 4, 4, file.header.bytes.begin() + kVdfVersionOffset);
    ByteReader r(records);
    for (std::uint16_t m = 0; m < head.modeCount; ++m) {
        auto mode = std::make_unique<VDF_MODE>();
        mode->name = slotName(r);
        mode->modeWord = r.u16();
        const std::uint16_t fieldCount = r.u16();
        // A short read anywhere in the mode head fails the whole conversion, so no partial file is
        // written.
        if (!r.ok())
            return std::nullopt;
        for (std::uint16_t f = 0; f < fieldCount; ++f) {
            auto field = std::make_unique<VDF_FIELD>();
            field->name = slotName(r);
            const std::uint16_t entryCount = r.u16();
            field->clearEveryReading = r.u8();
            field->required = r.u8();
            field->incremental = r.u8();
            // The check that follows also covers huge counts: 65535 entries need 2,097,120 bytes,
            // so a short records span returns nothing before any entry is allocated.
            const auto reserved = r.bytes(kVdfReservedSize);
            // The entries' slots must all be there before any is made.
            if (!r.ok() || std::size_t(entryCount) * kImageTextSlot > r.remaining())
                return std::nullopt;
            std::copy(reserved.begin(), reserved.end(), field->reserved.begin());
            for (std::uint16_t e = 0; e < entryCount; ++e) {
                auto entry = std::make_unique<VDF_ENTRY>();
                entry->text = slotName(r);
                field->entries.push_back(std::move(entry));
            }
            mode->fields.push_back(std::move(field));
        }
        file.modes.push_back(std::move(mode));
    }
    // Returns what writeVdfFile makes of the assembled modes. Bytes in records after the last mode
    // are not read.
    return writeVdfFile(file);
}

std::vector<std::uint8_t> BuildUsersImageHeader(const VDU_HEADER &header, const std::string &title,
                                                std::size_t userCount)
{
    // Fields land at 0 (tag), 4 (version), 8 (count), 10 (title), 42 (key) and 74 (flag). Zeros
    // fill 75 to 84, the created and saved dates follow at 84 and 96, and zeros pad to 200.
    ByteWriter w(USERS_IMAGE_HEADER_SIZE);
    w.u32(kUsersTag);
    w.f32(kImageVersion);
    w.u16(static_cast<std::uint16_t>(userCount));
    slotText(w, title);
    w.fixedText(header.key(), kImageTextSlot);
    w.u8(header.security());
    w.zeros(kUsersImageCreatedOffset - w.size());
    w.bytes(std::span(header.bytes).subspan(kVduCreatedOffset, kImageDateSlotSize));
    w.bytes(std::span(header.bytes).subspan(kVduSavedOffset, kImageDateSlotSize));
    w.zeros(USERS_IMAGE_HEADER_SIZE - w.size());
    return w.take();
}

std::vector<std::uint8_t> BuildUsersImageRecords(const std::vector<USER_INFO> &users)
{
    // Each user becomes one VDU_USER_RECORD_SIZE record through FromUserInfo, in list order.
    ByteWriter w(VDU_USER_RECORD_SIZE * users.size());
    for (const auto &user : users)
        w.bytes(VDU_USER_RECORD::FromUserInfo(user).bytes);
    return w.take();
}

// The version bytes at 4 are skipped. ConvertUsersImage takes the flag and created date straight
// from the header bytes.
UsersImageHead ReadUsersImageHead(std::span<const std::uint8_t, USERS_IMAGE_HEADER_SIZE> header)
{
    ByteReader r(header);
    UsersImageHead head;
    head.tag = r.u32();
    r.skip(4);
    head.userCount = r.u16();
    head.name = fieldText(r.bytes(kImageTextSlot));
    head.key = fieldText(r.bytes(kImageTextSlot));
    return head;
}

std::vector<std::uint8_t> ConvertUsersImage(std::span<const std::uint8_t, USERS_IMAGE_HEADER_SIZE> header,
                                            std::span<const std::uint8_t> records, const OLE_DATE_TIME &downloaded)
{
    const UsersImageHead head = ReadUsersImageHead(header);
    VDU_HEADER file;
    // The version, key, flag and created date come from the image. The saved date is not copied,
    // and the download time fills its own slot.
    std::copy_n(header.begin() + kUsersImageVersionOffset, 4, file.bytes.begin() + kVduImageVersionOffset);
    file.setKey(head.key);
    file.setSecurity(header[kUsersImageSecurityOffset]);
    std::copy_n(header.begin() + kUsersImageCreatedOffset, kImageDateSlotSize,
                file.bytes.begin() + kVduCreatedOffset);
    file.setDateAt(kVduDownloadedOffset, downloaded);

    // Only whole records are taken: 140 bytes give 2 records of 68 and drop the last 4. The
    // image's user count is not consulted.
    std::vector<VDU_USER_RECORD> plain(records.size() / VDU_USER_RECORD_SIZE);
    for (std::size_t i = 0; i < plain.size(); ++i)
        std::memcpy(plain[i].bytes.data(), records.data() + i * VDU_USER_RECORD_SIZE, VDU_USER_RECORD_SIZE);
    return EncodeUsersFile(file, plain);
}

std::optional<std::string> ImageFileName(const std::string &imageName, const std::string &extension)
{
    // A name starting with a dot would make a hidden file, which file dialogs and folder
    // listings do not show ("." becomes "..vdu").
    if (imageName.empty() || imageName.front() == '.' || imageName.find('/') != std::string::npos
        || imageName.find("..") != std::string::npos)
        return std::nullopt;
    // The bytes Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) would become
    // control characters in the file system's name, so they are refused with the others.
    if (std::any_of(imageName.begin(), imageName.end(), [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return byte < 0x20 || byte == 0x7F || byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90
                || byte == 0x9D;
        }))
        return std::nullopt;
    // The analyzer's name is Windows-1252, the file system's names are UTF-8 (as the
    // window's title reads the name back from the path).
    const std::string name = cp1252ToUtf8(imageName);
    // Compares bytes of the UTF-8 name, upper-casing ASCII only. "Plant.VDU" with ".vdu" stays as
    // it is; "Plant" becomes "Plant.vdu".
    const bool hasExtension = name.size() >= extension.size() &&
                              toUpperAscii(name.substr(name.size() - extension.size())) == toUpperAscii(extension);
    return hasExtension ? name : name + extension;
}
