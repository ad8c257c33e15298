/*
 * Setters only record choices; build() lays the file out each time it is called. It writes a
 * header placeholder, then each added item in order: a synthesized reading, or raw bytes copied as
 * they are. Next comes the table, then the header is written again with the count and table
 * offset. Body patches follow, then file patches, then truncation. Since patches come after the
 * final header, a patch over header bytes overrides the computed values. The free functions at the
 * end build typical readings and files of copies for tests.
 */
#include "support/reading_file_builder.h"

#include "common/text.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <stdexcept>

ReadingFileBuilder::ReadingFileBuilder(float version)
    : m_version(version), m_header(ReadingFileHeaderBlock::forVersion(version))
{
    // Any version other than 1.0 gets compressed spectra, writer version 5.0 and the writer flag
    // set. Tests can still change these through header() before build().
    if (version != 1.0f) {
        m_header.header.compressedSpectra = 1;
        m_header.header.writerVersion = 5.0f;
        m_header.header.writerFlag = 1;
    }
}

ReadingFileBuilder &ReadingFileBuilder::printHeader(std::string_view text)
{
    setFixedFieldText(m_header.printHeader, text);
    return *this;
}

ReadingFileBuilder &ReadingFileBuilder::printFooter(std::string_view text)
{
    setFixedFieldText(m_header.printFooter, text);
    return *this;
}

ReadingFileBuilder &ReadingFileBuilder::analyzerInfo(std::vector<std::uint8_t> bytes)
{
    m_header.analyzerInfo = std::move(bytes);
    return *this;
}

ReadingFileBuilder &ReadingFileBuilder::add(const SyntheticReading &reading)
{
    m_items.push_back({reading, {}});
    return *this;
}

ReadingFileBuilder &ReadingFileBuilder::addRaw(std::vector<std::uint8_t> bytes)
{
    // With no reading, build() copies these bytes as they stand and never gives them to the table.
    m_items.push_back({std::nullopt, std::move(bytes)});
    return *this;
}

ReadingFileBuilder &ReadingFileBuilder::hiddenColumns(NameList names)
{
    m_hidden = std::move(names);
    return *this;
}

ReadingFileBuilder &ReadingFileBuilder::excludedNames(NameList names)
{
    m_excluded = std::move(names);
    return *this;
}

ReadingFileBuilder &ReadingFileBuilder::tableBytes(std::vector<std::uint8_t> bytes)
{
    m_table = std::move(bytes);
    return *this;
}

ReadingFileBuilder &ReadingFileBuilder::noTable()
{
    m_noTable = true;
    return *this;
}

ReadingFileBuilder &ReadingFileBuilder::tableOffset(std::uint32_t offset)
{
    m_tableOffset = offset;
    return *this;
}

ReadingFileBuilder &ReadingFileBuilder::readingCount(std::uint32_t count)
{
    m_readingCount = count;
    return *this;
}

ReadingFileBuilder &ReadingFileBuilder::patch(std::uint64_t fileOffset, std::vector<std::uint8_t> bytes)
{
    m_patches.emplace_back(fileOffset, std::move(bytes));
    return *this;
}

ReadingFileBuilder &ReadingFileBuilder::patchBody(std::size_t reading, std::uint64_t bodyOffset, std::vector<std::uint8_t> bytes)
{
    m_bodyPatches.push_back({reading, bodyOffset, std::move(bytes)});
    return *this;
}

ReadingFileBuilder &ReadingFileBuilder::patchBodyU32(std::size_t reading, std::uint64_t bodyOffset, std::uint32_t value)
{
    // Little-endian: 0x01020304 becomes the bytes 04 03 02 01.
    return patchBody(reading, bodyOffset,
                     {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                      static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)});
}

ReadingFileBuilder &ReadingFileBuilder::truncateTo(std::uint64_t size)
{
    m_truncateTo = size;
    return *this;
}

namespace {

void addUnlessPresent(NameList &list, const std::string &rawName)
{
    // Empty names and names already listed are skipped, so each list keeps the first-seen order
    // without repeats.
    const std::string name = trimRight(rawName);
    if (!name.empty() && std::find(list.begin(), list.end(), name) == list.end())
        list.push_back(name);
}

void applyPatch(std::vector<std::uint8_t> &bytes, std::uint64_t offset, const std::vector<std::uint8_t> &patch)
{
    // The offset is checked before the subtraction so that size minus offset cannot go below zero.
    // Example: 100 bytes, offset 98 and a 3-byte patch throws, since 3 > 2.
    if (offset > bytes.size() || patch.size() > bytes.size() - offset)
        throw std::out_of_range("patch beyond the end of the built file");
    std::copy(patch.begin(), patch.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}

} // namespace

BuiltReadingFile ReadingFileBuilder::build() const
{
    BuiltReadingFile file;
    ByteWriter w;
    ReadingFileHeaderBlock header = m_header;
    // Written here only to take up the header's bytes, so that the record offsets below come out
    // right. It is overwritten once the count and table offset are known.
    writeReadingFileHeaderBlock(w, header); // placeholder, rewritten below

    CDataFieldTable table;
    table.allTypes().hidden = m_hidden;
    NameList v1DataFields;
    NameList v1Results;

    for (const auto &item : m_items) {
        file.recordOffsets.push_back(w.size());
        // In current files the body follows a READING_HEAD_SIZE head. In 1.0 files the record is
        // the body, so both offsets are equal. Raw items get offsets too, so patchBody indexes
        // count every added item.
        file.bodyOffsets.push_back(w.size() + (isV1() ? 0 : READING_HEAD_SIZE));
        if (!item.reading) {
            w.bytes(item.raw);
            continue;
        }
        const SyntheticReading &reading = *item.reading;
        if (isV1()) {
            w.bytes(buildReadingBodyV1(reading));
            // Names are cut to their field sizes first, so two names that differ only past that
            // length are gathered once.
            for (const auto &result : reading.results)
                addUnlessPresent(v1Results, result.name.substr(0, kResultNameSize));
            for (const auto &field : reading.userFields)
                addUnlessPresent(v1DataFields, field.name.substr(0, kUserFieldTextSize));
        } else {
            const auto record = buildReadingRecord(reading);
            // A nonzero result means the table refused the reading. Building stops rather than
            // writing a file whose table disagrees with its records.
            if (table.AddReading(record) != 0)
                throw std::invalid_argument("synthesized reading refused by its own check");
            w.bytes(record);
        }
    }

    // Recorded even with noTable(), where it is the end of the last record.
    file.tableOffset = w.size();
    if (m_table) {
        w.bytes(*m_table);
    } else if (!m_noTable) {
        if (isV1())
            writeDataFieldTableV1(w, v1DataFields, v1Results, m_hidden, m_excluded);
        else
            table.Write(w);
    }

    header.header.readingCount = m_readingCount ? *m_readingCount : static_cast<std::uint32_t>(m_items.size());
    // A 1.0 header keeps whatever table offset it already holds unless the tableOffset hook set
    // one.
    if (!isV1() || m_tableOffset)
        header.header.tableOffset = m_tableOffset ? *m_tableOffset : static_cast<std::uint32_t>(file.tableOffset);
    ByteWriter headerBytes;
    writeReadingFileHeaderBlock(headerBytes, header);
    file.bytes = w.take();
    // The header is rewritten in place over the placeholder written at the start.
    applyPatch(file.bytes, 0, headerBytes.bytes());

    // Body patches go first, so a file patch over the same bytes wins.
    for (const auto &p : m_bodyPatches) {
        if (p.reading >= file.bodyOffsets.size())
            throw std::out_of_range("patchBody of a reading that was not added");
        applyPatch(file.bytes, file.bodyOffsets[p.reading] + p.offset, p.bytes);
    }
    for (const auto &[offset, bytes] : m_patches)
        applyPatch(file.bytes, offset, bytes);
    // Truncation comes last, so every patch is checked against the full-size file.
    if (m_truncateTo && *m_truncateTo < file.bytes.size())
        file.bytes.resize(static_cast<std::size_t>(*m_truncateTo));
    return file;
}

std::filesystem::path ReadingFileBuilder::writeTo(const std::filesystem::path &path) const
{
    // bytes() runs build() anew on each call.
    writeFileBytes(path, bytes());
    return path;
}

SyntheticReading sampleReading(std::uint32_t number)
{
    SyntheticReading reading;
    reading.number = number;
    reading.modeId = ALLOY_MODE;
    reading.dataFields[0] = {"Sample", "S-" + std::to_string(number), 1.0f};
    reading.results = {{"Fe", 70.5f, 0.25f, 3.0f}, {"Ni", 9.1f, 0.12f, 3.0f}};
    reading.userFields = {{"Operator", "Lab"}};
    return reading;
}

SyntheticReading paintReading(std::uint32_t number, float depthIndex)
{
    SyntheticReading reading;
    reading.number = number;
    reading.modeId = STD_PAINT_MODE;
    reading.dataFields[0] = {"Depth Index", "", depthIndex};
    reading.results = {{"Pb", 1.5f, 0.1f, 3.0f}};
    return reading;
}

ReadingFileBuilder copiesOfOneReading(const std::vector<std::string> &lots,
                                      const std::map<std::string, std::string> &heats)
{
    std::vector<std::vector<SyntheticUserField>> fields;
    for (const std::string &lot : lots) {
        const auto heat = heats.find(lot);
        // A lot missing from heats gets "h". Example: lots {"A","B"} with heats {{"B","x"}} give A
        // Heat "h" and B Heat "x".
        fields.push_back({{"Heat", heat != heats.end() ? heat->second : "h"}, {"Lot", lot}});
    }
    return copiesWithUserFields(fields);
}

ReadingFileBuilder copiesWithUserFields(const std::vector<std::vector<SyntheticUserField>> &fieldsOfEach)
{
    ReadingFileBuilder file(5.0f);
    for (const auto &fields : fieldsOfEach) {
        // Every copy keeps number 7 and the same stamp, so the copies differ only in their user
        // fields.
        SyntheticReading r = sampleReading(7);
        r.stamp = encodeReadingStamp({2024, 6, 21, 10, 7, 0});
        r.userFields = fields;
        file.add(r);
    }
    return file;
}
