/*
 * Reads and writes the tag, the header and the alloy record layouts field by field through
 * ByteReader and ByteWriter, so each size follows from the field order. The tag is 4+4+2 = 10
 * bytes, the header 32+2+2+128+32 = 196, a record 20+32×6+4 = 216, a super-alloy record 20+128+1+3
 * = 152 and an old record 20+22×4+4 = 112. Old records are only read, never written. Beside these
 * sit the 125-entry symbol table, the 24 default element slots that makeWorkingHeader uses, and
 * helpers that turn tags, versions and source bits into text.
 */
#include "vdtl/library_records.h"

#include "common/text.h"

#include <cstring>

namespace {
template <std::size_t N>
void readField(ByteReader &r, std::array<char, N> &field)
{
    const auto bytes = r.bytes(N);
    // When fewer than N bytes remain, the field is left as it was (zero in a freshly built record)
    // rather than half filled.
    if (bytes.size() == N)
        std::memcpy(field.data(), bytes.data(), N);
}

// A text field goes out with its terminator: the last byte is always zero, so a name read
// without one is cut to what the field can hold.
template <std::size_t N>
void writeTerminatedField(ByteWriter &w, const std::array<char, N> &field)
{
    // A 20-byte name that holds 20 characters goes out as its first 19 and a NUL; the record in
    // memory keeps all 20.
    auto copy = field;
    copy[N - 1] = '\0';
    w.bytes({reinterpret_cast<const std::uint8_t *>(copy.data()), N});
}

template <std::size_t N>
void writeRawField(ByteWriter &w, const std::array<char, N> &field)
{
    // Tag and version are written as they stand, with no terminator, so a 4-letter tag fills its
    // whole field.
    w.bytes({reinterpret_cast<const std::uint8_t *>(field.data()), N});
}

constexpr std::array<const char *, 125> kSymbols = {
    " ",   "H",   "He",  "Li",  "Be",  "B",   "C",   "N",   "O",   "F",   "Ne",  "Na",  "Mg",  "Al",  "Si",
    "P",   "S",   "Cl",  "Ar",  "K",   "Ca",  "Sc",  "Ti",  "V",   "Cr",  "Mn",  "Fe",  "Co",  "Ni",  "Cu",
    "Zn",  "Ga",  "Ge",  "As",  "Se",  "Br",  "Kr",  "Rb",  "Sr",  "Y",   "Zr",  "Nb",  "Mo",  "Tc",  "Ru",
    "Rh",  "Pd",  "Ag",  "Cd",  "In",  "Sn",  "Sb",  "Te",  "I",   "Xe",  "Cs",  "Ba",  "La",  "Ce",  "Pr",
    "Nd",  "Pm",  "Sm",  "Eu",  "Gd",  "Tb",  "Dy",  "Ho",  "Er",  "Tm",  "Yb",  "Lu",  "Hf",  "Ta",  "W",
    "Re",  "Os",  "Ir",  "Pt",  "Au",  "Hg",  "Tl",  "Pb",  "Bi",  "Po",  "At",  "Rn",  "Fr",  "Ra",  "Ac",
    "Th",  "Pa",  "U",   "Np",  "Pu",  "Am",  "Cm",  "Bk",  "Cf",  "COH", "COM", "Bal", "Alc", "CPa", "Bm1",
    "Bm2", "CHa", "Z1",  "La1", "Lb1", "LC1", "Ka1", "KC1", "Kb1", "Kb2", "M1",  "M2",  "M3",  "M4",  "Br1",
    "Br2", "Br3", "Br4", "Br5", "Rt"};

struct DefaultSlot {
    const char *symbol;
    std::uint8_t atomicNumber;
};
// These fill the first 24 of a working header's 32 element slots; slots 24 to 31 are left blank.
constexpr std::array<DefaultSlot, 24> kDefaultSlots = {{
    {"Ti", 22}, {"V", 23},  {"Cr", 24}, {"Mn", 25}, {"Fe", 26}, {"Co", 27}, {"Ni", 28}, {"Cu", 29},
    {"Hf", 72}, {"Zn", 30}, {"Ta", 73}, {"W", 74},  {"Se", 34}, {"Pb", 82}, {"Re", 75}, {"Bi", 83},
    {"Zr", 40}, {"Nb", 41}, {"Mo", 42}, {"Al", 13}, {"Ag", 47}, {"Pd", 46}, {"Sn", 50}, {"Sb", 51},
}};

// Drops only space characters; other blanks such as tabs stay.
std::string withoutBlanks(std::string_view text)
{
    std::string out;
    for (char c : text)
        if (c != ' ')
            out += c;
    return out;
}
} // namespace

LIBRARY_TAG readLibraryTag(ByteReader &r)
{
    LIBRARY_TAG t;
    readField(r, t.tag);
    readField(r, t.version);
    // The tag's count is unsigned, while the header keeps its own count in a signed 16-bit field.
    t.alloyCount = r.u16();
    return t;
}

void writeLibraryTag(ByteWriter &w, const LIBRARY_TAG &t)
{
    writeRawField(w, t.tag);
    writeRawField(w, t.version);
    w.u16(t.alloyCount);
}

LIBRARY_HEADER readLibraryHeader(ByteReader &r)
{
    LIBRARY_HEADER h;
    readField(r, h.name);
    h.alloyCount = r.i16();
    h.elementCount = r.i16();
    for (auto &symbol : h.symbols)
        readField(r, symbol);
    for (auto &z : h.atomicNumbers)
        z = r.u8();
    return h;
}

void writeLibraryHeader(ByteWriter &w, const LIBRARY_HEADER &h)
{
    // Names and symbols get a forced terminator, unlike the tag fields.
    writeTerminatedField(w, h.name);
    w.i16(h.alloyCount);
    w.i16(h.elementCount);
    for (const auto &symbol : h.symbols)
        writeTerminatedField(w, symbol);
    for (auto z : h.atomicNumbers)
        w.u8(z);
}

ALLOY_RECORD readAlloyRecord(ByteReader &r)
{
    ALLOY_RECORD a;
    readField(r, a.name);
    for (auto &e : a.elements) {
        e.min = r.i16();
        e.max = r.i16();
        e.spare = r.i16();
    }
    a.reserved = r.i16();
    a.sources = r.u8();
    a.last = r.u8();
    return a;
}

void writeAlloyRecord(ByteWriter &w, const ALLOY_RECORD &a)
{
    writeTerminatedField(w, a.name);
    for (const auto &e : a.elements) {
        w.i16(e.min);
        w.i16(e.max);
        w.i16(e.spare);
    }
    w.i16(a.reserved);
    w.u8(a.sources);
    w.u8(a.last);
}

SUPER_ALLOY_RECORD readSuperAlloyRecord(ByteReader &r)
{
    SUPER_ALLOY_RECORD a;
    readField(r, a.name);
    for (auto &v : a.values)
        v = r.f32();
    a.sources = r.u8();
    for (auto &b : a.tail)
        b = r.u8();
    return a;
}

void writeSuperAlloyRecord(ByteWriter &w, const SUPER_ALLOY_RECORD &a)
{
    writeTerminatedField(w, a.name);
    for (float v : a.values)
        w.f32(v);
    w.u8(a.sources);
    for (auto b : a.tail)
        w.u8(b);
}

OLD_ALLOY_RECORD readOldAlloyRecord(ByteReader &r)
{
    OLD_ALLOY_RECORD a;
    readField(r, a.name);
    for (auto &e : a.elements) {
        e.min = r.i16();
        e.max = r.i16();
    }
    a.reserved = r.i16();
    a.sources = r.u8();
    a.last = r.u8();
    return a;
}

std::string tagText(const LIBRARY_TAG &t)
{
    // Takes all four bytes, NULs included, so a tag shorter than four letters never equals a
    // 4-letter string such as "VDRG".
    return std::string(t.tag.data(), t.tag.size());
}

std::string versionText(const LIBRARY_TAG &t)
{
    return fixedFieldText(t.version);
}

LIBRARY_TAG makeTag(std::string_view tag, std::string_view version, std::uint16_t alloyCount)
{
    LIBRARY_TAG t;
    // Copies at most 4 characters of each text; longer text is cut, and the rest of a shorter one
    // stays zero.
    for (std::size_t i = 0; i < t.tag.size() && i < tag.size(); ++i)
        t.tag[i] = tag[i];
    for (std::size_t i = 0; i < t.version.size() && i < version.size(); ++i)
        t.version[i] = version[i];
    t.alloyCount = alloyCount;
    return t;
}

std::string_view tagOfKind(LibraryKind kind)
{
    switch (kind) {
    case LibraryKind::SuperAlloy:
        return kTagSuperAlloy;
    case LibraryKind::Additional:
        return kTagAdditional;
    case LibraryKind::Normal:
        break;
    }
    return kTagNormal;
}

std::string versionTextOf(float version)
{
    // 4.0 prints as "4.00"; 100.5 prints as "100.50" and is cut to "100.".
    return formatText("%3.2f", static_cast<double>(version)).substr(0, 4);
}

int boundedElementCount(const LIBRARY_HEADER &h)
{
    // -3 gives 0 and 40 gives 32, so the result can index symbols and atomicNumbers.
    if (h.elementCount < 0)
        return 0;
    return h.elementCount > kElementSlots ? kElementSlots : h.elementCount;
}

LIBRARY_HEADER makeWorkingHeader()
{
    LIBRARY_HEADER h;
    setFixedFieldText(h.name, "AlloyLibDefault.alb");
    h.alloyCount = 1;
    // All 32 slots count as elements, including the 8 blank ones past the default table (two
    // spaces, atomic number 0).
    h.elementCount = kElementSlots;
    for (int i = 0; i < kElementSlots; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        if (slot < kDefaultSlots.size()) {
            setFixedFieldText(h.symbols[slot], kDefaultSlots[slot].symbol);
            h.atomicNumbers[slot] = kDefaultSlots[slot].atomicNumber;
        } else {
            setFixedFieldText(h.symbols[slot], "  ");
            h.atomicNumbers[slot] = 0;
        }
    }
    return h;
}

const std::array<const char *, 125> &symbolTable()
{
    return kSymbols;
}

int findAtomicNumber(std::string_view symbol)
{
    const std::string wanted = withoutBlanks(symbol);
    // The index is the atomic number: "Fe " reduces to "Fe" and returns 26. A blank or empty
    // symbol reduces to the empty string and matches the " " entry at 0, so it cannot be told
    // apart from a symbol that is absent.
    for (std::size_t i = 0; i < kSymbols.size(); ++i)
        if (withoutBlanks(kSymbols[i]) == wanted)
            return static_cast<int>(i);
    return 0;
}

std::string sourceBitsText(std::uint8_t sources)
{
    std::string text;
    // Bits 0 to 5 are named, so 5 gives "FE55|AM241"; bits 6 and 7 add nothing, so 0xC0 gives an
    // empty string.
    for (std::size_t bit = 0; bit < kSourceNames.size(); ++bit) {
        if (sources & (1u << bit)) {
            if (!text.empty())
                text += '|';
            text += kSourceNames[bit];
        }
    }
    return text;
}

std::string SourcesToText(std::uint8_t sources)
{
    // Only the value 0 gives "NOSOURCE"; a value with only unnamed bits still gives an empty text.
    return sources == 0 ? std::string(kNoSourceName) : sourceBitsText(sources);
}

ALLOY_RECORD makeAlloy(std::string_view name)
{
    ALLOY_RECORD a;
    // Every element range and the source bits start at zero.
    setFixedFieldText(a.name, name);
    return a;
}

SUPER_ALLOY_RECORD makeSuperAlloy(std::string_view name)
{
    SUPER_ALLOY_RECORD a;
    setFixedFieldText(a.name, name);
    return a;
}
