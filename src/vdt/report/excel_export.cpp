/*
 * Writes a reading file as an .xlsx worksheet. Export stages the workbook through an AtomicFile.
 * WriteSheet resets the per-export state, reads the file's name table, writes the header row for
 * the layout, and walks every record, writing a row for each chosen reading. The header step fills
 * m_columns, which maps each header name to its column. put writes a value only where that map has
 * a column, so the header decides which fields reach the sheet.
 */
#include "vdt/report/excel_export.h"

#include "common/atomic_file.h"
#include "common/byte_reader.h"
#include "common/file_reader.h"
#include "common/numeric.h"
#include "common/paths.h"
#include "common/profile.h"
#include "common/prompter.h"
#include "common/text.h"
#include "readings/data_field_table.h"
#include "readings/mode_names.h"
#include "readings/reading_walk.h"
#include "vdt/report/cell_text.h"
#include "vdt/report/export_choice.h"
#include "vdt/report/export_file.h"
#include "vdt/report/messages.h"
#include "vdt/report/report_doc.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {
// Unit code 8 is the one whose results get three decimals.
constexpr std::int8_t kUnitThreeDecimals = 8;
constexpr std::string_view kWorkbookExtension = ".xlsx";
// The header control hands out at most this many characters of a column's text.
constexpr std::size_t kMaxHeaderText = 255;

// The value stays 0 when readF32At cannot read at offset.
float floatAt(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    float value = 0;
    readF32At(bytes, offset, value);
    return value;
}
} // namespace

bool CVDTDoc::FormatReadingTime(std::span<const std::uint8_t, READING_STAMP_SIZE> time, std::string &text)
{
    text = readingTimeText(time);
    return true;
}

bool CVDTDoc::GetUnitName(std::int8_t unitCode, std::string &text, bool &threeDecimals)
{
    text = readingUnitText(unitCode);
    // Only code 8 sets it; every other code clears it.
    threeDecimals = unitCode == kUnitThreeDecimals;
    return true;
}

bool CVDTDoc::GetSequenceText(std::int8_t steps, std::int8_t step, std::string &text)
{
    // Step 0 means the final reading; otherwise step 2 of 5 gives "2/5".
    text = step == 0 ? std::string("Final") : formatText("%d/%d", step, steps);
    return true;
}

CExcelExport::CExcelExport(int layout, const Profile &profile, Prompter &prompter)
    : m_prompter(prompter), m_bShowLOD(profile.getInt("General", "ShowLOD", 0)), m_nLayout(layout)
{
}

void CExcelExport::SetReportColumns(std::vector<std::string> headers, CStringArrayEx resultNames)
{
    m_reportHeaders = std::move(headers);
    m_reportResultNames = std::move(resultNames);
}

std::string CExcelExport::WorkbookFileName(const std::string &name)
{
    // Clamping the tail keeps substr in range for names shorter than ".xlsx". For example, "a.xl"
    // compares all four characters, fails, and becomes "a.xl.xlsx", while "Book.XLSX" is kept as
    // it is.
    const std::size_t tail = std::min(name.size(), kWorkbookExtension.size());
    if (equalsNoCase(std::string_view(name).substr(name.size() - tail), kWorkbookExtension))
        return name;
    return name + std::string(kWorkbookExtension);
}

bool CExcelExport::Export(const std::string &readingFile, const std::string &workbookName, const ExportChoice *choice,
                          const ExportHooks &hooks)
{
    const std::string fileName = WorkbookFileName(workbookName);
    // The library writes the whole workbook when it is closed, into the writer's holder
    // (by its descriptor): it takes the name once read back whole, or, for a file
    // rewritten in place, is copied into it.
    AtomicFile target(fileName);
    // The temporary file goes before the box says why: VDT may be ended while it shows.
    auto notWritten = [&](const std::string &why) {
        // Discarding first means no partial file is left under the target name while the box
        // waits.
        target.discard();
        m_prompter.show(PromptIcon::Error,
                        formatText(msg::kWorkbookNotWritten, pathForMessage(fileName).c_str(), why.c_str()));
        return false;
    };
    if (!target.open())
        return notWritten(target.error());
    const std::filesystem::path contents = target.contentsPath();
    if (contents.empty())
        return notWritten(target.error());
    XlsxWorksheet sheet(contents.string());
    if (!sheet.ok())
        return notWritten(std::strerror(sheet.startError()));
    // WriteSheet has already told the user why it failed, so no second message is shown.
    if (!WriteSheet(readingFile, sheet, choice, hooks))
        return false;
    std::string error;
    if (!sheet.close(error))
        return notWritten(error);
    // When the hook reports that the reading file changed during the export, the workbook is not
    // committed.
    if (hooks.sourceUnchanged && !hooks.sourceUnchanged())
        return false;
    // The name is replaced only at commit, after the sheet has been closed and written whole.
    if (!target.commit())
        return notWritten(target.error());
    return true;
}

bool CExcelExport::WriteSheet(const std::string &readingFile, WorksheetWriter &sheet, const ExportChoice *choice,
                              const ExportHooks &hooks)
{
    // Rows start at 1, below the header row, and the column map starts empty, so an instance can
    // be reused for another file.
    m_nRow = 1;
    m_strReadingFile = readingFile;
    m_columns.clear();
    m_nColumns = 0;
    m_dataFieldNames.clear();
    m_resultNames.clear();
    // The all-types lists feed the download layout's header. The report layout uses the columns
    // set by SetReportColumns instead.
    ReadFieldTable(-1);
    if (m_nLayout != kDownloadLayout)
        WriteReportHeader(sheet);
    else
        WriteDownloadHeader(sheet);
    return WriteReadings(sheet, choice, hooks);
}

bool CExcelExport::ReadFieldTable(std::int32_t)
{
    std::vector<std::uint8_t> table;
    if (!ReadFileTable(m_strReadingFile, table)) {
        m_prompter.show(PromptIcon::None, msg::kHeaderPositionIncorrect);
        return false;
    }
    const DataFieldTableContents contents = readDataFieldTable(table);
    m_dataFieldNames.insert(m_dataFieldNames.end(), contents.dataFields.begin(), contents.dataFields.end());
    m_resultNames.insert(m_resultNames.end(), contents.results.begin(), contents.results.end());
    return true;
}

void CExcelExport::addHeaderColumn(WorksheetWriter &sheet, const std::string &name)
{
    const int c = m_nColumns++;
    sheet.writeHeader(c, name);
    // insert_or_assign makes a repeated name point at its last column. The earlier column keeps
    // its header but receives no cells.
    m_columns.insert_or_assign(name, c);
}

void CExcelExport::WriteDownloadHeader(WorksheetWriter &sheet)
{
    // The download layout has no "Index" column, so the index put in WriteReadingRow writes
    // nothing there.
    for (const char *name : {"Reading No", "Time", "Type", "Duration", "Units", "Sequence"})
        addHeaderColumn(sheet, name);
    for (const std::string &name : m_dataFieldNames)
        addHeaderColumn(sheet, name);
    for (const std::string &name : m_resultNames) {
        addHeaderColumn(sheet, name);
        // Each result takes two adjacent columns: its value, then its " Error".
        addHeaderColumn(sheet, name + " Error");
    }
}

void CExcelExport::WriteReportHeader(WorksheetWriter &sheet)
{
    for (const std::string &header : m_reportHeaders) {
        // Headers are cut to the header control's limit before they are matched with result names
        // and with reading fields.
        const std::string name = header.substr(0, kMaxHeaderText);
        addHeaderColumn(sheet, name);
        if (m_reportResultNames.Contains(name))
            addHeaderColumn(sheet, name + " Error");
    }
}

bool CExcelExport::WriteReadings(WorksheetWriter &sheet, const ExportChoice *choice, const ExportHooks &hooks)
{
    std::vector<std::uint8_t> header(kReadingFileHeaderSize);
    {
        FileReader file;
        std::string error;
        if (!file.open(m_strReadingFile, error)) {
            ShowFileOpenError(m_prompter, errno, m_strReadingFile);
            return false;
        }
        header.resize(file.read(header));
    }
    const float version = floatAt(header, 0);
    // Only file versions 4.0 and 5.0 are read.
    if (version != 4.0f && version != 5.0f) {
        m_prompter.show(PromptIcon::Information,
                        formatText(msg::kVersionNotSupported, static_cast<double>(version), 5.0));
        // An unsupported version still returns true, so Export stores a workbook with only its
        // header row.
        return true;
    }
    std::uint32_t readingCount = 0;
    readU32At(header, kReadingCountFileOffset, readingCount);
    // The count from the file header is clamped to INT_MAX so it fits the int that setRange takes.
    if (hooks.setRange)
        hooks.setRange(static_cast<int>(std::min<std::uint32_t>(readingCount, 0x7FFFFFFF)));

    bool corrupt = false;
    // Returning false from the callback stops the walk; the cause is reported after it.
    const WalkResult walk = walkRecordsInFile(m_strReadingFile, [&](const WalkedRecord &walked) {
        // A sheet that can no longer be written whole fails when it is closed.
        if (sheet.failed())
            return false;
        const auto record = ReadingRecordView::open(walked.record);
        if (!record) {
            corrupt = true;
            return false;
        }
        // The reading number and stamp form the key the export choice is matched against.
        READING_KEY key{record->head.readingNumber, {}};
        std::copy(record->body.stamp().begin(), record->body.stamp().end(), key.stamp.begin());
        if (!choice || choice->IsChosen(key))
            WriteReadingRow(sheet, *record);
        // Every record pumps and steps the progress, chosen or not, so the range set above is
        // reached.
        if (hooks.pump)
            hooks.pump();
        if (hooks.step)
            hooks.step();
        return true;
    });
    // The rows written so far stay: the workbook is still formatted and stored.
    if (corrupt || walk.stop == WalkStop::LengthTooLarge || walk.stop == WalkStop::LengthTooShort ||
        walk.stop == WalkStop::Truncated)
        m_prompter.show(PromptIcon::None, msg::kInvalidOrCorruptReading);
    else if (walk.stop == WalkStop::ReadError)
        ShowFileOpenError(m_prompter, EIO, m_strReadingFile);
    else if (walk.stop == WalkStop::EndOfFile && walk.records > 0)
        m_prompter.show(PromptIcon::None, msg::kUnexpectedErrorOpening460);
    // Once the file has opened, every outcome returns true, so the rows written so far are kept.
    return true;
}

int CExcelExport::column(std::string_view name) const
{
    // A reading's name with a comma has its column under the name the table lists.
    const auto it = isTableSafeName(name) ? m_columns.find(name) : m_columns.find(tableSafeName(name));
    return it == m_columns.end() ? -1 : it->second;
}

void CExcelExport::put(WorksheetWriter &sheet, int row, std::string_view name, std::string_view text, CellRule rule,
                       int colorIndex)
{
    const int c = column(name);
    if (c >= 0)
        sheet.writeCell(row, c, text, rule, colorIndex);
}

bool CExcelExport::IsPlainNumber(std::string_view text)
{
    // An empty text passes, since all_of holds over no characters.
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '.' || (c >= '0' && c <= '9'); });
}

void CExcelExport::WriteReadingRow(WorksheetWriter &sheet, const ReadingRecordView &record)
{
    const ReadingBodyView &body = record.body;
    // The Index cell is the row number, so the first reading is 1.
    const int r = m_nRow++;
    put(sheet, r, "Index", formatText("%d", r));
    put(sheet, r, "Reading No", decimalText(body.number()));
    const std::int32_t type = CModeNames::GetReadingType(body.modeId(), m_prompter);
    put(sheet, r, "Type", CModeNames::GetModeGroupName(body.modeId()));
    std::string text;
    FormatReadingTime(body.stamp(), text);
    put(sheet, r, "Time", text);
    put(sheet, r, "Duration", fixedText(body.duration(), 2));
    // The three decimals of unit code 8 come with the unit's column only.
    bool threeDecimals = false;
    // Without a Units column threeDecimals stays false, so results keep two decimals even for unit
    // code 8.
    if (column("Units") >= 0) {
        GetUnitName(body.unitCode(), text, threeDecimals);
        put(sheet, r, "Units", text);
    }
    GetSequenceText(body.sequenceCount(), body.sequencePosition(), text);
    put(sheet, r, "Sequence", text);

    const bool alloy = type == ALLOY || type == TEACH;
    // For alloy and teach readings, data field 2 holds the flag mask of the results, saturated to
    // int. Other types have no flags.
    std::uint32_t mask = alloy ? static_cast<std::uint32_t>(saturateToInt(body.dataField(2).value)) : 0;
    for (std::size_t i = 0; i < kDataFieldCount; ++i) {
        const DataFieldView field = body.dataField(i);
        const std::string_view name = trimmedRight(field.name);
        if (column(name) < 0)
            continue;
        const float v = field.value;
        // Data-field texts depend on type. A negative value is written as its absolute value after
        // " : *", so a value of -0.25 gives field.text + " : *0.250000".
        if (type == PAINT && name == "Depth Index")
            text = paintDepthText(v);
        else if (type == PAINT && name == "Results")
            text = field.text;
        else if (type == PAINT || type == SHUTTER_CAL_TYPE)
            text = fixedText(v, 2);
        else if (name == "Flags")
            text = field.text;
        else if (v < 0)
            text = field.text + " : *" + fixedText(-static_cast<double>(v), 6);
        else
            text = field.text + " : " + fixedText(v, 6);
        put(sheet, r, name, text);
    }

    for (int i = 0; i < body.userFieldCount(); ++i) {
        const UserFieldView field = body.userField(i);
        const std::string_view name = trimmedRight(field.name);
        // The mask is updated before the column check, so Alloy3 flags results even when its own
        // column is not shown.
        if (alloy && name == "Alloy3")
            alloyFlagMask(field.value, mask);
        if (column(name) < 0)
            continue;
        text = alloy && (name == "Alloy1" || name == "Alloy2") ? alloyMarkText(field.value) : field.value;
        put(sheet, r, name, text, CellRule::Text);
    }

    const int precision = threeDecimals ? 3 : 2;
    for (int i = 0; i < body.resultCount(); ++i) {
        const ResultView entry = body.result(i);
        // Bit i % 32 marks result i, so result 33 shares bit 1 with result 1.
        const bool flagged = ((mask >> (i % 32)) & 1u) != 0;
        const std::string name(trimmedRight(entry.name));
        // The limit is the product of the stored single-precision numbers, compared as
        // such: a value exactly at the limit counts as below it.
        float limit = 0.0f;
        if (column(name) >= 0) {
            text = fixedText(entry.value, precision);
            if (flagged)
                text.insert(text.begin(), '*');
            if (m_bShowLOD != 0) {
                // For example, lodFactor 3 and error 0.5 give a limit of 1.5. A value of 2.0 is
                // written "2.00", while 1.0 becomes "< LOD". With LOD shown, the '*' flag and the
                // third decimal are dropped, though the fill still marks flagged results.
                limit = entry.lodFactor * entry.error;
                text = limit < entry.value ? fixedText(entry.value, 2) : std::string("< LOD");
            }
            put(sheet, r, name, text, CellRule::Value, flagged ? kFlaggedFill : kNoFill);
        }
        const std::string errorName = name + " Error";
        if (column(errorName) >= 0) {
            // The limit replaces the error only when it exceeds the value, so a value of exactly
            // 1.5 shows "< LOD" but keeps error 0.50 here. When the value column is absent, the
            // limit stays 0 and the error is written.
            text = m_bShowLOD != 0 && limit > entry.value ? fixedText(limit, 2) : fixedText(entry.error, precision);
            put(sheet, r, errorName, text);
        }
    }
}
