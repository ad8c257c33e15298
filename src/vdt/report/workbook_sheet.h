#pragma once
// The worksheet the workbook export writes: a header row, then one row per reading, each
// cell given as the text the user sees. XlsxWorksheet writes a real .xlsx file with
// libxlsxwriter; tests and the benchmark put other writers in its place.
//
// Texts come as the system keeps them (Windows-1252) and go into the workbook as UTF-8,
// the only encoding its XML takes: one byte such as 0xB5 unconverted makes the sheet
// unreadable.
//
// Cell types are explicit: a text that is wholly a number becomes a number cell shown
// with the text's own number of decimals; every other text (limits, "2/3", "*1.23",
// dates, "Invalid") is a string cell, never a formula and never a date.
//
// The library writes the sheet into scratch files of its own, by name, and checks none of
// those writes: a full disk or a file size limit there leaves the sheet cut short, and
// the library packs it and reports success all the same. How XlsxWorksheet sees every
// failed write, and why so:
// - The scratch files go into a folder of our own (PrivateFolder: 0700, removed with the
//   sheet), never among the open names of the shared temporary folder.
// - Only reading the finished workbook back proves it whole: every part of the archive
//   with its checksum and every XML part as one whole document (readWorkbookBack), and the
//   sheet holding every cell handed to the library. Only the count shows a sheet cut at
//   the end of a row, which is still a whole document. The read costs about a tenth of
//   the export (the sheet's rows are counted, not parsed); the library's writes cannot be
//   checked as they happen from outside it, as most of them happen inside
//   workbook_close().
// - The system's reason is found where the library dropped it. The rows go into one
//   scratch file (the worksheet's FILE, which the library's header shows) while cells are
//   written: its error flag is read after every cell, and errno then is the reason of the
//   failed write; the sheet then takes no more cells. A failure while the library packs
//   the workbook leaves no trace but the cut part, so the scratch folder is asked for the
//   room the library needed at its peak (the rows file and the sheet part, which copies
//   them, side by side): the answer is the full disk's or the size limit's own reason.
//   For a full disk the box names the temporary folder, as the workbook's own folder may
//   well have room. When the room is there again (another program freed it meanwhile), the box says
//   that the workbook stopped before its end.
// The other way, the library's in-memory mode, would keep every cell of the sheet in
// memory until the end and still pack each part through a scratch file.

#include "common/private_folder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct lxw_workbook;
struct lxw_worksheet;

// How a cell's text turns into a value. Value: a number may carry a leading '-' (every
// generated cell). Text: a user field, which is a number only when it holds nothing but
// blanks, digits and one point, so "-3.5", "1e5" and "316:0.8" stay texts.
enum class CellRule { Value, Text };

// Fill colours by the spreadsheet's palette index: the header row and flagged results.
inline constexpr int kNoFill = 0;
inline constexpr int kHeaderFill = 37;
inline constexpr int kFlaggedFill = 40;
// The RGB colour of a palette index of the classic 56-colour palette (0 for kNoFill).
std::uint32_t paletteColor(int colorIndex);

// A text as a number: false for a string cell. decimals is the number of digits after
// the point, which the cell's number format shows.
bool parseCellNumber(std::string_view text, CellRule rule, double &number, int &decimals);

class WorksheetWriter {
public:
    virtual ~WorksheetWriter() = default;
    // The header row (row 0): bold, centred vertically, filled with colour 37.
    virtual void writeHeader(int column, std::string_view name) = 0;
    // A cell of a reading's row (row 1 onward); an empty text leaves the cell empty.
    virtual void writeCell(int row, int column, std::string_view text, CellRule rule, int colorIndex) = 0;
    // True once the sheet can no longer be written whole: the writer may stop.
    virtual bool failed() const { return false; }
};

// A workbook of one worksheet, stored in fileName when it is closed. The rows must come
// in ascending order (the sheet is streamed to disk, so memory stays flat for any count).
class XlsxWorksheet : public WorksheetWriter {
public:
    explicit XlsxWorksheet(const std::string &fileName);
    ~XlsxWorksheet() override;
    XlsxWorksheet(const XlsxWorksheet &) = delete;
    XlsxWorksheet &operator=(const XlsxWorksheet &) = delete;

    // False when the workbook could not be started; startError() is the errno why.
    bool ok() const { return m_workbook != nullptr; }
    int startError() const { return m_startError; }

    void writeHeader(int column, std::string_view name) override;
    void writeCell(int row, int column, std::string_view text, CellRule rule, int colorIndex) override;
    bool failed() const override { return m_rowsError != 0; }

    // Fits each column to its longest text, then writes the file and reads it back. False
    // with the system's reason (or the library's description) in error when the file is
    // not the whole workbook.
    bool close(std::string &error);

private:
    struct Impl;
    void noteWidth(int column, std::size_t characters);
    // Counts a cell the library took, and notes the first failed write into its rows file.
    void noteWritten(bool taken, int row, int column);
    std::string whyNotWhole(std::uint64_t rowsFileBytes) const;
    // The system's reason for a failed write of the library's own files, with their folder
    // where it is the folder's disk that is full.
    std::string failedInScratch(int reason) const;

    std::string m_fileName;
    PrivateFolder m_scratch; // the library's own files; it outlives the workbook
    int m_startError = 0;
    int m_rowsError = 0;           // errno of the first failed write of the rows file
    std::uint64_t m_cellsWritten = 0;
    std::vector<std::uint32_t> m_lastRowOf; // per column: 1 + the last row written into it
    lxw_workbook *m_workbook = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    std::unique_ptr<Impl> m_impl;
    std::vector<std::size_t> m_widths; // characters of the longest text per column
    std::string m_cellText;            // the text as the library wants it: UTF-8, NUL-terminated
};
