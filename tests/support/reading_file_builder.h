#pragma once
// Builds whole reading files (versions 1.0, 4.0 and 5.0) from readings described in code,
// for tests. The defaults make a well-formed file; the hooks below break it on purpose.
//
//   ReadingFileBuilder file(5.0f);
//   file.add(reading).add(other).printHeader("ACME Labs");
//   const auto path = file.writeTo(dir.file("run.vdt"));
//
// Version 4.0/5.0 files get their "VDTH" table from CDataFieldTable (AddReading on every
// added reading, then Write); version-1.0 files get "VDTH" and the four lists gathered
// from their readings' result and user-field names.

#include "analyzer_sim/reading_synthesis.h"
#include "readings/data_field_table.h"
#include "readings/reading_records.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct BuiltReadingFile {
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint64_t> recordOffsets; // file offset of each record (head; body in 1.0 files)
    std::vector<std::uint64_t> bodyOffsets;   // file offset of each body
    std::uint64_t tableOffset = 0;            // where the table starts (end of file without one)
};

class ReadingFileBuilder {
public:
    explicit ReadingFileBuilder(float version = 5.0f);

    // The header as it will be written; edit any field. The reading count and the table
    // offset are filled in at build time unless set with the hooks below.
    ReadingFileHeaderBlock &header() { return m_header; }
    ReadingFileBuilder &printHeader(std::string_view text);
    ReadingFileBuilder &printFooter(std::string_view text);
    ReadingFileBuilder &analyzerInfo(std::vector<std::uint8_t> bytes);

    ReadingFileBuilder &add(const SyntheticReading &reading);
    // A record (current files) or a body (1.0 files) written exactly as given and left
    // out of the table.
    ReadingFileBuilder &addRaw(std::vector<std::uint8_t> bytes);

    // Columns the file's reports hide: the all-types hidden list (before the user-field
    // names that CDataFieldTable::Write adds), or the third list of a 1.0 file.
    ReadingFileBuilder &hiddenColumns(NameList names);
    // The fourth list of a version-1.0 file.
    ReadingFileBuilder &excludedNames(NameList names);

    // --- hooks to break the file ---
    ReadingFileBuilder &tableBytes(std::vector<std::uint8_t> bytes); // instead of the built table
    ReadingFileBuilder &noTable();                                   // end right after the last record
    ReadingFileBuilder &tableOffset(std::uint32_t offset);           // the header's, instead of the real one
    ReadingFileBuilder &readingCount(std::uint32_t count);
    // Overwrite bytes of the finished file, or of one reading's body (offset in the body).
    ReadingFileBuilder &patch(std::uint64_t fileOffset, std::vector<std::uint8_t> bytes);
    ReadingFileBuilder &patchBody(std::size_t reading, std::uint64_t bodyOffset, std::vector<std::uint8_t> bytes);
    ReadingFileBuilder &patchBodyU32(std::size_t reading, std::uint64_t bodyOffset, std::uint32_t value);
    // Cut the finished file to size bytes (a size beyond its end changes nothing).
    ReadingFileBuilder &truncateTo(std::uint64_t size);

    BuiltReadingFile build() const;
    std::vector<std::uint8_t> bytes() const { return build().bytes; }
    // Writes the file and returns its path.
    std::filesystem::path writeTo(const std::filesystem::path &path) const;

private:
    struct Item {
        std::optional<SyntheticReading> reading;
        std::vector<std::uint8_t> raw;
    };
    struct BodyPatch {
        std::size_t reading;
        std::uint64_t offset;
        std::vector<std::uint8_t> bytes;
    };

    bool isV1() const { return m_version == 1.0f; }

    float m_version;
    ReadingFileHeaderBlock m_header;
    std::vector<Item> m_items;
    NameList m_hidden;
    NameList m_excluded;
    std::optional<std::vector<std::uint8_t>> m_table;
    bool m_noTable = false;
    std::optional<std::uint32_t> m_tableOffset;
    std::optional<std::uint32_t> m_readingCount;
    std::vector<std::pair<std::uint64_t, std::vector<std::uint8_t>>> m_patches;
    std::vector<BodyPatch> m_bodyPatches;
    std::optional<std::uint64_t> m_truncateTo;
};

// A reading with typical contents for tests that need "some reading": an ALLOY reading
// with two results, a sample data field and a user field, and no spectra.
SyntheticReading sampleReading(std::uint32_t number = 1);
// A PAINT reading with its depth index in the first data field and one lead result.
SyntheticReading paintReading(std::uint32_t number, float depthIndex);
// Copies of one reading (one number and stamp) told apart only by their Lot, a user field,
// in this order; heats gives the Heat (the other user field) of a copy by its Lot, "h"
// when it names none.
ReadingFileBuilder copiesOfOneReading(const std::vector<std::string> &lots,
                                      const std::map<std::string, std::string> &heats = {});
// Copies of that reading with these user fields each, in this order.
ReadingFileBuilder copiesWithUserFields(const std::vector<std::vector<SyntheticUserField>> &fieldsOfEach);
