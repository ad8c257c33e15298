/*
 * Serializes the simulator's memory-area images from spec structs with a ByteWriter. Each builder
 * writes a fixed head, pads it with zeros to its size constant, then appends records in the order
 * the spec lists them. Texts go through slotText, which cuts and zero-pads, or through the
 * writer's fixedText. The data-field and calibration builders compute absolute addresses from a
 * base, so their output is only right when placed at that base.
 */
#include "analyzer_sim/sim_images.h"

#include "common/byte_writer.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t kNameSlot = 32;
constexpr std::size_t kModeTableEntrySize = 8;
// A mode record is a 32-byte name plus the word and field count (36 bytes); each field adds a
// 32-byte name, entry count, three flags and 9 spare bytes (46) before its 32-byte entries.
constexpr std::size_t kModeRecordHead = 36;
constexpr std::size_t kFieldRecordHead = 46;
constexpr std::size_t kAlloyNameSize = 20;
constexpr std::uint16_t kUnknownModeCode = 0xFFFF;

// Entry texts fill their 32-byte slot; a text of 32 or more characters has no terminator.
void slotText(ByteWriter &w, const std::string &text, std::size_t width)
{
    // Exactly width bytes are always written: longer text is cut, and shorter text is followed by
    // zeros.
    const std::size_t n = std::min(text.size(), width);
    w.bytes(std::span(reinterpret_cast<const std::uint8_t *>(text.data()), n));
    w.zeros(width - n);
}

// Returns the name's position in this list plus one, by exact, case-sensitive match: "Alloy" gives
// 1 and "Super Prec Teach" 12. Any other name gives 0xFFFF.
std::uint16_t analyzerModeCode(const std::string &name)
{
    static const char *const kNames[] = {"Alloy", "Bulk", "Paint", "IndBulk", "Plastic", "User",
                                         "Dust Wipe", "Std Thin Film", "Air Filters", "Prec Metals",
                                         "Teach", "Super Prec Teach"};
    for (std::size_t i = 0; i < std::size(kNames); ++i) {
        if (name == kNames[i])
            return std::uint16_t(i + 1);
    }
    return kUnknownModeCode;
}

// A mode with one field of two entries takes 36 + 46 + 2 × 32 = 146 bytes. The image builder uses
// this for both the total and each address, so they agree.
std::size_t modeRecordSize(const SimDataFieldSpec::Mode &mode)
{
    std::size_t size = kModeRecordHead;
    for (const auto &field : mode.fields)
        size += kFieldRecordHead + kNameSlot * field.entries.size();
    return size;
}

// Raw-byte counterpart of slotText; an empty vector yields width zero bytes.
void fixedBytes(ByteWriter &w, const std::vector<std::uint8_t> &bytes, std::size_t width)
{
    const std::size_t n = std::min(bytes.size(), width);
    w.bytes(std::span(bytes.data(), n));
    w.zeros(width - n);
}

} // namespace

std::vector<std::uint8_t> buildDataFieldImage(const SimDataFieldSpec &spec, std::uint32_t base)
{
    const std::size_t n = spec.modes.size();
    std::size_t total = 0;
    for (const auto &mode : spec.modes)
        total += modeRecordSize(mode);

    ByteWriter w;
    w.text("CRAB");
    w.f32(1.0f);
    w.u16(std::uint16_t(n));
    // Offset of the first mode record: the 100-byte header plus 8 bytes per mode-table entry.
    w.u16(std::uint16_t(kDataFieldHeaderSize + kModeTableEntrySize * n));
    w.u32(std::uint32_t(total));
    slotText(w, spec.name, kNameSlot);
    w.zeros(kDataFieldHeaderSize - w.size());

    // Records follow the table in spec order. With base 0x1000 and two modes, the first record
    // sits at 0x1000 + 116 = 0x1074, and the second follows after the first record's size.
    std::uint32_t address = base + std::uint32_t(kDataFieldHeaderSize + kModeTableEntrySize * n);
    for (const auto &mode : spec.modes) {
        w.u16(analyzerModeCode(mode.name));
        w.u16(0);
        w.u32(address);
        address += std::uint32_t(modeRecordSize(mode));
    }
    for (const auto &mode : spec.modes) {
        w.fixedText(mode.name, kNameSlot);
        w.u16(mode.word);
        w.u16(std::uint16_t(mode.fields.size()));
        for (const auto &field : mode.fields) {
            w.fixedText(field.name, kNameSlot);
            w.u16(std::uint16_t(field.entries.size()));
            w.u8(field.clearEveryReading ? 1 : 0);
            w.u8(field.required ? 1 : 0);
            w.u8(field.incremental ? 1 : 0);
            w.zeros(9);
            for (const auto &entry : field.entries)
                slotText(w, entry, kNameSlot);
        }
    }
    return w.take();
}

// The head holds the tag, version float, user count, name and key slots, security byte, 9 spare
// bytes and two 12-byte stamps, then zeros up to 200 bytes. Each user then adds a name, a password
// and a 32-bit rights word.
std::vector<std::uint8_t> buildUsersImage(const SimUsersSpec &spec)
{
    ByteWriter w;
    w.text("VDWP");
    w.f32(1.0f);
    w.u16(std::uint16_t(spec.users.size()));
    slotText(w, spec.name, kNameSlot);
    w.fixedText(spec.key, kNameSlot);
    w.u8(spec.security);
    w.zeros(9);
    fixedBytes(w, spec.created, 12);
    fixedBytes(w, spec.saved, 12);
    w.zeros(kUsersHeaderSize - w.size());
    for (const auto &user : spec.users) {
        w.fixedText(user.name, kNameSlot);
        w.fixedText(user.password, kNameSlot);
        w.u32(user.rights);
    }
    return w.take();
}

std::vector<std::uint8_t> buildUserModeImage(const SimUserModeSpec &spec, std::uint32_t areaAddress)
{
    ByteWriter w;
    // The tag's second character follows the mode id: 39 gives "V1MU" and 42 gives "V4MU".
    const char tag[5] = {'V', char('1' + (spec.modeId - 39)), 'M', 'U', 0};
    w.text(tag);
    slotText(w, spec.version, 4);
    w.u32(areaAddress);
    w.u8(spec.modeId);
    w.u8(spec.baseMode);
    w.u8(std::uint8_t(spec.equations.size()));
    w.u8(0);
    w.u32(0);
    w.fixedText(spec.name, 20);
    w.u8(spec.source);
    // The head is padded to kUserModeHeadSize. Each equation then carries its postfix after a
    // 16-bit length, so equation records vary in size.
    w.zeros(kUserModeHeadSize - w.size());
    for (const auto &eq : spec.equations) {
        w.u8(eq.source);
        w.u8(0);
        w.u8(eq.element);
        w.u8(0);
        w.fixedText(eq.symbol, 4);
        w.u16(std::uint16_t(eq.postfix.size()));
        w.text(eq.postfix);
    }
    return w.take();
}

std::vector<std::uint8_t> buildCalibrationTables(const std::vector<std::vector<std::uint8_t>> &entries, std::uint32_t base)
{
    constexpr std::size_t kHead = 12;
    ByteWriter w;
    w.text("VLAC");
    w.u32(0);
    w.u16(std::uint16_t(entries.size()));
    w.u16(0);
    // Tables start after the 12-byte head and 8 bytes per entry. For base 0x2000 with tables of
    // 100 and 50 bytes, they are listed at 0x201C and 0x2080.
    std::uint32_t address = base + std::uint32_t(kHead + 8 * entries.size());
    for (const auto &entry : entries) {
        w.u32(address);
        w.u32(std::uint32_t(entry.size()));
        address += std::uint32_t(entry.size());
    }
    for (const auto &entry : entries)
        w.bytes(entry);
    return w.take();
}

std::vector<std::uint8_t> buildLibraryImage(const SimLibrarySpec &spec)
{
    using Kind = SimLibrarySpec::Kind;
    ByteWriter w;
    // Tag, version and alloy count fill the first 10 bytes in every kind.
    slotText(w, spec.tag, 4);
    slotText(w, spec.version, 4);
    w.u16(std::uint16_t(spec.alloys.size()));

    // The old layout has no name or element table. Each record is a 20-byte name, minimum/maximum
    // pairs for 22 slots and four trailing bytes (112 bytes), with missing values written as 0.
    if (spec.kind == Kind::OldNormal) {
        for (const auto &alloy : spec.alloys) {
            w.fixedText(alloy.name, kAlloyNameSize);
            for (std::size_t slot = 0; slot < kOldLibraryElementSlots; ++slot) {
                w.i16(slot < alloy.minimum.size() ? alloy.minimum[slot] : 0);
                w.i16(slot < alloy.maximum.size() ? alloy.maximum[slot] : 0);
            }
            w.i16(0);
            w.u8(alloy.sources);
            w.u8(0);
        }
        return w.take();
    }

    w.fixedText(spec.name, kNameSlot);
    w.i16(std::int16_t(spec.alloys.size()));
    w.i16(std::int16_t(kLibraryElementSlots));
    for (std::size_t slot = 0; slot < kLibraryElementSlots; ++slot) {
        if (slot < spec.elements.size())
            w.fixedText(spec.elements[slot].first, 4);
        else
            w.bytes(std::span(reinterpret_cast<const std::uint8_t *>("  \0\0"), 4));
    }
    for (std::size_t slot = 0; slot < kLibraryElementSlots; ++slot)
        w.u8(slot < spec.elements.size() ? spec.elements[slot].second : 0);

    if (spec.kind == Kind::Super) {
        w.zeros(2);   // super-alloy records start at 0xD0
        // Each super-alloy record is a 20-byte name, 32 floats, the sources byte and 3 spare bytes
        // (152).
        for (const auto &alloy : spec.alloys) {
            w.fixedText(alloy.name, kAlloyNameSize);
            for (std::size_t slot = 0; slot < kLibraryElementSlots; ++slot)
                w.f32(slot < alloy.values.size() ? alloy.values[slot] : 0.0f);
            w.u8(alloy.sources);
            w.zeros(3);
        }
    } else {
        // Normal and Additional share this record: per slot a minimum, a maximum and a zero word,
        // then a spare word, sources and a spare byte (216).
        for (const auto &alloy : spec.alloys) {
            w.fixedText(alloy.name, kAlloyNameSize);
            for (std::size_t slot = 0; slot < kLibraryElementSlots; ++slot) {
                w.i16(slot < alloy.minimum.size() ? alloy.minimum[slot] : 0);
                w.i16(slot < alloy.maximum.size() ? alloy.maximum[slot] : 0);
                w.i16(0);
            }
            w.i16(0);
            w.u8(alloy.sources);
            w.u8(0);
        }
    }
    return w.take();
}
