#pragma once
// The workbook export: the readings of one reading file as the rows of a worksheet, with
// a bold, filled header row, flagged results filled and the columns fitted, stored as an
// .xlsx workbook. Two callers build one for a single export: the end of a download
// (download layout, every reading) and the export dialog (report layout, the chosen
// readings, columns as the report list shows them).

#include "common/string_arrays.h"
#include "readings/reading_body.h"
#include "vdt/report/workbook_sheet.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class ExportChoice;
class Profile;
class Prompter;
struct ExportHooks;

// The texts of a reading's time, unit and measurement sequence.
class CVDTDoc {
public:
    // "%Y-%m-%d %H:%M" of the stamp, or "Invalid". Always TRUE: nothing here can fail.
    static bool FormatReadingTime(std::span<const std::uint8_t, READING_STAMP_SIZE> time, std::string &text);
    // The unit's text; threeDecimals becomes true for code 8 (percent with three
    // decimals) and false otherwise.
    static bool GetUnitName(std::int8_t unitCode, std::string &text, bool &threeDecimals);
    // "Final", or "step/steps" for a reading within a sequence.
    static bool GetSequenceText(std::int8_t steps, std::int8_t step, std::string &text);
};

class CExcelExport : public CVDTDoc {
public:
    static constexpr int kDownloadLayout = 0;
    static constexpr int kReportLayout = 1;

    // Reads "General"/"ShowLOD" once.
    CExcelExport(int layout, const Profile &profile, Prompter &prompter);

    // The report layout's columns: the report list's header texts in display order, and
    // the report document's result names (each of which gets an " Error" column).
    void SetReportColumns(std::vector<std::string> headers, CStringArrayEx resultNames);

    // The workbook's file name for a name given: ".xlsx" is added unless the name ends
    // in it (in any case).
    static std::string WorkbookFileName(const std::string &name);

    // Writes the workbook of the reading file under WorkbookFileName(workbookName),
    // through a temporary file in its folder. Without a choice every reading is written.
    // True when the workbook was stored; otherwise the user has been told why and no
    // file was left under that name.
    bool Export(const std::string &readingFile, const std::string &workbookName, const ExportChoice *choice,
                const ExportHooks &hooks);
    // The same into any worksheet; false when the reading file could not be read at all.
    bool WriteSheet(const std::string &readingFile, WorksheetWriter &sheet, const ExportChoice *choice,
                    const ExportHooks &hooks);

    // The "VDTH" table's first two lists (all reading types); false ("Header position
    // incorrect" shown) when the table is not where the header says.
    bool ReadFieldTable(std::int32_t readingType);
    void WriteDownloadHeader(WorksheetWriter &sheet);
    void WriteReportHeader(WorksheetWriter &sheet);
    bool WriteReadings(WorksheetWriter &sheet, const ExportChoice *choice, const ExportHooks &hooks);
    void WriteReadingRow(WorksheetWriter &sheet, const ReadingRecordView &record);

    // True when every character is a blank, a digit or a point (and for the empty text).
    static bool IsPlainNumber(std::string_view text);

    const CStringArrayEx &dataFieldNames() const { return m_dataFieldNames; }
    const CStringArrayEx &resultNames() const { return m_resultNames; }

private:
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    void addHeaderColumn(WorksheetWriter &sheet, const std::string &name);
    // The column of a name, or -1.
    int column(std::string_view name) const;
    void put(WorksheetWriter &sheet, int row, std::string_view name, std::string_view text,
             CellRule rule = CellRule::Value, int colorIndex = kNoFill);

    Prompter &m_prompter;
    int m_bShowLOD = 0;
    std::string m_strReadingFile;
    int m_nLayout = kDownloadLayout;
    // Column name to its column (0 = A); a later column of the same name wins.
    std::unordered_map<std::string, int, NameHash, std::equal_to<>> m_columns;
    int m_nColumns = 0;
    CStringArrayEx m_dataFieldNames;
    CStringArrayEx m_resultNames;
    std::vector<std::string> m_reportHeaders;
    CStringArrayEx m_reportResultNames;
    int m_nRow = 1;
};
