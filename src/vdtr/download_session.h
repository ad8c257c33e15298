#pragma once
// The reading file the remote control writes while a download is started: every reading
// the analyzer pushes goes in as a record (a 48-byte head made here, then the body as it
// came), with the header and the "VDTH" table rewritten after it, so that the file is a
// valid reading file after every reading. A file that already holds readings of the same
// analyzer is continued: its records are scanned for their names and the next reading
// takes the old table's place. The file is opened and closed around each step, and scanned
// again when something else has rewritten it in between.
//
// Every call runs on one thread (the download's worker); only started() may be asked
// from anywhere.

#include "readings/data_field_table.h"
#include "readings/reading_records.h"
#include "vdtr/analyzer_identity.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

class Prompter;
class ReadingBodyView;

// The analyzer's name: the text at the start of an information block, up to its NUL and
// at most 32 bytes (its serial-number field).
std::string AnalyzerNameInBlock(std::span<const std::uint8_t> block);

class CDownloadSession {
public:
    CDownloadSession(Prompter &prompter, std::string path);

    // No reading, nothing known of the analyzer, not started (also on Disconnect).
    void Reset();
    // What R_ANALYZER_INFO brought: the information block, the version text and the 16
    // bytes after it.
    void SetAnalyzerInfo(const RemoteAnalyzerInfo &info);

    // Whether the file may take this analyzer's readings: a missing or empty file, or one
    // without an analyzer name, may; one of another analyzer may not ("The selected file
    // contains data from another analyzer...").
    bool CheckAnalyzer(const std::string &path);
    // Prepares the file at path(): a new one gets its header and an empty table, an
    // existing one is scanned. Started only when that worked; a failure is shown.
    bool Start();
    // Appends one reading body as the analyzer sent it. Only while started; a body whose
    // length field is not its size, or whose sections or counts reach outside it, is
    // refused ("Invalid or corrupt reading found!"). A failed write leaves the file as it
    // was before the reading, byte for byte and with its time where the room was missing,
    // and is shown with the system's reason; the reading is then not counted.
    bool AddReading(std::span<const std::uint8_t> body);
    // Files the reading's result, user-field and data names under its type (and over all
    // types); gives the type.
    std::int32_t CollectNames(const ReadingBodyView &body);
    // The download's reading type of a mode; an unlisted one shows its message and is -1.
    std::int32_t GetReadingType(std::int32_t modeId);

    const std::string &path() const { return m_path; }
    void SetPath(std::string path) { m_path = std::move(path); }
    bool started() const { return m_started; }
    std::uint32_t readingCount() const { return m_readingCount; }
    std::uint64_t nextReadingPosition() const { return m_nextReading; }
    const CDataFieldTable &table() const { return m_table; }
    std::string analyzerName() const;

    // Set the CSV copy on or off ("Save the readings to CSV file as well.").
    void SetSaveToCsv(bool on) { m_saveToCsv = on; }
    // Start tells a running VDT through this (nothing happens when none runs).
    std::function<void()> notifyVdt;
    // The date and time a header records as the download's.
    std::function<CivilDateTime()> now;

private:
    // "Error opening the file" with the file and the system's reason for `error`.
    void showOpenFailure(int error) const;
    bool ScanExistingFile(int fd);
    // Whether the file still ends with the table this session wrote; when not, it is
    // scanned again. False (shown) when it cannot be continued any more.
    bool StillWhereItWas(int fd);
    // The first 518 bytes of the file: version, header, the analyzer's blocks, zeros.
    std::vector<std::uint8_t> BuildHeader(std::uint32_t readingCount, std::uint32_t tableOffset) const;
    std::vector<std::uint8_t> BuildTable() const;
    // Writes the record at the next reading's place, the grown table behind it and the
    // header counting it, the room for them taken first; 0 or the errno, the file then
    // as it was.
    int AppendRecord(int fd, std::span<const std::uint8_t> record, std::uint64_t tableAt) const;
    // Header and table for readingCount readings ending at tableOffset; 0 or the errno.
    int WriteHeaderAndTable(int fd, std::uint32_t readingCount, std::uint32_t tableOffset) const;
    void AddDataFieldName(std::int32_t type, const std::string &rawName);
    void ExportCsv();

    Prompter &m_prompter;
    std::atomic<bool> m_started{false};
    std::string m_path;
    RemoteAnalyzerInfo m_info;
    CDataFieldTable m_table;
    std::uint64_t m_nextReading = 0;
    std::uint32_t m_readingCount = 0;
    std::atomic<bool> m_saveToCsv{false};
};
