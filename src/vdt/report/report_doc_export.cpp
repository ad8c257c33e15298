// The report document's text exports: the chosen rows of the report list as a table of
// their cells, and the spectra of the chosen readings as a table of channel values.

#include "common/byte_reader.h"
#include "common/file_reader.h"
#include "common/paths.h"
#include "common/prompter.h"
#include "common/scratch_buffer.h"
#include "common/text.h"
#include "readings/reading_body.h"
#include "readings/parallel_walk.h"
#include "readings/reading_walk.h"
#include "readings/spectrum_codec.h"
#include "vdt/report/cell_text.h"
#include "vdt/report/export_choice.h"
#include "vdt/report/export_file.h"
#include "vdt/report/messages.h"
#include "vdt/report/report_doc.h"
#include "vdt/report/report_list_model.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>

namespace {
constexpr char kComma = ',';
constexpr char kTab = '\t';
constexpr std::string_view kLineEnd = "\r\n";
// The header control hands out at most this many characters of a column's text.
constexpr std::size_t kMaxHeaderText = 255;
constexpr std::uint32_t kReadingBarColor = 0x646464;  // RGB(100, 100, 100)
constexpr std::uint32_t kChannelBarColor = 0x004080;  // RGB(0, 64, 128)
constexpr double kKeVPerChannel = 0.025;
// Rows of a text export made at once by one thread of the pool.
constexpr std::size_t kRowsPerPiece = 256;
constexpr std::size_t kChannelsPerPiece = 16;

std::string_view trimmedView(std::string_view text)
{
    while (!text.empty() && isSpaceByte(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpaceByte(text.back()))
        text.remove_suffix(1);
    return text;
}

// How the data export writes the bytes of a cell: commas are left out (of every cell,
// whatever the separator), and a line break (CR or LF), or a TAB in a TAB-separated file,
// becomes one blank, so that every reading stays one line of the file and each of its
// fields under its heading. A report writes a few hundred thousand cells of a dozen
// bytes: a table look-up per byte beats searching each cell.
class FieldBytes {
public:
    FieldBytes(char separator, bool dropStars)
    {
        for (std::size_t c = 0; c < 256; ++c) {
            m_byte[c] = static_cast<char>(c);
            m_keep[c] = 1;
        }
        m_keep[static_cast<unsigned char>(kComma)] = 0;
        if (dropStars)
            m_keep[static_cast<unsigned char>('*')] = 0;
        m_byte[static_cast<unsigned char>('\r')] = ' ';
        m_byte[static_cast<unsigned char>('\n')] = ' ';
        if (separator == kTab)
            m_byte[static_cast<unsigned char>(kTab)] = ' ';
    }
    // Writes text at out, which has room for it, and returns the end.
    char *write(char *out, std::string_view text) const
    {
        for (const char c : text) {
            const auto b = static_cast<unsigned char>(c);
            *out = m_byte[b];
            out += m_keep[b];
        }
        return out;
    }

private:
    std::array<char, 256> m_byte;
    std::array<std::uint8_t, 256> m_keep;
};

// Where the value/error separator starts in a cell, or npos. Its middle byte (0xB1 or
// '/') is rare in a cell, so that is what is looked for.
std::size_t findValueSeparator(std::string_view cell, std::string_view separator)
{
    if (separator.size() != 3)
        return separator.empty() ? std::string_view::npos : cell.find(separator);
    for (std::size_t i = 1; i + 1 < cell.size(); ++i)
        if (cell[i] == separator[1] && cell[i - 1] == separator[0] && cell[i + 1] == separator[2])
            return i - 1;
    return std::string_view::npos;
}

// The cells of the chosen rows of a report list as the data export writes them.
class DataRowWriter {
public:
    DataRowWriter(char separator, std::string_view valueSeparator)
        : m_separator(separator), m_valueSeparator(valueSeparator), m_text(separator, false), m_value(separator, true)
    {
    }

    // An ordinary cell: its text and the separator. At most the cell's size plus one byte.
    char *writeCell(char *out, std::string_view cell) const
    {
        out = m_text.write(out, cell);
        *out++ = m_separator;
        return out;
    }

    // A result cell split into its value and error fields, each followed by the separator:
    // "value  S  error" (a flagged value's '*' dropped), "< LOD : limit", or anything else
    // as the value with an empty error. The cell is split after its commas are dropped.
    // At most the cell's size plus two bytes.
    char *writeResult(char *out, std::string_view cell, std::string &withoutCommas) const
    {
        if (cell.find(kComma) != std::string_view::npos) {
            withoutCommas.assign(cell);
            std::erase(withoutCommas, kComma);
            cell = withoutCommas;
        }
        if (const auto at = findValueSeparator(cell, m_valueSeparator); at != std::string_view::npos) {
            out = m_value.write(out, trimmedView(cell.substr(0, at)));
            *out++ = m_separator;
            out = m_text.write(out, trimmedView(cell.substr(at + m_valueSeparator.size())));
        } else if (const auto colon = cell.find(':'); colon != std::string_view::npos) {
            out = m_value.write(out, trimmedView(cell.substr(0, colon)));
            *out++ = m_separator;
            out = m_text.write(out, trimmedView(cell.substr(colon + 1)));
        } else {
            out = m_text.write(out, cell);
            *out++ = m_separator;
        }
        *out++ = m_separator;
        return out;
    }

private:
    char m_separator;
    std::string_view m_valueSeparator;
    FieldBytes m_text;  // every text but a result's value
    FieldBytes m_value; // a result's value: its '*' goes too
};

// The expanded spectra of a spectra export, held until the rows are written (a row holds
// one channel of each), in blocks of 2 MiB: blocks the program has used before, or ones
// the system may back with huge pages (every new 4 KiB page costs a fault, which for a
// thousand spectra costs more than expanding them).
class SpectrumStore {
public:
    // A place for one more spectrum; places never move.
    std::size_t add()
    {
        if (m_count == m_blocks.size() * kPerBlock)
            m_blocks.emplace_back(kBlockBytes);
        return m_count++;
    }
    SpectrumRates &operator[](std::size_t i) { return spectraOf(m_blocks[i / kPerBlock])[i % kPerBlock]; }
    const SpectrumRates &operator[](std::size_t i) const { return spectraOf(m_blocks[i / kPerBlock])[i % kPerBlock]; }
    std::size_t size() const { return m_count; }

private:
    static constexpr std::size_t kBlockBytes = std::size_t{2} << 20;
    static constexpr std::size_t kPerBlock = kBlockBytes / sizeof(SpectrumRates);
    static SpectrumRates *spectraOf(const ScratchBuffer &block) { return reinterpret_cast<SpectrumRates *>(block.data()); }

    std::vector<ScratchBuffer> m_blocks;
    std::size_t m_count = 0;
};

// What the spectra export learns of one record: whether it is written, and where its
// spectra go (found in file order on the calling thread), then, from the thread that
// expanded them, their source names and whether all could be expanded.
struct SpectraOfRecord {
    bool corrupt = false;
    bool chosen = false;
    std::uint32_t number = 0;
    // Where its spectra go; found on the calling thread, since the store grows there.
    std::vector<SpectrumRates *> places;
    bool expanded = false;
    std::vector<std::string_view> sources;
};

// How a writer reports an output file it could not make: the result when an existing
// file could not be replaced, the result when none could be created, and whether the
// latter shows the detailed opening error (else the short one with the error code).
struct CreateFailures {
    int replaceFailed;
    int failed;
    bool detailedMessage;
};

// Creates the file, asking before it replaces one; the writer's result when it is not
// to be written (the user declined, or the failure has been reported).
std::optional<int> createOrReport(ExportFile &file, Prompter &prompter, const CreateFailures &failures)
{
    switch (file.create()) {
    case ExportFile::Created::Yes:
        return std::nullopt;
    case ExportFile::Created::Declined:
        return kExportDeclined;
    case ExportFile::Created::ReplaceFailed:
        ShowFileOpenError(prompter, file.errorCode(), file.path());
        return failures.replaceFailed;
    case ExportFile::Created::Failed:
        break;
    }
    if (failures.detailedMessage)
        ShowFileOpenError(prompter, file.errorCode(), file.path());
    else
        prompter.show(PromptIcon::None, formatText(msg::kErrorOpeningExportFile, pathForMessage(file.path()).c_str(),
                                                   file.errorCode()));
    return failures.failed;
}
} // namespace

int CReportDoc::ExportData(const std::string &path, const ExportChoice &choice, const CReportListModel &list,
                           const std::vector<std::int32_t> &columnOrder, const ExportHooks &hooks)
{
    // The reading file is not read here; it is only checked that it can still be opened.
    {
        FileReader source;
        std::string error;
        if (!source.open(GetPathName(), error))
            m_prompter.show(PromptIcon::None, formatText(msg::kSourceFileError, errno));
    }

    const int rows = list.itemCount();
    const auto chosen = [&choice](const CReportRow &row) {
        return choice.IsChosen({static_cast<std::uint16_t>(row.m_nReadingNo), row.m_DateTime});
    };
    // The chosen rows get their texts first, all at once, before any file is made: rows
    // whose file changed since they were loaded have none, and a table without them is
    // not what the user asked for. Then rows are written a few hundred at a time on the
    // pool's threads. The list is not changed meanwhile (the export dialog is modal and
    // lets no event through).
    std::vector<int> chosenRows;
    for (int position = 0; position < rows; ++position)
        if (chosen(list.rowWithoutTexts(position)))
            chosenRows.push_back(position);
    if (!list.BuildRows(chosenRows)) {
        ReportFileChanged();
        return kExportFailed;
    }

    ExportFile file(path, m_prompter);
    if (const auto refused = createOrReport(file, m_prompter, {kExportDeclined, kExportFailed, false}))
        return *refused;
    const char separator = path.ends_with(".csv") ? kComma : kTab;

    // Columns in display order; a result column gives a value and an error field.
    struct Column {
        int index;
        bool result;
    };
    std::vector<Column> columns;
    for (const std::int32_t index : columnOrder) {
        if (index < 0 || static_cast<std::size_t>(index) >= list.columnCount())
            continue;
        const std::string_view header =
            std::string_view(list.columnHeader(index)).substr(0, kMaxHeaderText);
        const bool result = m_Results.Contains(std::string(header));
        columns.push_back({index, result});
        file.append(header);
        file.append(separator);
        if (result) {
            file.append(header);
            file.append(" Error");
            file.append(separator);
        }
    }

    if (hooks.setRange)
        hooks.setRange(rows);
    const DataRowWriter writer(separator, m_strSeparator);
    const auto format = [&](std::size_t first, std::size_t end, TextBuffer &out) {
        std::string withoutCommas;
        for (std::size_t position = first; position < end; ++position) {
            const CReportRow &row = list.rowWithoutTexts(static_cast<int>(position));
            if (!chosen(row))
                continue;
            const std::vector<std::string> &cells = row.m_Cells;
            const auto cellOf = [&cells](const Column &column) {
                return static_cast<std::size_t>(column.index) < cells.size()
                    ? std::string_view(cells[static_cast<std::size_t>(column.index)])
                    : std::string_view();
            };
            // Room for the whole row at once; the row is written through a pointer of
            // its own and the buffer told where it ends once.
            std::size_t room = kLineEnd.size();
            for (const Column &column : columns)
                room += cellOf(column).size() + 2;
            char *at = out.room(room);
            at = std::copy(kLineEnd.begin(), kLineEnd.end(), at);
            for (const Column &column : columns) {
                const std::string_view text = cellOf(column);
                at = column.result ? writer.writeResult(at, text, withoutCommas) : writer.writeCell(at, text);
            }
            out.advance(at);
        }
    };
    const auto written = [&hooks](std::size_t first, std::size_t end) {
        if (hooks.step)
            for (std::size_t i = first; i < end; ++i)
                hooks.step();
    };
    if (!file.appendInParallel(static_cast<std::size_t>(std::max(rows, 0)), kRowsPerPiece, format, written))
        return kExportFailed;
    return file.commit() ? kExportDone : kExportFailed;
}

int CReportDoc::ExportSpectra(const std::string &path, const ExportChoice &choice, const ExportHooks &hooks)
{
    // The spectra are read from the file by its name: readings chosen in the report are
    // looked for in the file the report read, not in one put in its place.
    if (!CheckFileUnchanged())
        return kExportFailed;
    std::vector<std::uint8_t> header(kReadingFileHeaderSize);
    {
        FileReader source;
        std::string error;
        if (!source.open(GetPathName(), error)) {
            ShowFileOpenError(m_prompter, errno, GetPathName());
            return kExportFailed;
        }
        header.resize(source.read(header));
    }
    std::uint32_t readingCount = 0;
    readU32At(header, kReadingCountFileOffset, readingCount);

    ExportFile file(path, m_prompter);
    if (const auto refused = createOrReport(file, m_prompter, {kExportFailed, kExportNotCreated, true}))
        return *refused;
    const char separator = path.ends_with(".csv") || path.ends_with(".CSV") ? kComma : kTab;

    if (hooks.setBarColor)
        hooks.setBarColor(kReadingBarColor);
    if (hooks.setRange)
        hooks.setRange(static_cast<int>(std::min<std::uint32_t>(readingCount, 0x7FFFFFFF)));

    // Every spectrum is held until the rows are written: a row holds one channel of each.
    // The records are checked and given their places in file order; their spectra are
    // expanded on the pool's threads, several records at once.
    SpectrumStore spectra;
    std::array<std::vector<SpectraOfRecord>, kRecordBlocksInFlight> found;
    std::string titles;
    bool corrupt = false;
    RecordBlockWork work;
    work.prepare = [&](const RecordBlock &block) {
        std::vector<SpectraOfRecord> &slot = found[block.slot];
        slot.resize(block.records.size());
        for (std::size_t i = 0; i < block.records.size(); ++i) {
            SpectraOfRecord &record = slot[i];
            const auto view = ReadingRecordView::open(block.records[i].record);
            record.corrupt = !view;
            record.chosen = false;
            if (!view)
                continue;
            const ReadingBodyView &body = view->body;
            READING_KEY key{static_cast<std::uint16_t>(body.number()), {}};
            std::copy(body.stamp().begin(), body.stamp().end(), key.stamp.begin());
            record.chosen = choice.IsChosen(key);
            record.number = body.number();
            record.places.clear();
            for (int n = 0; record.chosen && n < body.spectraCount(); ++n)
                record.places.push_back(&spectra[spectra.add()]);
        }
    };
    work.work = [&](const RecordBlock &block, std::size_t i) {
        SpectraOfRecord &record = found[block.slot][i];
        record.expanded = true;
        record.sources.clear();
        const std::span<const std::uint8_t> body = block.records[i].body;
        for (std::size_t n = 0; n < record.places.size() && record.expanded; ++n) {
            std::string_view source;
            record.expanded = CSpectrumCodec().DecodeSpectrum(body, static_cast<std::uint8_t>(n), *record.places[n],
                                                              &source) == SpectrumStatus::Ok;
            record.sources.push_back(source);
        }
    };
    work.take = [&](const RecordBlock &block) {
        const std::vector<SpectraOfRecord> &slot = found[block.slot];
        for (std::size_t i = 0; i < block.records.size(); ++i) {
            if (hooks.pump)
                hooks.pump();
            const SpectraOfRecord &record = slot[i];
            if (record.corrupt || !record.expanded) {
                corrupt = true;
                return i;
            }
            for (const std::string_view source : record.sources) {
                titles.push_back(separator);
                titles += formatText("%d(%.*s)", static_cast<int>(record.number), static_cast<int>(source.size()),
                                     source.data());
            }
            if (hooks.step)
                hooks.step();
        }
        return block.records.size();
    };
    const WalkResult walk = walkRecordBlocksInFile(GetPathName(), work);
    // A look again once the readings were read: another program's write meanwhile may
    // have given the table readings the report does not show.
    if (!CheckFileUnchanged())
        return kExportFailed;
    if (walk.stop == WalkStop::ReadError) {
        ShowFileOpenError(m_prompter, EIO, GetPathName());
        return kExportFailed;
    }
    // A record cut short or one whose contents do not lie inside it ends the export: a
    // table without its readings is not what the user asked for.
    if (corrupt || walk.stop == WalkStop::LengthTooLarge || walk.stop == WalkStop::LengthTooShort ||
        walk.stop == WalkStop::Truncated) {
        m_prompter.show(PromptIcon::None, msg::kInvalidOrCorruptReading);
        return kExportFailed;
    }

    file.append(titles);
    file.append(kLineEnd);
    if (hooks.setBarColor)
        hooks.setBarColor(kChannelBarColor);
    if (hooks.setRange)
        hooks.setRange(kSpectrumChannels);
    // Each number takes at most kFixedRoom bytes, its separator one more.
    const auto writeNumber = [separator](char *at, double value, int precision) {
        if (char *end = writeFixed(at, value, precision))
            at = end;
        *at++ = separator;
        return at;
    };
    // A piece of rows reads one cache line of every spectrum (16 channels). The numbers
    // of a row get their room a few dozen at a time and are written through a pointer of
    // their own.
    const auto format = [&](std::size_t first, std::size_t end, TextBuffer &out) {
        constexpr std::size_t kNumbersAtOnce = 32;
        for (std::size_t channel = first; channel < end; ++channel) {
            out.advance(writeNumber(out.room(kFixedRoom + 1), static_cast<double>(channel) * kKeVPerChannel, 3));
            for (std::size_t s = 0; s < spectra.size();) {
                const std::size_t batchEnd = std::min(spectra.size(), s + kNumbersAtOnce);
                char *at = out.room((batchEnd - s) * (kFixedRoom + 1));
                for (; s < batchEnd; ++s)
                    at = writeNumber(at, static_cast<double>(spectra[s][channel]), 6);
                out.advance(at);
            }
            out.append(kLineEnd);
        }
    };
    const auto written = [&hooks](std::size_t first, std::size_t end) {
        if (hooks.step)
            for (std::size_t i = first; i < end; ++i)
                hooks.step();
    };
    if (!file.appendInParallel(kSpectrumChannels, kChannelsPerPiece, format, written))
        return kExportFailed;
    return file.commit() ? kExportDone : kExportFailed;
}
