// The report document's text exports: the chosen rows of the report list as a table of
// their cells, and the spectra of the chosen readings as a table of channel values.

#include "common/byte_reader.h"
#include "common/file_reader.h"
#include "common/paths.h"
#include "common/prompter.h"
#include "common/text.h"
#include "readings/reading_body.h"
#include "readings/reading_walk.h"
#include "readings/spectrum_codec.h"
#include "vdt/report/cell_text.h"
#include "vdt/report/export_choice.h"
#include "vdt/report/export_file.h"
#include "vdt/report/messages.h"
#include "vdt/report/report_doc.h"
#include "vdt/report/report_list_model.h"

#include <algorithm>
#include <cerrno>
#include <memory>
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

std::string_view trimmedView(std::string_view text)
{
    while (!text.empty() && isSpaceByte(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpaceByte(text.back()))
        text.remove_suffix(1);
    return text;
}

// The copies below write at out, which has room for the text, and return the end. A
// report writes a few hundred thousand cells of a dozen bytes: byte loops beat library
// calls at that size.
char *copyText(char *out, std::string_view text)
{
    for (const char c : text)
        *out++ = c;
    return out;
}

char *copyWithout(char *out, std::string_view text, char dropped)
{
    for (const char c : text) {
        *out = c;
        out += c != dropped;
    }
    return out;
}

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

// A result cell (without its commas) split into its value and error fields, each
// followed by the separator: "value  S  error" (a flagged value's '*' dropped), "< LOD :
// limit", or anything else as the value with an empty error. At most the cell's size
// plus two bytes.
char *writeResultFields(char *out, std::string_view cell, std::string_view valueSeparator, char separator)
{
    if (const auto at = findValueSeparator(cell, valueSeparator); at != std::string_view::npos) {
        out = copyWithout(out, trimmedView(cell.substr(0, at)), '*');
        *out++ = separator;
        out = copyText(out, trimmedView(cell.substr(at + valueSeparator.size())));
    } else if (const auto colon = cell.find(':'); colon != std::string_view::npos) {
        out = copyWithout(out, trimmedView(cell.substr(0, colon)), '*');
        *out++ = separator;
        out = copyText(out, trimmedView(cell.substr(colon + 1)));
    } else {
        out = copyText(out, cell);
        *out++ = separator;
    }
    *out++ = separator;
    return out;
}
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

    const int rows = list.itemCount();
    if (hooks.setRange)
        hooks.setRange(rows);
    const std::string_view valueSeparator = m_strSeparator;
    std::string withoutCommas;
    for (int position = 0; position < rows; ++position) {
        const CReportRow &row = list.row(position);
        if (choice.IsChosen({static_cast<std::uint16_t>(row.m_nReadingNo), row.m_DateTime})) {
            file.append(kLineEnd);
            const std::vector<std::string> &cells = row.m_Cells;
            for (const Column &column : columns) {
                std::string_view text;
                if (static_cast<std::size_t>(column.index) < cells.size())
                    text = cells[static_cast<std::size_t>(column.index)];
                char *out = file.room(text.size() + 2);
                if (!column.result) {
                    out = copyWithout(out, text, kComma);
                    *out++ = separator;
                } else {
                    if (std::find(text.begin(), text.end(), kComma) != text.end()) {
                        withoutCommas.assign(text);
                        std::erase(withoutCommas, kComma);
                        text = withoutCommas;
                    }
                    out = writeResultFields(out, text, valueSeparator, separator);
                }
                file.advance(out);
            }
            if (!file.flushIfFull())
                return kExportFailed;
        }
        if (hooks.step)
            hooks.step();
    }
    return file.commit() ? kExportDone : kExportFailed;
}

int CReportDoc::ExportSpectra(const std::string &path, const ExportChoice &choice, const ExportHooks &hooks)
{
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
    std::string titles;
    std::vector<std::unique_ptr<SpectrumRates>> spectra;
    bool corrupt = false;
    const WalkResult walk = walkRecordsInFile(GetPathName(), [&](const WalkedRecord &walked) {
        if (hooks.pump)
            hooks.pump();
        const auto record = ReadingRecordView::open(walked.record);
        if (!record) {
            corrupt = true;
            return false;
        }
        const ReadingBodyView &body = record->body;
        READING_KEY key{static_cast<std::uint16_t>(body.number()), {}};
        std::copy(body.stamp().begin(), body.stamp().end(), key.stamp.begin());
        if (choice.IsChosen(key)) {
            for (int n = 0; n < body.spectraCount(); ++n) {
                auto rates = std::make_unique<SpectrumRates>();
                std::string_view source;
                if (CSpectrumCodec().DecodeSpectrum(body.bytes(), static_cast<std::uint8_t>(n), *rates, &source) !=
                    SpectrumStatus::Ok) {
                    corrupt = true;
                    return false;
                }
                titles.push_back(separator);
                titles += formatText("%d(%.*s)", static_cast<int>(body.number()), static_cast<int>(source.size()),
                                     source.data());
                spectra.push_back(std::move(rates));
            }
        }
        if (hooks.step)
            hooks.step();
        return true;
    });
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
    const auto writeNumber = [&file, separator](double value, int precision) {
        char *out = file.room(kFixedRoom + 1);
        if (char *end = writeFixed(out, value, precision))
            out = end;
        *out++ = separator;
        file.advance(out);
    };
    for (std::size_t channel = 0; channel < kSpectrumChannels; ++channel) {
        writeNumber(static_cast<double>(channel) * kKeVPerChannel, 3);
        for (const auto &rates : spectra)
            writeNumber(static_cast<double>((*rates)[channel]), 6);
        file.append(kLineEnd);
        if (!file.flushIfFull())
            return kExportFailed;
        if (hooks.step)
            hooks.step();
    }
    return file.commit() ? kExportDone : kExportFailed;
}
