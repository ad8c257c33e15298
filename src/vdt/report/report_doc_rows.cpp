// The rows of a report, one for each reading of the file. Opening a report reads every
// reading once: its row gets its key and the sizes of its texts (for the columns'
// widths), and the texts themselves are made from the reading the first time they are
// wanted (ReportRowBuilder), from the file the report opened, which stays open for it;
// the rows its window shows at once get them with the load.

#include "common/byte_reader.h"
#include "common/prompter.h"
#include "common/read_only_file.h"
#include "common/text.h"
#include "readings/mode_names.h"
#include "readings/parallel_walk.h"
#include "readings/reading_records.h"
#include "readings/reading_walk.h"
#include "vdt/report/messages.h"
#include "vdt/report/report_doc.h"
#include "vdt/report/report_row_formatter.h"

#include <algorithm>
#include <array>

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

// The rows' texts from the readings of the file the report loaded. The file is kept open,
// so a file saved over it (a new file under the same name) leaves these readings as they
// were; a reading found changed at its place gives its row no texts.
class ReadingRowSource : public ReportRowBuilder {
public:
    ReadingRowSource(const std::string &path, bool versionOne, const std::vector<std::string> &columns,
                     const std::string &separator, bool showLod)
        : m_file(path), m_versionOne(versionOne), m_formatter(columns, separator, showLod)
    {
    }

    const ReportRowFormatter &formatter() const { return m_formatter; }

    void BuildRow(CReportRow &row) const override
    {
        thread_local std::vector<std::uint8_t> bytes;
        thread_local FormattedRow formatted;
        const bool made = read(row.m_recordOffset, bytes)
            && (m_versionOne ? m_formatter.FormatBodyV1(bytes, row.m_nIndex, true, formatted)
                             : m_formatter.FormatRecord(bytes, row.m_nIndex, true, formatted))
            && static_cast<std::int32_t>(formatted.number) == row.m_nReadingNo && formatted.stamp == row.m_DateTime;
        if (made) {
            setRowTexts(formatted, m_formatter.columnCount(), row);
        } else {
            row.m_Cells.assign(m_formatter.columnCount(), std::string());
            row.m_UserFieldNames.clear();
            row.m_UserFieldValues.clear();
        }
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
};

// What the load learns of one reading before its row goes into the list.
struct LoadedReading {
    std::int32_t index = 0; // 0: a reading of another type, which makes no row
    bool made = false;      // false: its body does not hold together
    bool built = false;     // texts holds the row's texts, not only their sizes
    FormattedRow texts;
};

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
    std::int32_t nextIndex = m_list->itemCount() + m_list->hiddenCount() + 1;

    bool corrupt = false;
    bool cancelled = false;
    int position = 0;
    std::vector<std::uint32_t> sizes;
    // In file order, on this thread: the reading's row goes into the list. False stops
    // the load.
    const auto addRow = [&](const WalkedRecord &walked, LoadedReading &loaded) {
        if (loaded.index == 0)
            return true;
        if (!loaded.made) {
            corrupt = true;
            return false;
        }
        if (loaded.texts.readingType < 0)
            CModeNames::GetReadingType(loaded.texts.modeId, m_prompter); // says it is not known
        CReportRow row;
        row.m_nIndex = loaded.index;
        row.m_nReadingNo = static_cast<std::int32_t>(loaded.texts.number);
        row.m_DateTime = loaded.texts.stamp;
        row.m_recordOffset = walked.offset;
        row.m_bTextsBuilt = loaded.built;
        if (loaded.built)
            setRowTexts(loaded.texts, formatter.columnCount(), row);
        sizes.resize(loaded.texts.cells.size());
        for (std::size_t c = 0; c < sizes.size(); ++c)
            sizes[c] = loaded.texts.cells[c].second;
        const bool hidden = m_nLoadHiddenRxs == 0 && loaded.texts.hiddenInFile;
        m_list->AddLoadedRow(row.m_nIndex, std::move(row), hidden, sizes);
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
        walk = walkBodiesV1InFile(GetPathName(), [&](const WalkedRecord &walked) {
            loaded.index = nextIndex++;
            loaded.built = loaded.index <= rowsShownAtOnce;
            loaded.made = formatter.FormatBodyV1(walked.body, loaded.index, loaded.built, loaded.texts);
            return addRow(walked, loaded) && readingsDone();
        });
    } else {
        // The readings' texts are made on the worker pool, several at once; each row goes
        // into the list in file order.
        std::array<std::vector<LoadedReading>, kRecordBlocksInFlight> blocks;
        RecordBlockWork work;
        work.prepare = [&](const RecordBlock &block) {
            std::vector<LoadedReading> &loaded = blocks[block.slot];
            loaded.resize(block.records.size());
            for (std::size_t i = 0; i < block.records.size(); ++i) {
                const bool ofThisReport = m_nReadingType == -1
                    || block.records[i].head.readingType == static_cast<std::uint8_t>(m_nReadingType);
                loaded[i].index = ofThisReport ? nextIndex++ : 0;
            }
        };
        work.work = [&](const RecordBlock &block, std::size_t i) {
            LoadedReading &loaded = blocks[block.slot][i];
            if (loaded.index == 0)
                return;
            const auto record = block.records[i].record;
            // The rows shown first get their texts now, from the reading at hand, instead
            // of from the file again when first painted.
            loaded.built = loaded.index <= rowsShownAtOnce;
            loaded.made = loaded.built ? formatter.FormatRecord(record, loaded.index, true, loaded.texts)
                                       : formatter.MeasureRecord(record, loaded.index, loaded.texts);
        };
        work.take = [&](const RecordBlock &block) {
            for (std::size_t i = 0; i < block.records.size(); ++i)
                if (!addRow(block.records[i], blocks[block.slot][i]) || !readingsDone())
                    return i;
            return block.records.size();
        };
        walk = walkRecordBlocksInFile(GetPathName(), work);
    }
    if (cancelled)
        return; // the window has gone: nothing of it may be touched
    if (corrupt || walk.stop == WalkStop::LengthTooLarge || walk.stop == WalkStop::LengthTooShort)
        m_prompter.show(PromptIcon::None, msg::kInvalidOrCorruptReading);
    else if (walk.stop == WalkStop::Truncated || (walk.stop == WalkStop::EndOfFile && walk.records > 0 && !versionOne))
        m_prompter.show(PromptIcon::None, msg::kUnexpectedErrorOpening460);
    if (hooks.end)
        hooks.end();
}
