/*
 * Builds four small demo libraries in memory, for steels, coppers, super alloys and a pre-4.0
 * steel file, and writes each into a folder. Grades name their elements by symbol, and each symbol
 * is placed in the slot where the default working header holds it, so a symbol the header lacks is
 * dropped. Every file goes through add, which leaves an existing file alone when its bytes differ
 * from the demo's and otherwise writes it. The first failed write ends the run with an empty list.
 * Files are written in a fixed order, so files written before a failure stay on disk.
 */
#include "vdtl/demo_library.h"

#include "common/atomic_file.h"
#include "vdtl/library_file.h"

#include <algorithm>

namespace {
struct Range {
    const char *symbol;
    int min, max;   // hundredths of a percent
};
struct Grade {
    const char *name;
    std::vector<Range> ranges;
    std::uint8_t sources;
};

int slotOf(const LIBRARY_HEADER &header, const char *symbol)
{
    // Linear scan of the header's slots; the first slot with the symbol wins, and -1 means the
    // symbol is absent.
    for (int i = 0; i < kElementSlots; ++i)
        if (fixedFieldText(header.symbols[static_cast<std::size_t>(i)]) == symbol)
            return i;
    return -1;
}

LIBRARY_HEADER headerNamed(const char *name, int alloys)
{
    LIBRARY_HEADER h = makeWorkingHeader();
    setFixedFieldText(h.name, name);
    // The count is taken from the grade list, so the header matches the number of records built
    // from it.
    h.alloyCount = static_cast<std::int16_t>(alloys);
    return h;
}

std::vector<ALLOY_RECORD> recordsOf(const LIBRARY_HEADER &header, const std::vector<Grade> &grades)
{
    std::vector<ALLOY_RECORD> records;
    for (const auto &g : grades) {
        // Elements a grade does not list keep whatever makeAlloy gave them.
        ALLOY_RECORD a = makeAlloy(g.name);
        for (const auto &r : g.ranges) {
            const int slot = slotOf(header, r.symbol);
            if (slot >= 0) {
                // The figures are hundredths of a percent: {"Cr", 1800, 2000} stores a chromium
                // range of 18.00 to 20.00 percent.
                a.elements[static_cast<std::size_t>(slot)].min = static_cast<std::int16_t>(r.min);
                a.elements[static_cast<std::size_t>(slot)].max = static_cast<std::int16_t>(r.max);
            }
        }
        a.sources = g.sources;
        records.push_back(a);
    }
    return records;
}

bool writeFile(const std::filesystem::path &path, const std::vector<std::uint8_t> &bytes, std::string &error)
{
    AtomicFile file(path);
    // A failure in open, write or commit reports the path and the file's own error text.
    if (!file.open() || !file.write(bytes) || !file.commit()) {
        error = path.string() + ": " + file.error();
        return false;
    }
    return true;
}

// A file at path that is not byte for byte what the demo writes there: the user's (a
// library saved with changes, or a file of the same name), never written over.
bool holdsOtherBytes(const std::filesystem::path &path, const std::vector<std::uint8_t> &bytes)
{
    std::error_code ec;
    // A failed status check counts as no file, and the demo is then written there.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec)))
        return false;
    std::string contents;
    std::string error;
    // A file that exists but cannot be read counts as the user's, so it is kept rather than
    // written over.
    if (!readWholeFile(path, contents, error))
        return true;
    // The four-iterator std::equal also compares lengths, so a file that is shorter or longer than
    // the demo bytes counts as different.
    return !std::equal(contents.begin(), contents.end(), bytes.begin(), bytes.end(),
                       [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}
} // namespace

std::vector<std::filesystem::path> writeDemoLibraries(const std::filesystem::path &folder, std::string &error,
                                                      std::vector<std::filesystem::path> *kept)
{
    std::error_code ec;
    // A failure here is not reported; it shows up as the first write's error.
    std::filesystem::create_directories(folder, ec);
    const std::vector<Grade> steels = {
        {"304", {{"Cr", 1800, 2000}, {"Ni", 800, 1050}, {"Mn", 0, 200}, {"Fe", 6600, 7400}}, 0x05},
        {"304L", {{"Cr", 1800, 2000}, {"Ni", 800, 1200}, {"Mn", 0, 200}, {"Fe", 6500, 7400}}, 0x05},
        {"316", {{"Cr", 1600, 1800}, {"Ni", 1000, 1400}, {"Mo", 200, 300}, {"Fe", 6200, 7000}}, 0x05},
        {"321", {{"Cr", 1700, 1900}, {"Ni", 900, 1200}, {"Ti", 30, 70}, {"Fe", 6600, 7300}}, 0x01},
        {"347", {{"Cr", 1700, 1900}, {"Ni", 900, 1300}, {"Nb", 40, 100}, {"Fe", 6500, 7300}}, 0x01},
        {"410", {{"Cr", 1150, 1350}, {"Ni", 0, 75}, {"Fe", 8400, 8800}}, 0x01},
        {"430", {{"Cr", 1600, 1800}, {"Ni", 0, 75}, {"Fe", 8000, 8400}}, 0x01},
        {"17-4PH", {{"Cr", 1500, 1750}, {"Ni", 300, 500}, {"Cu", 300, 500}, {"Nb", 15, 45}}, 0x05},
        {"Duplex 2205", {{"Cr", 2100, 2300}, {"Ni", 450, 650}, {"Mo", 250, 350}, {"Fe", 6500, 7000}}, 0x05},
        {"9Cr-1Mo", {{"Cr", 800, 1000}, {"Mo", 90, 110}, {"Fe", 8700, 9000}}, 0x04},
        {"P91", {{"Cr", 800, 950}, {"Mo", 85, 105}, {"V", 18, 25}, {"Nb", 6, 10}}, 0x04},
        {"Carbon Steel", {{"Fe", 9700, 9950}, {"Mn", 30, 150}}, 0x00},
    };
    const std::vector<Grade> coppers = {
        {"C11000", {{"Cu", 9990, 10000}}, 0x02},
        {"C17200", {{"Cu", 9700, 9850}, {"Co", 0, 60}, {"Ni", 0, 20}}, 0x02},
        {"C26000", {{"Cu", 6850, 7150}, {"Zn", 2850, 3150}, {"Pb", 0, 7}}, 0x02},
        {"C36000", {{"Cu", 6000, 6300}, {"Zn", 3350, 3700}, {"Pb", 250, 370}}, 0x02},
        {"C93200", {{"Cu", 8100, 8500}, {"Sn", 630, 750}, {"Pb", 600, 800}, {"Zn", 200, 400}}, 0x02},
    };

    std::vector<std::filesystem::path> files;
    // A kept file is still added to files, so the returned list names every demo file, whether
    // written or kept. add returns false only when a write fails.
    auto add = [&](const char *name, const std::vector<std::uint8_t> &bytes) {
        const auto path = folder / name;
        if (holdsOtherBytes(path, bytes)) {
            if (kept)
                kept->push_back(path);
        } else if (!writeFile(path, bytes, error)) {
            return false;
        }
        files.push_back(path);
        return true;
    };

    const LIBRARY_HEADER steelHeader = headerNamed("Steels.alb", static_cast<int>(steels.size()));
    // The steel records are kept because the pre-4.0 file is built from them below.
    auto steelRecords = recordsOf(steelHeader, steels);
    if (!add("Steels.alb", serializeLibraryFile(makeTag(kTagNormal, "4.00", static_cast<std::uint16_t>(steels.size())),
                                                4.0f, steelHeader, steelRecords)))
        return {};

    const LIBRARY_HEADER copperHeader = headerNamed("Coppers.clb", static_cast<int>(coppers.size()));
    if (!add("Coppers.clb",
             serializeLibraryFile(makeTag(kTagAdditional, "4.00", static_cast<std::uint16_t>(coppers.size())), 4.0f,
                                  copperHeader, recordsOf(copperHeader, coppers))))
        return {};

    struct SuperGrade {
        const char *name;
        std::vector<std::pair<const char *, float>> values;
        std::uint8_t sources;
    };
    const std::vector<SuperGrade> supers = {
        {"Inconel 600", {{"Ni", 72.0f}, {"Cr", 15.5f}, {"Fe", 8.0f}}, 0x05},
        {"Inconel 625", {{"Ni", 61.0f}, {"Cr", 21.5f}, {"Mo", 9.0f}, {"Nb", 3.6f}, {"Fe", 2.5f}}, 0x05},
        {"Inconel 718", {{"Ni", 52.5f}, {"Cr", 19.0f}, {"Fe", 18.456f}, {"Nb", 5.13f}, {"Mo", 3.05f}}, 0x05},
        {"Waspaloy", {{"Ni", 58.0f}, {"Cr", 19.5f}, {"Co", 13.5f}, {"Mo", 4.3f}}, 0x04},
        {"Haynes 188", {{"Co", 39.0f}, {"Ni", 22.0f}, {"Cr", 22.0f}, {"W", 14.0f}}, 0x0C},
    };
    const LIBRARY_HEADER superHeader = headerNamed("Superalloys.slb", static_cast<int>(supers.size()));
    std::vector<SUPER_ALLOY_RECORD> superRecords;
    for (const auto &s : supers) {
        SUPER_ALLOY_RECORD r = makeSuperAlloy(s.name);
        for (const auto &[symbol, value] : s.values) {
            // Super-alloy records hold percentages as floats, not hundredths: the slot for Ni in
            // the Inconel 600 record gets 72.0.
            const int slot = slotOf(superHeader, symbol);
            if (slot >= 0)
                r.values[static_cast<std::size_t>(slot)] = value;
        }
        r.sources = s.sources;
        superRecords.push_back(r);
    }
    if (!add("Superalloys.slb",
             serializeSuperLibraryFile(makeTag(kTagSuperAlloy, "4.00", static_cast<std::uint16_t>(supers.size())),
                                       4.0f, superHeader, superRecords)))
        return {};

    // A pre-4.0 library holds 22 slots: the default table without Se and Sb.
    std::vector<OLD_ALLOY_RECORD> old;
    // The first four steels: 304, 304L, 316 and 321.
    for (std::size_t i = 0; i < 4 && i < steelRecords.size(); ++i) {
        OLD_ALLOY_RECORD o;
        o.name = steelRecords[i].name;
        for (int slot = 0; slot < kOldElementSlots; ++slot) {
            // Old slots 0 to 11 take the same default slots; from old slot 12 on, each slot takes
            // the next default slot, so default slot 12 is skipped and old slot 21 reads default
            // slot 22.
            const int from = slot < 12 ? slot : slot + 1;
            o.elements[static_cast<std::size_t>(slot)].min = steelRecords[i].elements[static_cast<std::size_t>(from)].min;
            o.elements[static_cast<std::size_t>(slot)].max = steelRecords[i].elements[static_cast<std::size_t>(from)].max;
        }
        o.sources = steelRecords[i].sources;
        old.push_back(o);
    }
    // The old format is written with no tag or header, only the record count, the version 3.5 and
    // the records.
    if (!add("OldSteels.alb", serializeOldLibraryFile(static_cast<std::uint16_t>(old.size()), 3.5f, old)))
        return {};
    return files;
}
