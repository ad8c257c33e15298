/*
 * Converts a downloaded readings file into comma-separated text. Open reads the file's name table
 * to build the columns: seven fixed ones, then the data-field names, then the result names. It
 * also writes the header, where each result gets an extra error heading. Export checks the file
 * version, walks every reading record and fills a Row per reading by column name. Each Row is
 * appended to m_text, which is written to the CSV path in one piece only after the walk ends.
 * Export relies on the paths and columns that a successful Open set. Every failure is shown
 * through the Prompter.
 */
#include "vdtr/csv_export.h"

#include "common/atomic_file.h"
#include "common/byte_reader.h"
#include "common/file_reader.h"
#include "common/prompter.h"
#include "common/text.h"
#include "readings/reading_body.h"
#include "readings/reading_walk.h"
#include "vdtr/download_walk.h"
#include "vdtr/messages.h"
#include "vdtr/remote_mode_names.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>

namespace {

// FormatRow fills these columns through columnFor, using exactly these names.
constexpr const char *kFixedColumns[] = {"Index", "Time", "Reading No", "Duration", "Type", "Units", "Sequence"};
constexpr std::string_view kCellSeparator = ", ";
constexpr const char *kLineEnd = "\n";
constexpr const char *kErrorSuffix = " Error";
// A result the reading lacks: both fields empty, so that the columns after it stay put.
constexpr const char *kEmptyResultCell = " ,  ";
constexpr const char *kFlagsField = "Flags";

// Indexed by the reading's unit code; codes outside 0..7 give "Undefined".
constexpr std::array<const char *, 8> kUnitTexts = {"ug /cm ^2 ", "ppm", "%", "cps", "cpm", "unknown", "ug",
                                                    "mg / cm ^2"};

std::string unitText(int code)
{
    return code >= 0 && code < static_cast<int>(kUnitTexts.size()) ? kUnitTexts[static_cast<std::size_t>(code)]
                                                                      : "Undefined";
}

bool isBcd(std::uint8_t byte)
{
    // Both nibbles must be decimal digits: 0x59 passes, 0x5A fails.
    return (byte >> 4) <= 9 && (byte & 0x0F) <= 9;
}

std::string timeText(std::span<const std::uint8_t, READING_STAMP_SIZE> stamp)
{
    // Every stamp byte must be packed decimal before it is decoded. The decoded value must also
    // pass isValidCivilDateTime, so digits that form no real date still give "Invalid".
    if (!std::all_of(stamp.begin(), stamp.end(), isBcd))
        return "Invalid";
    const CivilDateTime dt = decodeReadingStamp(stamp);
    if (!isValidCivilDateTime(dt))
        return "Invalid";
    return formatText("%04d-%02d-%02d %02d:%02d", dt.year, dt.month, dt.day, dt.hour, dt.minute);
}

// "316:-1.5" is written "316:*1.5" in alloy and teach readings: a text, a colon and a
// negative number whose signs become '*'.
std::string alloyFieldText(const std::string &value)
{
    // Text with no colon comes back unchanged, and so does text whose part after the first colon
    // is not wholly a negative number. For example, "316:2" stays as it is.
    const auto colon = value.find(':');
    if (colon == std::string::npos)
        return value;
    std::string number = value.substr(colon + 1);
    const std::string trimmed = trim(number);
    char *end = nullptr;
    const double parsed = std::strtod(trimmed.c_str(), &end);
    // The test is written !(parsed < 0), so a NaN also leaves the text unchanged.
    if (trimmed.empty() || end != trimmed.c_str() + trimmed.size() || !(parsed < 0))
        return value;
    // Only the part after the first colon is rewritten; any '-' before the colon stays.
    std::replace(number.begin(), number.end(), '-', '*');
    return value.substr(0, colon + 1) + number;
}

// A text holding the separator, a double quote or a line break would shift the columns
// after it or split its line: it is written quoted, its quotes doubled (RFC 4180). Readers
// take a field as quoted only when the quote opens it, so the blank of the separator
// before such a cell is left out. Every other cell is written as it is.
void appendCell(std::string &line, std::string_view cell)
{
    if (cell.find_first_of(",\"\r\n") == std::string_view::npos) {
        line += cell;
        return;
    }
    // Example: with the line "a, " and the cell x,y, the result is a,"x,y". This works because the
    // separator ends with its blank.
    if (line.ends_with(kCellSeparator))
        line.pop_back();
    line += '"';
    for (const char c : cell) {
        // Each quote is doubled: say "hi" becomes "say ""hi""" once wrapped.
        if (c == '"')
            line += '"';
        line += c;
    }
    line += '"';
}

} // namespace

CCsvExport::CCsvExport(Prompter &prompter) : m_prompter(prompter) {}

bool CCsvExport::Open(const std::string &readingFilePath, const std::string &csvPath, const std::string &analyzerName)
{
    // If this fails, the paths and text from an earlier Open remain, but the column lists have
    // already been cleared.
    if (!ReadColumns(readingFilePath))
        return false;
    m_readingFilePath = readingFilePath;
    m_csvPath = csvPath;
    m_analyzerName = analyzerName;
    m_text.clear();
    WriteHeaderLine();
    return true;
}

bool CCsvExport::ReadColumns(const std::string &readingFilePath)
{
    m_columns.clear();
    m_results.clear();
    FileReader file;
    std::string error;
    if (!file.open(readingFilePath, error)) {
        m_prompter.show(PromptIcon::None, msg::kFileCouldNotBeOpened);
        return false;
    }
    std::array<std::uint8_t, kReadingFileHeaderOffset + READING_FILE_HEADER_SIZE> head{};
    std::vector<std::uint8_t> table;
    std::uint32_t tableOffset = 0;
    // The table offset comes from the fixed header. The table runs from that offset to the end of
    // the file and must pass the signature check.
    if (!file.readExact(head) || !readU32At(head, kTableOffsetFileOffset, tableOffset) ||
        !file.readToEnd(tableOffset, table) || !isTableSignature(table)) {
        m_prompter.show(PromptIcon::None, msg::kIncorrectHeaderPosition);
        return false;
    }
    // The name lists start after the table's first 4 bytes: data-field names first, then result
    // names.
    std::size_t pos = 4;
    const NameList dataFields = splitNameList(readRawNameList(table, pos).text);
    m_results = splitNameList(readRawNameList(table, pos).text);
    m_columns.assign(std::begin(kFixedColumns), std::end(kFixedColumns));
    // Column ranges: fixed columns before m_firstFieldColumn, data fields up to
    // m_firstResultColumn, results after that. For example, 3 fields and 2 results put the fields
    // at 7..9 and the results at 10..11.
    m_firstFieldColumn = m_columns.size();
    m_columns.insert(m_columns.end(), dataFields.begin(), dataFields.end());
    m_firstResultColumn = m_columns.size();
    m_columns.insert(m_columns.end(), m_results.begin(), m_results.end());
    return true;
}

bool CCsvExport::isResultColumn(std::size_t column) const
{
    return column >= m_firstResultColumn && column < m_columns.size();
}

void CCsvExport::WriteHeaderLine()
{
    // Each result column writes its name and then "<name> Error", giving it two header fields. The
    // analyzer name takes the field after the last separator.
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        appendCell(m_text, m_columns[i]);
        m_text += kCellSeparator;
        if (isResultColumn(i)) {
            appendCell(m_text, m_columns[i] + kErrorSuffix);
            m_text += kCellSeparator;
        }
    }
    appendCell(m_text, m_analyzerName);
    m_text += kLineEnd;
}

bool CCsvExport::Export()
{
    // The row index restarts at 0 on each Export.
    m_rowIndex = 0;
    FileReader file;
    std::string error;
    if (!file.open(m_readingFilePath, error)) {
        m_prompter.show(PromptIcon::None, msg::kFileCouldNotBeOpened);
        return false;
    }
    std::array<std::uint8_t, 4> versionBytes{};
    const bool read = file.readExact(versionBytes);
    ByteReader r(versionBytes);
    const float version = r.f32();
    // The first four bytes are read as a float, and only 4.0 and 5.0 are accepted.
    if (!read || !(version == 4.0f || version == 5.0f)) {
        m_prompter.show(PromptIcon::Information, msg::kCsvInvalidFile);
        return false;
    }
    // The walk is given the path and reads the file by itself.
    file.close();

    // Each record is formatted and appended as it is walked. m_text grows in memory, and the CSV
    // file is not touched until the walk ends with Done.
    const DownloadWalk walk = walkDownloadedRecords(m_readingFilePath, [this](const ReadingBodyView &body) {
        Row row;
        FormatRow(body, row);
        WriteRow(row);
    });
    // If the walk ends any other way, no CSV is written; a corrupt reading gets its own message.
    if (walk.end != DownloadWalkEnd::Done) {
        m_prompter.show(PromptIcon::None, walk.end == DownloadWalkEnd::Corrupt ? msg::kInvalidOrCorruptReading
                                                                                : msg::kUnexpectedErrorN461);
        return false;
    }
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t *>(m_text.data()), m_text.size());
    if (!writeWholeFile(m_csvPath, bytes, error)) {
        m_prompter.show(PromptIcon::None, std::string(msg::kCsvCouldNotBeOpened) + "\nCause: " + error);
        return false;
    }
    return true;
}

std::ptrdiff_t CCsvExport::columnFor(CellKind kind, const std::string &name) const
{
    // Gives the first column in [from, to) with this name, as an index into m_columns, or -1.
    const auto firstIn = [&](std::size_t from, std::size_t to) -> std::ptrdiff_t {
        const auto begin = m_columns.begin() + static_cast<std::ptrdiff_t>(from);
        const auto end = m_columns.begin() + static_cast<std::ptrdiff_t>(to);
        const auto it = std::find(begin, end, name);
        return it == end ? -1 : it - m_columns.begin();
    };
    // Field names are looked up among the data-field columns first and then among the result
    // columns; result names the other way round; fixed names only among the fixed ones. When a
    // name repeats, the first column in the searched range wins.
    const std::size_t fields = m_firstFieldColumn, results = m_firstResultColumn, end = m_columns.size();
    switch (kind) {
    case CellKind::Fixed:
        return firstIn(0, fields);
    case CellKind::Field:
        if (const auto at = firstIn(fields, results); at >= 0)
            return at;
        return firstIn(results, end);
    case CellKind::Result:
        if (const auto at = firstIn(results, end); at >= 0)
            return at;
        return firstIn(fields, results);
    }
    return -1;
}

void CCsvExport::setCell(Row &row, CellKind kind, const std::string &name, std::string text) const
{
    const auto at = columnFor(kind, name);
    // A name with no matching column is dropped without a word.
    if (at < 0)
        return;
    row.cells[static_cast<std::size_t>(at)] = std::move(text);
    // holdsResult is cleared, so a text written over an earlier result in the same column is
    // written as one ordinary cell.
    row.holdsResult[static_cast<std::size_t>(at)] = false;
}

void CCsvExport::setResultCell(Row &row, const std::string &name, float value, float error) const
{
    const auto at = columnFor(CellKind::Result, name);
    if (at < 0)
        return;
    const auto c = static_cast<std::size_t>(at);
    // A column the table made for a data field has no error heading beside it: the value
    // alone goes there.
    const bool both = isResultColumn(c);
    // Example: value 1.5 with error 0.25 gives "1.500 ,  0.250", filling both the value field and
    // the error field.
    row.cells[c] = both ? formatText("%.3f ,  %.3f", static_cast<double>(value), static_cast<double>(error))
                        : formatText("%.3f", static_cast<double>(value));
    row.holdsResult[c] = both;
}

void CCsvExport::FormatRow(const ReadingBodyView &body, Row &row)
{
    row.readingNumber = body.number();
    // Every cell starts empty, so columns the reading never names stay blank; an empty result
    // column later gets kEmptyResultCell.
    row.cells.assign(m_columns.size(), std::string());
    row.holdsResult.assign(m_columns.size(), false);

    const auto fixed = [&](const char *name, std::string text) { setCell(row, CellKind::Fixed, name, std::move(text)); };
    fixed("Index", formatText("%u", m_rowIndex));
    fixed("Reading No", formatText("%u", body.number()));
    fixed("Type", RemoteGroupName(body.modeId()));
    fixed("Time", timeText(body.stamp()));
    fixed("Duration", formatText("%.2f", static_cast<double>(body.duration())));
    fixed("Units", unitText(body.unitCode()));
    // Position 0 marks the final reading. Otherwise position 2 of 3 reads "2/3".
    fixed("Sequence", body.sequencePosition() == 0 ? std::string("Final")
                                                   : formatText("%d/%d", body.sequencePosition(), body.sequenceCount()));

    // The table lists a reading's names with a comma made a blank: the columns are found by
    // the name as listed.

    for (std::size_t i = 0; i < kDataFieldCount; ++i) {
        // Each of the kDataFieldCount slots is placed by its right-trimmed name, mapped through
        // tableNameOf.
        const DataFieldView field = body.dataField(i);
        const std::string name = trimRight(field.name);
        const std::string column = tableNameOf(name);
        // The Flags field keeps its text alone. Other fields show text and value, with a negative
        // value's sign written as '*': -2.5 gives "text : *2.50".
        if (name == kFlagsField)
            setCell(row, CellKind::Field, column, field.text);
        else if (field.value < 0)
            setCell(row, CellKind::Field, column,
                    formatText("%s : *%.2f", field.text.c_str(), -static_cast<double>(field.value)));
        else
            setCell(row, CellKind::Field, column,
                    formatText("%s : %.2f", field.text.c_str(), static_cast<double>(field.value)));
    }

    if (body.userFieldCount() > 0) {
        // The reading type is fetched only when there are user fields. Only for types 2 and 4 do
        // Alloy1 and Alloy2 pass through alloyFieldText.
        const std::int32_t type = GetRemoteReadingType(body.modeId(), m_prompter);
        const bool alloyOrTeach = type == 2 || type == 4;
        for (int i = 0; i < body.userFieldCount(); ++i) {
            const UserFieldView field = body.userField(i);
            const std::string name = trimRight(field.name);
            const bool alloyField = name == "Alloy1" || name == "Alloy2";
            setCell(row, CellKind::Field, tableNameOf(name),
                    alloyOrTeach && alloyField ? alloyFieldText(field.value) : field.value);
        }
    }

    for (int i = 0; i < body.resultCount(); ++i) {
        const ResultView result = body.result(i);
        // Results are looked up among the result columns first; results with no column are
        // dropped.
        setResultCell(row, tableNameOf(result.name), result.value, result.error);
    }
    ++m_rowIndex;
}

void CCsvExport::WriteRow(const Row &row)
{
    for (std::size_t i = 0; i < row.cells.size(); ++i) {
        const std::string &cell = row.cells[i];
        // A value-and-error pair is written raw: it is already two numeric fields joined by the
        // separator, and quoting it would merge them into one.
        if (row.holdsResult[i]) {
            m_text += cell;   // a value and its error: two fields of numbers
        } else if (isResultColumn(i) && cell.empty()) {
            // An empty result column still writes two empty fields, so the columns after it stay
            // aligned.
            m_text += kEmptyResultCell;
        } else {
            appendCell(m_text, cell);
            // A result column takes two fields whatever filled it (a field's text has no
            // error); every other column one.
            if (isResultColumn(i))
                m_text += kCellSeparator;
        }
        // Every column, the last one included, is followed by a separator. The row's final field
        // therefore falls under the header's analyzer name and stays empty.
        m_text += kCellSeparator;
    }
    m_text += kLineEnd;
}
