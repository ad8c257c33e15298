/*
 * Reads and writes the data-field file. readVdfFile copies the fixed header and checks its format
 * mark, then reads as many modes as the header's count gives, each with its fields and their
 * entries. writeVdfFile works the other way, first stamping the mark and count into the header.
 * Field heads go through readVdfFieldHead and writeVdfFieldHead, which the clipboard also uses.
 * Every written count is clamped by countOf, so the header and each list agree, and header bytes
 * other than the mark and count are kept as read.
 */
#include "readings/vdf_file.h"

#include "common/byte_reader.h"
#include "common/byte_writer.h"
#include "readings/archive_string.h"

#include <algorithm>

namespace {

// Clamps a list size to what a 16-bit count can hold: 70000 gives 65535, and 12 stays 12.
std::uint16_t countOf(std::size_t size)
{
    return static_cast<std::uint16_t>(std::min<std::size_t>(size, 0xFFFF));
}

// One mode with its fields and entries; null when the bytes end inside it.
std::unique_ptr<VDF_MODE> readMode(ByteReader &r)
{
    auto mode = std::make_unique<VDF_MODE>();
    if (!readArchiveString(r, mode->name))
        return nullptr;
    mode->modeWord = r.u16();
    const std::uint16_t fieldCount = r.u16();
    // One ok() check covers the mode word and the field count, so no loop ever runs over a count
    // read past the end of the bytes.
    if (!r.ok())
        return nullptr;
    for (std::uint16_t f = 0; f < fieldCount; ++f) {
        auto field = std::make_unique<VDF_FIELD>();
        std::uint16_t entryCount = 0;
        // A field's entries follow its head directly, and any failure drops the whole mode, so a
        // partly read mode is never kept.
        if (!readVdfFieldHead(r, *field, entryCount))
            return nullptr;
        for (std::uint16_t e = 0; e < entryCount; ++e) {
            auto entry = std::make_unique<VDF_ENTRY>();
            if (!readArchiveString(r, entry->text))
                return nullptr;
            field->entries.push_back(std::move(entry));
        }
        mode->fields.push_back(std::move(field));
    }
    return mode;
}

} // namespace

VDF_HEADER VDF_HEADER::makeNew()
{
    VDF_HEADER header;
    header.setFormatMark();
    return header;
}

bool VDF_HEADER::hasFormatMark() const
{
    std::uint32_t bits = 0;
    return readU32At(bytes, 0, bits) && bits == kVdfFormatMarkBits;
}

std::uint16_t VDF_HEADER::modeCount() const
{
    // The count is little-endian: bytes 03 00 at kVdfModeCountOffset give 3.
    return static_cast<std::uint16_t>(bytes[kVdfModeCountOffset] | (bytes[kVdfModeCountOffset + 1] << 8));
}

void VDF_HEADER::setFormatMark()
{
    // Writes the low byte first, the same byte order that modeCount and setModeCount use.
    for (std::size_t i = 0; i < 4; ++i)
        bytes[i] = static_cast<std::uint8_t>(kVdfFormatMarkBits >> (8 * i));
}

void VDF_HEADER::setModeCount(std::uint16_t count)
{
    bytes[kVdfModeCountOffset] = static_cast<std::uint8_t>(count);
    bytes[kVdfModeCountOffset + 1] = static_cast<std::uint8_t>(count >> 8);
}

std::unique_ptr<VDF_FIELD> VDF_FIELD::clone(bool withEntries) const
{
    auto copy = std::make_unique<VDF_FIELD>();
    copy->name = name;
    copy->clearEveryReading = clearEveryReading;
    copy->required = required;
    copy->incremental = incremental;
    copy->reserved = reserved;
    // Without entries the copy's list is empty; each copied entry is a new object, so the copy
    // shares nothing with this field.
    if (withEntries)
        for (const auto &entry : entries) {
            auto e = std::make_unique<VDF_ENTRY>();
            e->text = entry->text;
            copy->entries.push_back(std::move(e));
        }
    return copy;
}

bool readVdfFieldHead(ByteReader &r, VDF_FIELD &field, std::uint16_t &entryCount)
{
    if (!readArchiveString(r, field.name))
        return false;
    // When this returns false, entryCount, the name and the flags may already be set; readMode
    // then drops the field.
    entryCount = r.u16();
    field.clearEveryReading = r.u8();
    field.required = r.u8();
    field.incremental = r.u8();
    const auto reserved = r.bytes(kVdfReservedSize);
    if (!r.ok())
        return false;
    // The reserved bytes are copied only once the whole head has been read.
    std::copy(reserved.begin(), reserved.end(), field.reserved.begin());
    return true;
}

void writeVdfFieldHead(ByteWriter &w, const VDF_FIELD &field, std::uint16_t entryCount)
{
    writeArchiveString(w, field.name);
    w.u16(entryCount);
    w.u8(field.clearEveryReading);
    w.u8(field.required);
    w.u8(field.incremental);
    w.bytes(field.reserved);
}

VdfReadStatus readVdfFile(std::span<const std::uint8_t> bytes, VdfFile &file)
{
    file.modes.clear();
    const std::size_t headerBytes = std::min(bytes.size(), VDF_HEADER_SIZE);
    file.header.bytes.fill(0);
    // A file shorter than the header is copied as far as it goes over a zeroed header, so the mark
    // check sees defined bytes. A 50-byte file with the mark gives Damaged, and one without it
    // gives NotVdf.
    std::copy_n(bytes.begin(), headerBytes, file.header.bytes.begin());
    if (!file.header.hasFormatMark())
        return VdfReadStatus::NotVdf;
    if (headerBytes < VDF_HEADER_SIZE)
        return VdfReadStatus::Damaged;

    // Modes start right after the fixed header.
    ByteReader r(bytes.subspan(VDF_HEADER_SIZE));
    const std::uint16_t modeCount = file.header.modeCount();
    for (std::uint16_t m = 0; m < modeCount; ++m) {
        auto mode = readMode(r);
        if (!mode)
            return VdfReadStatus::Damaged;
        file.modes.push_back(std::move(mode));
    }
    return VdfReadStatus::Ok;
}

std::vector<std::uint8_t> writeVdfFile(VdfFile &file)
{
    // A list longer than its 16-bit count can say is written only as far as the count
    // reaches, so that the file always agrees with itself.
    const std::uint16_t modeCount = countOf(file.modes.size());
    file.header.setFormatMark();
    file.header.setModeCount(modeCount);
    ByteWriter w;
    w.bytes(file.header.bytes);
    for (std::size_t m = 0; m < modeCount; ++m) {
        const VDF_MODE &mode = *file.modes[m];
        const std::uint16_t fieldCount = countOf(mode.fields.size());
        writeArchiveString(w, mode.name);
        w.u16(mode.modeWord);
        w.u16(fieldCount);
        for (std::size_t f = 0; f < fieldCount; ++f) {
            const VDF_FIELD &field = *mode.fields[f];
            const std::uint16_t entryCount = countOf(field.entries.size());
            writeVdfFieldHead(w, field, entryCount);
            for (std::size_t e = 0; e < entryCount; ++e)
                writeArchiveString(w, field.entries[e]->text);
        }
    }
    return w.take();
}
