// The rows of a report, one for each reading of the file. Opening a report reads every
// reading once: its row gets its key and the sizes of its texts (for the columns'
// widths), and the texts themselves are made from the reading the first time they are
// wanted (ReportRowBuilder), from the file the report opened, which stays open for it;
// the rows its window shows at once get them with the load.

#include "common/byte_reader.h"
#include "common/paths.h"
#include "common/prompter.h"
#include "common/read_only_file.h"
#include "common/text.h"
#include "readings/mode_names.h"
#include "readings/parallel_walk.h"
#include "readings/reading_records.h"
#include "readings/reading_walk.h"
#include "common/file_identity.h"
#include "vdt/report/messages.h"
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

// The report tells its file by where it is and what was written to it; a change of its
// links alone (a file saved over its name, a delete) leaves its readings as they were.
bool sameWrites(const std::optional<FileIdentity> &a, const std::optional<FileIdentity> &b)
{
    if (!a || !b)
        return a.has_value() == b.has_value();
    return a->sameFileAs(*b) && a->size == b->size && a->modifiedSeconds == b->modifiedSeconds &&
           a->modifiedNanoseconds == b->modifiedNanoseconds;
}

} // namespace

// The rows' texts from the readings of the file the report loaded. The file is kept open,
// so a file saved over it (a new file under the same name) leaves these readings as they
// were. A file written in place is noticed by its size or modification time before each
// batch of rows, and a record that no longer frames or holds another reading (number and
// stamp) when its row is built: from then on no row gets texts from it, so the report
// never shows a reading of the file as it is now beside readings of the file as it was.
class ReadingRowSource : public ReportRowBuilder {
public:
    ReadingRowSource(const std::string &path, bool versionOne, const std::vector<std::string> &columns,
                     const std::string &separator, bool showLod)
        : m_file(path), m_versionOne(versionOne), m_formatter(columns, separator, showLod),
          m_loaded(fileIdentityOf(m_file.descriptor()))
    {
        if (!m_loaded)
            m_changed = true;
    }

    const ReportRowFormatter &formatter() const { return m_formatter; }
    // The file as the load began to read it; nothing when it could not be opened.
    const std::optional<FileIdentity> &loadedFile() const { return m_loaded; }
    // What the file is now is what its rows come from: the document itself wrote it (a
    // save in place), keeping every record where it was. Not once it changed.
    void acceptOwnWrite()
    {
        if (m_changed)
            return;
        m_loaded = fileIdentityOf(m_file.descriptor());
        if (!m_loaded)
            m_changed = true;
    }
    void markChanged() { m_changed = true; }

    bool SourceUnchanged() const override
    {
        if (m_changed)
            return false;
        if (!sameWrites(fileIdentityOf(m_file.descriptor()), m_loaded))
            m_changed = true;
        return !m_changed;
    }

    bool BuildRow(CReportRow &row) const override
    {
        thread_local std::vector<std::uint8_t> bytes;
        thread_local FormattedRow formatted;
        const bool made = !m_changed && read(row.m_recordOffset, bytes)
            && (m_versionOne ? m_formatter.FormatBodyV1(bytes, row.m_nIndex, true, formatted)
                             : m_formatter.FormatRecord(bytes, row.m_nIndex, true, formatted))
            && static_cast<std::int32_t>(formatted.number) == row.m_nReadingNo && formatted.stamp == row.m_DateTime;
        if (!made) {
            m_changed = true;
            return false;
        }
        setRowTexts(formatted, m_formatter.columnCount(), row);
        return true;
    }

private:
    // The record (the bare body in 1.0 files) at offset, framed as the load found it.
    bool read(std::uint64_t offset, std::vector<std::uint8_t> &bytes) const
    {
        if (!m_file.ok())
            return false;
        const std::size_t headSize = m_versionOne ? 0 : READING_HEAD_SIZE;
        std::array<std::uint8_t, READING_HEAD_SIZE + 4> head{};
        const std::span<std::uint8_t> framing(head.data(), headSize + 4);
        if (readAt(m_file.descriptor(), offset, framing) != framing.size())
            return false;
        std::size_t size = 0;
        if (m_versionOne) {
            std::uint32_t length = 0;
            readU32At(head, 0, length);
            if (length > kMaxReadingBodyLength)
                return false;
            size = length;
        } else {
            // Framed by the same rule as the walk that loaded the report.
            const NextRecord next = nextCurrentRecord(framing, false);
            if (next.kind == NextRecord::Kind::End)
                return false;
            size = next.size;
        }
        bytes.resize(size);
        return readAt(m_file.descriptor(), offset, bytes) == bytes.size();
    }

    ReadOnlyFile m_file;
    bool m_versionOne;
    ReportRowFormatter m_formatter;
    std::optional<FileIdentity> m_loaded;
    // Set by whichever thread first finds the file changed; never cleared.
    mutable std::atomic<bool> m_changed{false};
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

void CReportDoc::ReadReadings(std::span<const std::uint8_t> header, bool versionOne, const FileWorkHooks &hooks,
                              int rowsShownAtOnce)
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

    auto source = std::make_shared<ReadingRowSource>(GetPathName(), versionOne, m_list->columnHeaders(),
                                                     m_strSeparator, m_nShowLOD != 0);
    const ReportRowFormatter &formatter = source->formatter();
    m_list->setRowBuilder(source);
    m_rowSource = source;
    m_loadedFile = source->loadedFile();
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

    WalkResult walk;
    if (versionOne) {
        LoadedReading loaded;
        FormattedRow texts;
        std::vector<std::uint32_t> sizes(columnCount);
        walk = walkBodiesV1InFile(GetPathName(), [&](const WalkedRecord &walked) {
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
            if (loaded.index == 0)
                return;
            thread_local FormattedRow texts;
            const WalkedRecord &walked = block.records[i];
            // The rows shown first get their texts now, from the reading at hand, instead
            // of from the file again when first painted.
            const bool built = loaded.index <= rowsShownAtOnce;
            loaded.made = built ? formatter.FormatRecord(walked.record, loaded.index, true, texts)
                                : formatter.MeasureRecord(walked.record, loaded.index, texts);
            if (loaded.made)
                loadReading(texts, walked.offset, built, columnCount, loaded, sizesOf(blocks[block.slot], i));
        };
        work.take = [&](const RecordBlock &block) {
            BlockReadings &loaded = blocks[block.slot];
            for (std::size_t i = 0; i < block.records.size(); ++i) {
                // The rows were made on other cores: each is fetched a few turns ahead.
                if (i + 8 < block.records.size())
                    __builtin_prefetch(loaded.readings[i + 8].row.get());
                if (!addRow(loaded.readings[i], sizesOf(loaded, i)) || !readingsDone())
                    return i;
            }
            return block.records.size();
        };
        walk = walkRecordBlocksInFile(GetPathName(), work);
    }
    if (cancelled)
        return; // the window has gone: nothing of it may be touched
    // The walk read the file by its name: one put in its place meanwhile, or written to,
    // is not the file whose records the rows point at.
    if (!sameWrites(fileIdentityOf(GetPathName()), m_loadedFile))
        source->markChanged();
    if (corrupt || walk.stop == WalkStop::LengthTooLarge || walk.stop == WalkStop::LengthTooShort)
        m_prompter.show(PromptIcon::None, msg::kInvalidOrCorruptReading);
    else if (walk.stop == WalkStop::Truncated || (walk.stop == WalkStop::EndOfFile && walk.records > 0 && !versionOne))
        m_prompter.show(PromptIcon::None, msg::kUnexpectedErrorOpening460);
    if (hooks.end)
        hooks.end();
}

bool CReportDoc::FileUnchanged() const
{
    return !m_rowSource || sameWrites(fileIdentityOf(GetPathName()), m_loadedFile);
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
    ReportFileChanged();
    return false;
}

void CReportDoc::noteOwnWrite(const std::string &path, bool wasUnchanged)
{
    m_loadedFile = fileIdentityOf(path);
    // A save replaces the file by a new one, which leaves the rows' file as it was, or
    // rewrites it in place (a folder closed to new files) with every record where it was.
    if (m_rowSource && wasUnchanged)
        m_rowSource->acceptOwnWrite();
}
