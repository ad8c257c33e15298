#pragma once
// What the download tests share: the connected analyzer's information, reading bodies as
// the analyzer sends them, and a reading file read back the way VDT reads one (header,
// the record walk with every body checked, the table at the header's offset).

#include "analyzer_sim/reading_synthesis.h"
#include "common/byte_reader.h"
#include "readings/data_field_table.h"
#include "readings/reading_body.h"
#include "readings/reading_records.h"
#include "readings/reading_walk.h"
#include "support/temp_dir.h"
#include "vdtr/analyzer_identity.h"

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

inline RemoteAnalyzerInfo analyzerInfo(const std::string &name, const std::string &version = "5.00")
{
    RemoteAnalyzerInfo info;
    for (std::size_t i = 0; i < info.info.size(); ++i)
        info.info[i] = std::uint8_t(i >= 32 ? i : 0);
    std::copy(name.begin(), name.end(), info.info.begin());
    std::copy(version.begin(), version.end(), info.versionText.begin());
    for (std::size_t i = 0; i < info.extra.size(); ++i)
        info.extra[i] = std::uint8_t(0xA0 + i);
    info.blockSize = version.starts_with('4') ? 100 : 300;
    return info;
}

// The information block as a file header carries it (300 bytes).
inline std::vector<std::uint8_t> infoBlockOf(const std::string &name)
{
    const auto info = analyzerInfo(name);
    return {info.info.begin(), info.info.end()};
}

inline std::vector<std::uint8_t> bodyOf(const SyntheticReading &reading)
{
    return buildReadingBody(reading);
}

struct ReadBackFile {
    std::vector<std::uint8_t> bytes;
    ReadingFileHeaderBlock header;
    std::vector<READING_HEAD> heads;
    std::vector<std::vector<std::uint8_t>> bodies;
    WalkResult walk;
    bool bodiesValid = true;
    DataFieldTableContents table;
};

inline ReadBackFile readBack(const std::filesystem::path &path)
{
    ReadBackFile file;
    file.bytes = readFileBytes(path);
    ByteReader r(file.bytes);
    file.header = readReadingFileHeaderBlock(r);
    file.walk = walkRecords(file.bytes, [&](const WalkedRecord &record) {
        file.heads.push_back(record.head);
        file.bodies.emplace_back(record.body.begin(), record.body.end());
        file.bodiesValid = file.bodiesValid && ReadingRecordView::open(record.record).has_value();
        return true;
    });
    const std::uint32_t tableAt = file.header.header.tableOffset;
    if (tableAt <= file.bytes.size())
        file.table = readDataFieldTable(std::span(file.bytes).subspan(tableAt));
    else
        file.table.status = TableReadStatus::Truncated;
    return file;
}

// What keeps the file from being one VDT opens, empty when nothing does: the walk must end
// at the table the header points at, the header count the records, every body check out,
// and the table read whole to the end of the file.
inline std::string readingFileProblem(const ReadBackFile &file)
{
    std::ostringstream problem;
    if (file.walk.stop != WalkStop::TableSignature)
        problem << "the walk stopped: " << describeWalkStop(file.walk.stop);
    else if (file.walk.offset != file.header.header.tableOffset)
        problem << "table at " << file.walk.offset << ", header says " << file.header.header.tableOffset;
    else if (file.header.header.readingCount != file.walk.records)
        problem << file.walk.records << " records, header counts " << file.header.header.readingCount;
    else if (!file.bodiesValid)
        problem << "a body does not check out";
    else if (file.table.status != TableReadStatus::Ok)
        problem << "the table does not read whole";
    return problem.str();
}
