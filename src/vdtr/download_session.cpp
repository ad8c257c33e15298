/*
 * Opens the reading file by path for each step, insists that it is a regular file, and closes it
 * again before returning. Start either writes a header and an empty table into an empty file, or
 * checks an existing file's version and walks its records to rebuild m_table, the reading count
 * and the table's offset. AddReading first confirms that the table still sits where m_nextReading
 * says, scanning again if it does not. It then files the reading's names, appends the
 * head-plus-body record, the rebuilt table and the header, and puts the old bytes back if a write
 * fails. After each stored reading the CSV copy is rebuilt when that is switched on.
 */
#include "vdtr/download_session.h"

#include "common/byte_writer.h"
#include "common/paths.h"
#include "common/prompter.h"
#include "common/read_only_file.h"
#include "common/text.h"
#include "readings/reading_body.h"
#include "readings/reading_file_tail.h"
#include "readings/reading_walk.h"
#include "vdtr/csv_export.h"
#include "vdtr/download_settings.h"
#include "vdtr/download_walk.h"
#include "vdtr/messages.h"
#include "vdtr/remote_mode_names.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Caps the name AnalyzerNameInBlock returns: a block with no NUL in its first 32 bytes gives all
// 32 of them.
constexpr std::size_t kAnalyzerNameSize = 32;
// Version, header, the 300-byte block, the version text and 16 bytes: what the download
// writes of the first 1024 bytes, the rest staying as the file has it.
constexpr std::size_t kWrittenHeaderSize = 518;
// Written into compressedSpectra of every header BuildHeader makes.
constexpr std::uint16_t kDownloadHeaderWord = 0x1122;
// Written into writerFlag of every header BuildHeader makes.
constexpr std::uint8_t kDownloadWriterFlag = 2;
// CheckAnalyzer reads this many bytes, up to the end of a version-5 information block; a shorter
// file simply yields fewer.
constexpr std::size_t kCheckedHeaderSize = kAnalyzerInfoFileOffset + kAnalyzerInfoSizeV5;
// The head's type byte for a mode that GetReadingType reports as unlisted (a negative type).
constexpr std::uint8_t kUnlistedTypeByte = 0xFF;
// A reading's place and the table's must fit the header's 32-bit offset.
constexpr std::uint64_t kLargestTableOffset = std::numeric_limits<std::uint32_t>::max();

CivilDateTime localNow()
{
    // std::tm counts years from 1900 and months from 0, hence the +1900 and +1 below; for example,
    // May 2006 arrives as tm_year 106 and tm_mon 4.
    const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&t, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

// Opens without waiting on a device or a pipe; only a regular file is accepted.
int openRegular(const std::string &path, int flags, mode_t mode = 0666)
{
    // O_NONBLOCK keeps open from hanging on a FIFO or a device before fstat can reject it;
    // O_CLOEXEC keeps the descriptor out of child processes.
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, mode);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        // Set so that callers testing errno (ENOENT, EEXIST) or showing its reason do not see a
        // leftover value from fstat or open.
        errno = EINVAL;
        return -1;
    }
    return fd;
}

std::uint64_t fileSize(int fd)
{
    struct stat st {};
    // A failed fstat reads as size 0, which Start treats as a file needing a fresh header.
    return ::fstat(fd, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

bool isCurrentVersion(float version)
{
    return version == 4.0f || version == 5.0f;
}

} // namespace

std::string AnalyzerNameInBlock(std::span<const std::uint8_t> block)
{
    // A block shorter than 32 bytes is taken whole; an empty block gives an empty name.
    const auto field = block.first(std::min(block.size(), kAnalyzerNameSize));
    const auto end = std::find(field.begin(), field.end(), 0);
    return std::string(field.begin(), end);
}

CDownloadSession::CDownloadSession(Prompter &prompter, std::string path)
    : now(localNow), m_prompter(prompter), m_path(std::move(path))
{
    Reset();
}

void CDownloadSession::Reset()
{
    m_readingCount = 0;
    m_info = {};
    m_nextReading = 0;
    m_started = false;
}

void CDownloadSession::SetAnalyzerInfo(const RemoteAnalyzerInfo &info)
{
    m_info = info;
}

std::string CDownloadSession::analyzerName() const
{
    return AnalyzerNameInBlock(m_info.info);
}

bool CDownloadSession::CheckAnalyzer(const std::string &path)
{
    const int fd = openRegular(path, O_RDONLY);
    if (fd < 0) {
        if (errno == ENOENT)
            return true;
        m_prompter.show(PromptIcon::None, msg::kErrorOpeningFile);
        return false;
    }
    std::vector<std::uint8_t> head(kCheckedHeaderSize, 0);
    const std::size_t got = readAt(fd, 0, head);
    ::close(fd);
    // Too short to hold any of the information block, so there is no name to compare and the file
    // is accepted.
    if (got <= kAnalyzerInfoFileOffset)
        return true;
    const std::string onFile = AnalyzerNameInBlock(std::span(head).subspan(kAnalyzerInfoFileOffset,
                                                                            got - kAnalyzerInfoFileOffset));
    const std::string connected = analyzerName();
    // An empty name on either side cannot prove another analyzer, so only two differing non-empty
    // names refuse the file.
    if (onFile.empty() || connected.empty() || onFile == connected)
        return true;
    m_prompter.show(PromptIcon::None, formatText(msg::kAnotherAnalyzer, onFile.c_str(), connected.c_str()));
    return false;
}

bool CDownloadSession::Start()
{
    // Cleared first so a failed Start also stops a session that was running before.
    m_started = false;
    if (notifyVdt)
        notifyVdt();
    // Emptied so the scan below fills the table only with names from this file's own records.
    m_table = CDataFieldTable();

    bool created = true;
    // O_EXCL tells whether this call made the file, so a failed first write unlinks only a file it
    // created itself.
    int fd = openRegular(m_path, O_RDWR | O_CREAT | O_EXCL);
    if (fd < 0 && errno == EEXIST) {
        created = false;
        fd = openRegular(m_path, O_RDWR);
    }
    if (fd < 0) {
        showOpenFailure(errno);
        return false;
    }
    if (fileSize(fd) == 0) {
        // A new file is a valid reading file at once: its header and an empty table.
        if (WriteHeaderAndTable(fd, 0, kReadingFileHeaderSize) != 0) {
            // Reports how far the file got, capped at the header size.
            const auto reached = static_cast<int>(std::min<std::uint64_t>(fileSize(fd), kReadingFileHeaderSize));
            ::ftruncate(fd, 0);
            ::close(fd);
            if (created)
                ::unlink(m_path.c_str());
            m_prompter.show(PromptIcon::None, formatText(msg::kFilePointerError, reached));
            return false;
        }
        m_readingCount = 0;
        // The empty table sits right after the header, so the first reading takes its place.
        m_nextReading = kReadingFileHeaderSize;
    } else if (!ScanExistingFile(fd)) {
        ::close(fd);
        return false;
    }
    ::close(fd);
    m_started = true;
    return true;
}

void CDownloadSession::showOpenFailure(int error) const
{
    m_prompter.show(PromptIcon::None, formatText(msg::kErrorOpeningTheFileWhy, pathForMessage(m_path).c_str(),
                                                 std::strerror(error)));
}

bool CDownloadSession::ScanExistingFile(int fd)
{
    std::array<std::uint8_t, 4> version{};
    if (fileSize(fd) < kReadingFileHeaderSize || readAt(fd, 0, version) != version.size()) {
        m_prompter.show(PromptIcon::Information, msg::kVdtInvalidFile);
        return false;
    }
    ByteReader r(version);
    // The first four bytes hold the file version as a float; only 4.0 and 5.0 are continued.
    if (!isCurrentVersion(r.f32())) {
        m_prompter.show(PromptIcon::Information, msg::kVdtInvalidFile);
        return false;
    }
    // Each record's names go into m_table through CollectNames while the walk finds the reading
    // count and the table's offset.
    const DownloadWalk walk = walkDownloadedRecords(m_path, [this](const ReadingBodyView &body) { CollectNames(body); });
    if (walk.end == DownloadWalkEnd::Truncated) {
        m_prompter.show(PromptIcon::None, msg::kUnexpectedErrorN460);
        return false;
    }
    if (walk.end == DownloadWalkEnd::Corrupt || walk.tableOffset > kLargestTableOffset) {
        m_prompter.show(PromptIcon::None, msg::kInvalidOrCorruptReading);
        return false;
    }
    m_readingCount = static_cast<std::uint32_t>(walk.records);
    // The next record overwrites the old table, which AppendRecord saves first.
    m_nextReading = walk.tableOffset;
    return true;
}

bool CDownloadSession::AddReading(std::span<const std::uint8_t> body)
{
    if (!m_started)
        return false;
    const auto view = ReadingBodyView::open(body);
    // The body's own length field must match the bytes received, so trailing or missing bytes are
    // refused.
    if (!view || view->length() != body.size()) {
        m_prompter.show(PromptIcon::None, msg::kInvalidOrCorruptReading);
        return false;
    }
    const int fd = openRegular(m_path, O_RDWR);
    if (fd < 0) {
        showOpenFailure(errno);
        return false;
    }
    // Checked before CollectNames because a rescan resets m_table; this reading's names are then
    // added to the rebuilt table.
    if (!StillWhereItWas(fd)) {
        ::close(fd);
        return false;
    }
    // Restored if the write fails, so a refused reading leaves no names in later tables.
    const CDataFieldTable namesBefore = m_table;
    CollectNames(*view);

    READING_HEAD head;
    head.readingNumber = static_cast<std::uint16_t>(view->number());
    const std::int32_t type = GetReadingType(view->modeId());
    head.readingType = type < 0 ? kUnlistedTypeByte : static_cast<std::uint8_t>(type);
    head.spectraCount = static_cast<std::uint8_t>(view->spectraCount());
    ByteWriter record(READING_HEAD_SIZE + body.size());
    writeReadingHead(record, head);
    record.bytes(body);

    // Example: with m_nextReading 2000 and a 600-byte body, the 648-byte record puts the new table
    // at 2648.
    const std::uint64_t tableAt = m_nextReading + record.size();
    // EFBIG stands in for a system error when the table would pass the header's 32-bit offset, and
    // is shown in the same way.
    const int error = tableAt <= kLargestTableOffset ? AppendRecord(fd, record.bytes(), tableAt) : EFBIG;
    if (error != 0) {
        // The reading does not count, and leaves no name behind.
        m_table = namesBefore;
        ::close(fd);
        m_prompter.show(PromptIcon::None, formatText(msg::kWriteDataFailedWhy, error, std::strerror(error)));
        return false;
    }
    ::close(fd);
    m_nextReading = tableAt;
    ++m_readingCount;
    // Runs only after the reading is counted, so the copy includes it; a CSV failure does not undo
    // the stored reading.
    ExportCsv();
    return true;
}

bool CDownloadSession::StillWhereItWas(int fd)
{
    // Another program (VDT saving the file) may have rewritten it since the last reading:
    // then its records are scanned again, so that the next one goes where its table is now.
    std::array<std::uint8_t, 4> tableOffset{};
    std::array<std::uint8_t, 4> signature{};
    std::uint32_t offset = 0;
    // Continues only when the header still points at m_nextReading and a table signature starts
    // there.
    if (readAt(fd, kTableOffsetFileOffset, tableOffset) == tableOffset.size() &&
        readU32At(tableOffset, 0, offset) && offset == m_nextReading &&
        readAt(fd, m_nextReading, signature) == signature.size() && isTableSignature(signature))
        return true;
    // ScanExistingFile refills the table through CollectNames, so the old names are dropped first
    // to avoid keeping stale ones.
    m_table = CDataFieldTable();
    if (ScanExistingFile(fd))
        return true;
    // Stopped so that later AddReading calls are refused until Start succeeds again.
    m_started = false;
    return false;
}

int CDownloadSession::AppendRecord(int fd, std::span<const std::uint8_t> record, std::uint64_t tableAt) const
{
    // m_table already holds the new reading's names, and the header counts the reading before
    // m_readingCount is increased.
    const auto table = BuildTable();
    const auto header = BuildHeader(m_readingCount + 1, static_cast<std::uint32_t>(tableAt));
    // What the file holds now where the new bytes go: its header and its table (which may
    // be another program's, with lists this download would not write), to put back should
    // a write fail after all.
    const std::uint64_t size = fileSize(fd);
    std::vector<std::uint8_t> oldHeader(header.size());
    // Everything from m_nextReading to the end of the file; nothing when the file ends there.
    std::vector<std::uint8_t> oldTable(size > m_nextReading ? size - m_nextReading : 0);
    // A short read gives EIO before any byte has been written.
    if (readAt(fd, 0, oldHeader) != oldHeader.size() || readAt(fd, m_nextReading, oldTable) != oldTable.size())
        return EIO;
    // Every block the reading and the new table need is taken before an old byte is
    // overwritten: a full disk or a file size limit fails here, with the file untouched.
    if (const int error = reserveRoom(fd, tableAt + table.size()))
        return error;
    // Record and table go first and the header last, so the header points at the new table only
    // once that table is written.
    int error = writeRecordAndTableAt(fd, m_nextReading, record, table);
    if (error == 0)
        error = writeAllAt(fd, 0, header);
    if (error != 0) {
        // Only the device itself fails here (an I/O error); what it still takes goes back.
        writeRecordAndTableAt(fd, m_nextReading, {}, oldTable);
        writeAllAt(fd, 0, oldHeader);
    }
    return error;
}

int CDownloadSession::WriteHeaderAndTable(int fd, std::uint32_t readingCount, std::uint32_t tableOffset) const
{
    // Same order as AppendRecord: the table first, then the header that points at it.
    if (const int error = writeRecordAndTableAt(fd, tableOffset, {}, BuildTable()))
        return error;
    return writeAllAt(fd, 0, BuildHeader(readingCount, tableOffset));
}

std::int32_t CDownloadSession::GetReadingType(std::int32_t modeId)
{
    return GetDownloadReadingType(modeId, m_prompter);
}

void CDownloadSession::AddDataFieldName(std::int32_t type, const std::string &rawName)
{
    // Trailing spaces are dropped, and a blank name is not filed.
    const std::string name = trimRight(rawName);
    if (name.empty())
        return;
    auto &all = m_table.allTypes().dataFields;
    // The all-types list keeps first-seen order with no duplicates, and so does each type's list
    // below.
    if (std::find(all.begin(), all.end(), name) == all.end())
        all.push_back(name);
    if (!m_table.TypeHoldsDataField(type, name))
        m_table.AddTypeDataField(type, name);
}

std::int32_t CDownloadSession::CollectNames(const ReadingBodyView &body)
{
    // An unlisted mode still gets an entry under type -1.
    const std::int32_t type = GetReadingType(body.modeId());
    if (!m_table.HasType(type))
        m_table.AddType(type);
    auto &results = m_table.allTypes().results;
    for (int i = 0; i < body.resultCount(); ++i) {
        const std::string name = trimRight(body.result(i).name);
        if (name.empty())
            continue;
        if (std::find(results.begin(), results.end(), name) == results.end())
            results.push_back(name);
        if (!m_table.TypeHoldsResult(type, name))
            m_table.AddTypeResult(type, name);
    }
    for (int i = 0; i < body.userFieldCount(); ++i)
        AddDataFieldName(type, body.userField(i).name);
    for (std::size_t i = 0; i < kDataFieldCount; ++i)
        AddDataFieldName(type, body.dataField(i).name);
    return type;
}

std::vector<std::uint8_t> CDownloadSession::BuildHeader(std::uint32_t readingCount, std::uint32_t tableOffset) const
{
    // A firmware version text starting with '4' is a 4.0 analyzer, whose files carry the
    // short information block.
    const float version = m_info.versionText[0] == '4' ? 4.0f : 5.0f;
    READING_FILE_HEADER header;
    header.compressedSpectra = kDownloadHeaderWord;
    header.version = version;
    const auto versionText = std::span(m_info.versionText);
    const auto textEnd = std::find(versionText.begin(), versionText.end(), 0);
    setFixedFieldText(header.cpuVersion, std::string(versionText.begin(), textEnd));
    header.readingCount = readingCount;
    // The now hook lets the recorded date be chosen by the caller; localNow serves when none is
    // set.
    header.downloadDate = makeOleDateTime(now ? now() : localNow());
    header.tableOffset = tableOffset;
    header.writerFlag = kDownloadWriterFlag;

    ByteWriter w(kWrittenHeaderSize);
    w.f32(version);
    writeReadingFileHeader(w, header);
    // analyzerInfoSize picks the block length for the version, so a 4.0 file gets the shorter
    // block and more zero padding below.
    w.bytes(std::span(m_info.info).first(analyzerInfoSize(version)));
    w.bytes(m_info.versionText);
    w.bytes(m_info.extra);
    // Pads to 518 bytes whatever the block size was, so the header always has the same length.
    w.zeros(kWrittenHeaderSize - w.size());
    return w.take();
}

std::vector<std::uint8_t> CDownloadSession::BuildTable() const
{
    // The third list stays empty: the download hides no column.
    const NameList none;
    ByteWriter w;
    // The four bytes StillWhereItWas looks for at the table's offset.
    w.text(std::string_view(kDataFieldTableSignature, 4));
    writeNameList(w, m_table.allTypes().dataFields);
    writeNameList(w, m_table.allTypes().results);
    writeNameList(w, none);
    // One block per type, in the order CollectNames first met the types.
    for (const auto &entry : m_table.entries())
        writeTypeBlock(w, entry.type, entry.dataFields, entry.results, none);
    return w.take();
}

void CDownloadSession::ExportCsv()
{
    // Nothing is written when the copy is off or no CSV path follows from the file's path.
    if (!m_saveToCsv)
        return;
    const auto csvPath = CsvPathFor(m_path);
    if (!csvPath)
        return;
    CCsvExport csv(m_prompter);
    if (csv.Open(m_path, *csvPath, analyzerName()))
        csv.Export();
}
