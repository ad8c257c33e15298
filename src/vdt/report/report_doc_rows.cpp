// The rows of a report, one for each reading of the file. Opening a report reads every
// reading once: its row gets its key and the sizes of its texts (for the columns'
// widths), and the texts themselves are made from the reading the first time they are
// wanted (ReportRowBuilder), from the file the report opened, which stays open for it;
// the rows its window shows at once get them with the load.

#include "common/byte_reader.h"
#include "common/file_messages.h"
#include "common/paths.h"
#include "common/prompter.h"
#include "common/read_only_file.h"
#include "common/text.h"
#include "readings/mode_names.h"
#include "readings/parallel_walk.h"
#include "readings/reading_records.h"
#include "readings/reading_walk.h"
#include "common/file_identity.h"
#include "vdt/report/held_reading_file.h"
#include "vdt/report/messages.h"
#include "vdt/report/reading_file_digest.h"
#include "vdt/report/report_doc.h"
#include "vdt/report/report_row_formatter.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <optional>

namespace {

// The row's texts as formatted, in the formatter's columnCount columns.
void setRowTexts(FormattedRow &formatted, std::size_t columnCount, CReportRow &row)
{
    row.m_Cells.assign(columnCount, std::string());
    for (std::size_t c = 0; c < columnCount; ++c)
        row.m_Cells[c].assign(formatted.cell(c));
    row.m_UserFieldNames = std::move(formatted.userFieldNames);
    row.m_UserFieldValues = std::move(formatted.userFieldValues);
    row.m_cPaintResult = formatted.paintResult;
}

} // namespace

// The rows' texts from the readings of the file the report loaded, which it holds open
// (HeldReadingFile): a file saved over it (a new file under the same name), deleted or
// moved leaves these readings as they were. Each row is built from its record only when
// the record still holds the bytes the load read; once one does not, or the file was
// written to, no row gets texts from it any more, so the report never shows a reading of
// the file as it is now beside readings of the file as it was.
class ReadingRowSource : public ReportRowBuilder {
public:
    ReadingRowSource(std::shared_ptr<const HeldReadingFile> file, bool versionOne,
                     const std::vector<std::string> &columns, const std::string &separator, bool showLod)
        : m_file(std::move(file)), m_versionOne(versionOne), m_formatter(columns, separator, showLod)
    {
    }

    const ReportRowFormatter &formatter() const { return m_formatter; }

    bool SourceUnchanged() const override { return m_file->StillAsLoaded(); }

    bool BuildRow(CReportRow &row) const override
    {
        thread_local std::vector<std::uint8_t> bytes;
        thread_local FormattedRow formatted;
        const HeldReadingFile::Record *record = m_file->recordAt(row.m_recordOffset);
        const bool made = record && m_file->readRecord(*record, bytes)
            && (m_versionOne ? m_formatter.FormatBodyV1(bytes, row.m_nIndex, true, formatted)
                             : m_formatter.FormatRecord(bytes, row.m_nIndex, true, formatted))
            && static_cast<std::int32_t>(formatted.number) == row.m_nReadingNo && formatted.stamp == row.m_DateTime;
        if (!made) {
            m_file->markChanged();
            return false;
        }
        setRowTexts(formatted, m_formatter.columnCount(), row);
        return true;
    }

private:
    std::shared_ptr<const HeldReadingFile> m_file;
    bool m_versionOne;
    ReportRowFormatter m_formatter;
};

namespace {

// What the load learns of one reading before its row goes into the list. It is made on
// the thread that read the reading, so that the thread adding the rows in file order
// reads only this and the row's cell sizes, not the reading's texts.
struct LoadedReading {
    std::int32_t index = 0; // 0: a reading of another type, which makes no row
    bool made = false;      // false: its body does not hold together
    bool hiddenInFile = false;
    bool modeKnown = true;
    std::uint64_t digest = 0; // of the record's bytes as read
    std::int32_t modeId = 0;
    std::unique_ptr<CReportRow> row;
};

// The reading at offset, formatted or measured into texts, as the list takes it: its
// row (with its texts when built) and the sizes of its cells, one for each column.
void loadReading(FormattedRow &texts, std::uint64_t offset, bool built, std::size_t columnCount,
                 LoadedReading &loaded, std::span<std::uint32_t> sizes)
{
    loaded.hiddenInFile = texts.hiddenInFile;
    loaded.modeKnown = texts.readingType >= 0;
    loaded.modeId = texts.modeId;
    auto row = std::make_unique<CReportRow>();
    row->m_nIndex = loaded.index;
    row->m_nReadingNo = static_cast<std::int32_t>(texts.number);
    row->m_DateTime = texts.stamp;
    row->m_recordOffset = offset;
    row->m_bTextsBuilt = built;
    if (built)
        setRowTexts(texts, columnCount, *row);
    loaded.row = std::move(row);
    for (std::size_t c = 0; c < sizes.size(); ++c)
        sizes[c] = c < texts.cells.size() ? texts.cells[c].second : 0;
}

} // namespace

void CReportDoc::ReadReadings(const std::shared_ptr<HeldReadingFile> &file, std::span<const std::uint8_t> header,
                              bool versionOne, const FileWorkHooks &hooks, int rowsShownAtOnce)
{
    const float version = [&] {
        float v = 0;
        readF32At(header, 0, v);
        return v;
    }();
    if (versionOne ? version != 1.0f : (version != 4.0f && version != 5.0f)) {
        m_prompter.show(PromptIcon::Information,
                        versionOne ? std::string(msg::kNotVersion1File)
                                   : formatText(msg::kVersionNotSupported, static_cast<double>(version), 5.0));
        return;
    }
    if (!m_list)
        return;
    std::uint32_t count = 0;
    readU32At(header, kReadingCountFileOffset, count);
    if (hooks.begin)
        hooks.begin(static_cast<int>(std::min<std::uint32_t>(count, 0x7FFFFFFF)));

    auto source = std::make_shared<ReadingRowSource>(file, versionOne, m_list->columnHeaders(), m_strSeparator,
                                                     m_nShowLOD != 0);
    const ReportRowFormatter &formatter = source->formatter();
    m_list->setRowBuilder(source);
    if (m_held)
        m_held->setOwnWriteTest({});
    m_held = file;
    std::int32_t nextIndex = m_list->itemCount() + m_list->hiddenCount() + 1;

    bool corrupt = false;
    bool cancelled = false;
    int position = 0;
    const std::size_t columnCount = formatter.columnCount();
    // In file order, on this thread: the reading's row goes into the list. False stops
    // the load.
    const auto addRow = [&](LoadedReading &loaded, std::span<const std::uint32_t> sizes) {
        if (loaded.index == 0)
            return true;
        if (!loaded.made) {
            corrupt = true;
            return false;
        }
        if (!loaded.modeKnown)
            CModeNames::GetReadingType(loaded.modeId, m_prompter); // says it is not known
        const bool hidden = m_nLoadHiddenRxs == 0 && loaded.hiddenInFile;
        m_list->AddLoadedRow(loaded.index, std::move(loaded.row), hidden, sizes);
        return true;
    };
    // After each reading: events go through, the window may have gone, the progress
    // moves. False stops the load.
    const auto readingsDone = [&] {
        if (hooks.pump)
            hooks.pump();
        if (hooks.cancelled && hooks.cancelled()) {
            cancelled = true;
            return false;
        }
        if (hooks.step)
            hooks.step(++position);
        return true;
    };

    // The walk reads the held file, whatever its name names meanwhile.
    const std::string held = file->readablePath();
    WalkResult walk;
    ReadingFileDigest bytesRead(header);
    if (versionOne) {
        LoadedReading loaded;
        FormattedRow texts;
        std::vector<std::uint32_t> sizes(columnCount);
        walk = walkBodiesV1InFile(held, [&](const WalkedRecord &walked) {
            file->addRecord(walked.offset, static_cast<std::uint32_t>(walked.body.size()), byteDigest(walked.body),
                            true);
            loaded.index = nextIndex++;
            const bool built = loaded.index <= rowsShownAtOnce;
            loaded.made = formatter.FormatBodyV1(walked.body, loaded.index, built, texts);
            if (loaded.made)
                loadReading(texts, walked.offset, built, columnCount, loaded, sizes);
            return addRow(loaded, sizes) && readingsDone();
        });
    } else {
        // The readings' texts are made on the worker pool, several at once; each row goes
        // into the list in file order.
        struct BlockReadings {
            std::vector<LoadedReading> readings;
            std::vector<std::uint32_t> sizes; // columnCount for each reading, one after the other
        };
        std::array<BlockReadings, kRecordBlocksInFlight> blocks;
        const auto sizesOf = [&](BlockReadings &block, std::size_t i) {
            return std::span<std::uint32_t>(block.sizes).subspan(i * columnCount, columnCount);
        };
        RecordBlockWork work;
        work.prepare = [&](const RecordBlock &block) {
            BlockReadings &loaded = blocks[block.slot];
            loaded.readings.resize(block.records.size());
            loaded.sizes.resize(block.records.size() * columnCount);
            for (std::size_t i = 0; i < block.records.size(); ++i) {
                const bool ofThisReport = m_nReadingType == -1
                    || block.records[i].head.readingType == static_cast<std::uint8_t>(m_nReadingType);
                loaded.readings[i].index = ofThisReport ? nextIndex++ : 0;
            }
        };
        work.work = [&](const RecordBlock &block, std::size_t i) {
            LoadedReading &loaded = blocks[block.slot].readings[i];
            const WalkedRecord &walked = block.records[i];
            // Every record's, for Save As to tell it from one rewritten later.
            loaded.digest = byteDigest(walked.record);
            if (loaded.index == 0)
                return;
            thread_local FormattedRow texts;
            // The rows shown first get their texts now, from the reading at hand, instead
            // of from the file again when first painted.
            const bool built = loaded.index <= rowsShownAtOnce;
            loaded.made = built ? formatter.FormatRecord(walked.record, loaded.index, true, texts)
                                : formatter.MeasureRecord(walked.record, loaded.index, texts);
            if (loaded.made) {
                loadReading(texts, walked.offset, built, columnCount, loaded, sizesOf(blocks[block.slot], i));
                loaded.row->m_recordDigest = loaded.digest;
            }
        };
        work.take = [&](const RecordBlock &block) {
            BlockReadings &loaded = blocks[block.slot];
            for (std::size_t i = 0; i < block.records.size(); ++i) {
                // The rows were made on other cores: each is fetched a few turns ahead.
                if (i + 8 < block.records.size())
                    __builtin_prefetch(loaded.readings[i + 8].row.get());
                const WalkedRecord &walked = block.records[i];
                file->addRecord(walked.offset, static_cast<std::uint32_t>(walked.record.size()),
                                loaded.readings[i].digest, loaded.readings[i].index != 0);
                bytesRead.addRecord(loaded.readings[i].digest);
                if (!addRow(loaded.readings[i], sizesOf(loaded, i)) || !readingsDone())
                    return i;
            }
            return block.records.size();
        };
        walk = walkRecordBlocksInFile(held, work);
    }
    if (cancelled)
        return; // the window has gone: nothing of it may be touched
    std::optional<std::uint64_t> bytesReadDigest;
    if (!versionOne && walk.stop == WalkStop::TableSignature)
        bytesReadDigest = keepLoadedTable(*file, walk.offset, bytesRead);
    // The file ends before its table, or inside it, where the opening read it whole:
    // another program cut it short in between. The window shows the opening's names, and
    // Save As keeps its readings with them.
    const bool tableCutOff = walk.stop == WalkStop::EndOfFile || walk.stop == WalkStop::Truncated
        || (walk.stop == WalkStop::TableSignature && (!bytesReadDigest || IsTableCutShort(file->loadedTable())));
    if (!versionOne && tableCutOff && !m_tableAtOpening.empty() && !IsTableCutShort(m_tableAtOpening))
        file->keepOpeningTable(m_tableAtOpening);
    rememberLoadedFile(corrupt ? std::nullopt : bytesReadDigest);
    if (corrupt || walk.stop == WalkStop::LengthTooLarge || walk.stop == WalkStop::LengthTooShort)
        m_prompter.show(PromptIcon::None, msg::kInvalidOrCorruptReading);
    else if (walk.stop == WalkStop::Truncated || (walk.stop == WalkStop::EndOfFile && walk.records > 0 && !versionOne))
        m_prompter.show(PromptIcon::None, msg::kUnexpectedErrorOpening460);
    if (hooks.end)
        hooks.end();
}

std::optional<std::uint64_t> CReportDoc::keepLoadedTable(HeldReadingFile &file, std::uint64_t tableOffset,
                                                         ReadingFileDigest &bytesRead)
{
    const std::optional<FileIdentity> identity = fileIdentityOf(file.descriptor());
    if (!identity || identity->size <= tableOffset)
        return std::nullopt;
    // A table too large to keep is only digested, a part at a time.
    if (identity->size - tableOffset > kMaxReadingTableSize) {
        std::array<std::uint8_t, 4> signature{};
        if (readAt(file.descriptor(), tableOffset, signature) != signature.size() || !isTableSignature(signature))
            return std::nullopt;
        return bytesRead.finish(file.descriptor(), tableOffset, identity->size);
    }
    std::vector<std::uint8_t> table(static_cast<std::size_t>(identity->size - tableOffset));
    if (readAt(file.descriptor(), tableOffset, table) != table.size() || !isTableSignature(table))
        return std::nullopt;
    const std::uint64_t digest = bytesRead.finish(table);
    file.keepTable(std::move(table));
    return digest;
}

void CReportDoc::rememberLoadedFile(std::optional<std::uint64_t> bytesRead)
{
    m_held->setOwnWriteTest([this](const FileIdentity &now) {
        // The file the path names is the held one, as this program (this window or
        // another of the same file) last wrote it.
        return m_watched.Check() == FileChange::Unchanged && fileIdentityOf(GetPathName()) == now;
    });
    // The digest of what the load read is that of the file at the path while it is still
    // the held file as the load opened it.
    if (m_held->loadedIdentity())
        m_watched.Remember(GetPathName(), {bytesRead, *m_held->loadedIdentity(), readingFileDigest, m_held->openedAt()});
    else
        m_watched.Remember(GetPathName());
    // The load read the held file; the path may name another by now, or the held file
    // may have been written to while it was read.
    const std::optional<FileIdentity> atPath = fileIdentityOf(GetPathName());
    const std::optional<FileIdentity> held = fileIdentityOf(m_held->descriptor());
    m_rowsMatchFile = atPath && held && *atPath == *held && m_held->StillAsLoaded();
    m_askBeforeSave = !m_rowsMatchFile;
}

bool CReportDoc::FileUnchanged() const
{
    return !m_held || (m_rowsMatchFile && m_watched.Check() == FileChange::Unchanged);
}

void CReportDoc::ReportFileChanged() const
{
    m_prompter.show(PromptIcon::Warning,
                    formatText(msg::kFileChangedSinceOpened, pathForMessage(GetPathName()).c_str()));
}

bool CReportDoc::CheckFileUnchanged() const
{
    if (FileUnchanged())
        return true;
    if (m_watched.Check() == FileChange::Gone)
        m_prompter.show(PromptIcon::Warning, formatText(msg::kFileNoLongerThere, pathForMessage(GetPathName()).c_str()));
    else
        ReportFileChanged();
    return false;
}

void CReportDoc::TellIfFileGone() const
{
    if (m_held && m_watched.Check() == FileChange::Gone)
        m_prompter.show(PromptIcon::Information,
                        formatText(msg::kFileNoLongerThere, pathForMessage(GetPathName()).c_str()));
}
