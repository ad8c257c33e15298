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

namespace {
constexpr char kComma = ',';
constexpr char kTab = '\t';
constexpr std::string_view kLineEnd = "\r\n";
// The header control hands out at most this many characters of a column's text.
constexpr std::size_t kMaxHeaderText = 255;
constexpr std::uint32_t kReadingBarColor = 0x646464;  // RGB(100, 100, 100)
constexpr std::uint32_t kChannelBarColor = 0x004080;  // RGB(0, 64, 128)
constexpr double kKeVPerChannel = 0.025;

bool endsWith(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

void appendWithoutCommas(std::string &out, std::string_view text)
{
    std::size_t from = 0;
    for (std::size_t comma; (comma = text.find(kComma, from)) != std::string_view::npos; from = comma + 1)
        out.append(text.substr(from, comma - from));
    out.append(text.substr(from));
}

std::string_view trimmedView(std::string_view text)
{
    while (!text.empty() && isSpaceByte(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpaceByte(text.back()))
        text.remove_suffix(1);
    return text;
}

void appendWithoutStars(std::string &out, std::string_view text)
{
    for (const char c : text)
        if (c != '*')
            out.push_back(c);
}

// A result cell split into its value and error fields, each followed by the separator:
// "value  S  error" (a flagged value's '*' dropped), "< LOD : limit", or anything else
// as the value with an empty error.
void appendResultFields(std::string &out, std::string_view cell, std::string_view valueSeparator, char separator)
{
    if (const auto at = cell.find(valueSeparator); !valueSeparator.empty() && at != std::string_view::npos) {
        appendWithoutStars(out, trimmedView(cell.substr(0, at)));
        out.push_back(separator);
        out.append(trimmedView(cell.substr(at + valueSeparator.size())));
    } else if (const auto colon = cell.find(':'); colon != std::string_view::npos) {
        appendWithoutStars(out, trimmedView(cell.substr(0, colon)));
        out.push_back(separator);
        out.append(trimmedView(cell.substr(colon + 1)));
    } else {
        out.append(cell);
        out.push_back(separator);
    }
    out.push_back(separator);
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
    switch (file.create()) {
    case ExportFile::Created::Yes:
        break;
    case ExportFile::Created::Declined:
        return kExportDeclined;
    case ExportFile::Created::ReplaceFailed:
        ShowFileOpenError(m_prompter, file.errorNumber(), path);
        return kExportDeclined;
    case ExportFile::Created::Failed:
        m_prompter.show(PromptIcon::None,
                        formatText(msg::kErrorOpeningExportFile, pathForMessage(path).c_str(), file.errorNumber()));
        return kExportFailed;
    }
    const char separator = endsWith(path, ".csv") ? kComma : kTab;

    // Columns in display order; a result column gives a value and an error field.
    struct Column {
        int index;
        bool result;
    };
    std::vector<Column> columns;
    std::string &out = file.buffer();
    for (const std::int32_t index : columnOrder) {
        if (index < 0 || static_cast<std::size_t>(index) >= list.columnCount())
            continue;
        const std::string_view header =
            std::string_view(list.columnHeader(index)).substr(0, kMaxHeaderText);
        const bool result = m_Results.Contains(std::string(header));
        columns.push_back({index, result});
        out.append(header);
        out.push_back(separator);
        if (result) {
            out.append(header);
            out.append(" Error");
            out.push_back(separator);
        }
    }

    const int rows = list.itemCount();
    if (hooks.setRange)
        hooks.setRange(rows);
    const std::string_view valueSeparator = m_strSeparator;
    std::string cell;
    for (int position = 0; position < rows; ++position) {
        const CReportRow &row = list.row(position);
        if (choice.IsChosen({static_cast<std::uint16_t>(row.m_nReadingNo), row.m_DateTime})) {
            out.append(kLineEnd);
            for (const Column &column : columns) {
                const std::string &text = list.cellText(position, column.index);
                if (!column.result) {
                    appendWithoutCommas(out, text);
                    out.push_back(separator);
                    continue;
                }
                cell.clear();
                appendWithoutCommas(cell, text);
                appendResultFields(out, cell, valueSeparator, separator);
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
    switch (file.create()) {
    case ExportFile::Created::Yes:
        break;
    case ExportFile::Created::Declined:
        return kExportDeclined;
    case ExportFile::Created::ReplaceFailed:
        ShowFileOpenError(m_prompter, file.errorNumber(), path);
        return kExportFailed;
    case ExportFile::Created::Failed:
        ShowFileOpenError(m_prompter, file.errorNumber(), path);
        return kExportNotCreated;
    }
    const char separator = endsWith(path, ".csv") || endsWith(path, ".CSV") ? kComma : kTab;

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

    std::string &out = file.buffer();
    out += titles;
    out += kLineEnd;
    if (hooks.setBarColor)
        hooks.setBarColor(kChannelBarColor);
    if (hooks.setRange)
        hooks.setRange(kSpectrumChannels);
    char number[kFixedRoom];
    const auto appendNumber = [&out, &number](const char *end) {
        if (end)
            out.append(static_cast<const char *>(number), end);
    };
    for (std::size_t channel = 0; channel < kSpectrumChannels; ++channel) {
        appendNumber(writeFixed(number, static_cast<double>(channel) * kKeVPerChannel, 3));
        out.push_back(separator);
        for (const auto &rates : spectra) {
            appendNumber(writeFixed(number, static_cast<double>((*rates)[channel]), 6));
            out.push_back(separator);
        }
        out += kLineEnd;
        if (!file.flushIfFull())
            return kExportFailed;
        if (hooks.step)
            hooks.step();
    }
    return file.commit() ? kExportDone : kExportFailed;
}
