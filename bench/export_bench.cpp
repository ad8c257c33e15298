// Exports of a reading file of 10,000 readings, each beside a baseline measured in the
// same run:
//   - Export Data to CSV, beside writing the same bytes with one write flushed to the disk
//     (target: within 2 times), as the export flushes its file before it takes the name;
//   - the workbook export, beside libxlsxwriter writing the same cells from a prepared
//     table (target: within 1.5 times);
//   - Export Spectra of 1,000 readings, beside one flushed write of the same bytes
//     (target: within 2 times).
// The plain write without the flush, and for the CSV export the time to read every cell
// text of the report list and nothing else, are shown beside them.

#include "bench_readings.h"
#include "bench_support.h"
#include "common/memory_profile.h"
#include "common/scripted_prompter.h"
#include "support/reading_file_builder.h"
#include "support/temp_dir.h"
#include "vdt/report/excel_export.h"
#include "vdt/report/export_choice.h"
#include "vdt/report/export_file.h"
#include "vdt/report/report_doc.h"
#include "vdt/report/report_list_model.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <map>
#include <numeric>
#include <random>

namespace {


using bench::Clock;
using bench::seconds;

// Each of the count readings carries one spectrum of 2048 channels. The fixed seed of 42 makes
// every run build the same files. Both files come from this function, so the readings of
// spectra.vdt are the first ones of bench.vdt.
std::filesystem::path writeReadings(const TempDir &dir, const std::string &name, int count)
{
    std::mt19937 rng(42);
    ReadingFileBuilder file(5.0f);
    for (int i = 0; i < count; ++i)
        file.add(bench::alloyReading(static_cast<std::uint32_t>(i + 1), rng, 2048));
    return file.writeTo(dir.file(name));
}

// The same bytes written with one write, plain or flushed to the disk before closing.
double timeOneWrite(const std::filesystem::path &path, const std::vector<std::uint8_t> &bytes, bool flush)
{
    // The old file is removed before the clock starts, so the timed write does not also pay for
    // freeing the previous round's blocks.
    std::filesystem::remove(path);
    const auto start = Clock::now();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // A failed open or a short write returns -1. Because the callers keep the smallest time, one
    // failed round leaves a negative minimum, and main checks for that.
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        return -1;
    // With flush, the time includes the data reaching the disk, as it does for the export, which
    // flushes its file before it takes the name.
    if (flush)
        ::fsync(fd);
    ::close(fd);
    return seconds(Clock::now() - start);
}

// The cells the workbook export writes, taken down once, as a table that only needs
// handing to the library.
struct PreparedCell {
    int row;
    int column;
    // True when parseCellNumber accepted the text. The cell is then written from value; otherwise
    // it is written from text.
    bool number;
    double value;
    std::string text;
    std::pair<int, int> format; // decimals, fill
};

// Stands in for the workbook as the export's WorksheetWriter and records what it would be given:
// the header names by column, each non-empty cell, and each column's widest text. timeLibraryAlone
// then replays this record straight into the library.
class PreparedTable : public WorksheetWriter {
public:
    std::vector<std::string> header;
    std::vector<PreparedCell> cells;
    std::vector<std::size_t> widths;

    void writeHeader(int column, std::string_view name) override
    {
        // The header grows to reach the column, so columns can arrive in any order and any gaps
        // stay empty names.
        header.resize(std::max(header.size(), static_cast<std::size_t>(column) + 1));
        header[static_cast<std::size_t>(column)] = std::string(name);
        // A header counts a tenth of its length, rounded up, on top of its length: a name of 12
        // characters notes 12 + 21 / 10 = 14.
        note(column, name.size() + (name.size() + 9) / 10);
    }
    void writeCell(int row, int column, std::string_view text, CellRule rule, int colorIndex) override
    {
        // Empty texts are neither stored nor counted toward a column's width, so the library never
        // writes them.
        if (text.empty())
            return;
        PreparedCell cell{row, column, false, 0, std::string(text), {0, colorIndex}};
        int decimals = 0;
        cell.number = parseCellNumber(text, rule, cell.value, decimals);
        // Decimals are kept only for numbers. A text cell keeps {0, colorIndex}, so a text without
        // fill needs no format.
        cell.format.first = cell.number ? decimals : 0;
        cells.push_back(std::move(cell));
        note(column, text.size());
    }

private:
    // A column's width is the longest size noted for it, in bytes of text.
    void note(int column, std::size_t size)
    {
        widths.resize(std::max(widths.size(), static_cast<std::size_t>(column) + 1));
        widths[static_cast<std::size_t>(column)] = std::max(widths[static_cast<std::size_t>(column)], size);
    }
};

// Times the library alone writing the prepared table: the workbook opening, the formats, every
// cell, the column widths and the closing that writes the file. Returns -1 when closing fails.
double timeLibraryAlone(const PreparedTable &table, const std::filesystem::path &path)
{
    std::filesystem::remove(path);
    const auto start = Clock::now();
    lxw_workbook_options options{};
    // In constant-memory mode the library writes each row out once a later row is started, so the
    // cells must come in row order, which is the order the export handed them over.
    options.constant_memory = LXW_TRUE;
    options.use_zip64 = LXW_TRUE;
    lxw_workbook *workbook = workbook_new_opt(path.c_str(), &options);
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, nullptr);
    lxw_format *bold = workbook_add_format(workbook);
    format_set_bold(bold);
    format_set_align(bold, LXW_ALIGN_VERTICAL_CENTER);
    format_set_pattern(bold, LXW_PATTERN_SOLID);
    format_set_bg_color(bold, paletteColor(kHeaderFill));
    // One format for each distinct pair of decimals and fill. The pair {0, 0} needs no format and
    // is written with nullptr.
    std::map<std::pair<int, int>, lxw_format *> formats;
    for (const PreparedCell &cell : table.cells) {
        if (cell.format == std::pair{0, 0} || formats.count(cell.format))
            continue;
        lxw_format *f = workbook_add_format(workbook);
        if (cell.format.first > 0)
            format_set_num_format(f, ("0." + std::string(static_cast<std::size_t>(cell.format.first), '0')).c_str());
        if (cell.format.second > 0) {
            format_set_pattern(f, LXW_PATTERN_SOLID);
            format_set_bg_color(f, paletteColor(cell.format.second));
        }
        formats[cell.format] = f;
    }
    for (std::size_t c = 0; c < table.header.size(); ++c)
        worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), table.header[c].c_str(), bold);
    for (const PreparedCell &cell : table.cells) {
        // Every pair other than {0, 0} was added by the loop above, so this lookup always finds a
        // format.
        lxw_format *f = cell.format == std::pair{0, 0} ? nullptr : formats[cell.format];
        if (cell.number)
            worksheet_write_number(sheet, static_cast<lxw_row_t>(cell.row), static_cast<lxw_col_t>(cell.column),
                                   cell.value, f);
        else
            worksheet_write_string(sheet, static_cast<lxw_row_t>(cell.row), static_cast<lxw_col_t>(cell.column),
                                   cell.text.c_str(), f);
    }
    for (std::size_t c = 0; c < table.widths.size(); ++c)
        worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                             std::min(static_cast<double>(table.widths[c]) + 1.5, 255.0), nullptr);
    if (workbook_close(workbook) != LXW_NO_ERROR)
        return -1;
    return seconds(Clock::now() - start);
}

// Prints a row; false when it has a target and is over it.
bool printRow(const char *what, double baseline, double exported, double target)
{
    // Export time over baseline time: a baseline of 10 ms and an export of 18 ms give 1.80, within
    // a target of 2.
    const double ratio = exported / baseline;
    std::printf("%-40s %9.2f ms %9.2f ms %7.2f   %s\n", what, baseline * 1e3, exported * 1e3, ratio,
                target > 0 ? bench::targetWord(ratio <= target, "OVER TARGET", "within target") : "");
    // A row with a target of 0 or less prints no word and never fails the run.
    return target <= 0 || ratio <= target;
}

} // namespace

int main()
{
    // Sets the C numeric locale, so numbers print and parse with a point as the decimal mark
    // whatever the environment's locale is.
    std::setlocale(LC_NUMERIC, "C");
    const int readingCount = bench::fullOrQuick(10000, 200);
    const int spectraReadingCount = bench::fullOrQuick(1000, 20);
    // Rounds of each measurement; the fastest counts. The short ones run more often, so a
    // busy machine disturbs them less. One of each on a quick run.
    const int rounds = bench::fullOrQuick(3, 1);
    const int shortJobRounds = bench::fullOrQuick(30, 1);
    TempDir dir;
    const auto readings = writeReadings(dir, "bench.vdt", readingCount);
    const auto spectraReadings = writeReadings(dir, "spectra.vdt", spectraReadingCount);

    MemoryProfile profile;
    ScriptedPrompter prompter;
    ExportChoice all;
    all.m_bAll = true;
    bool failed = false;

    // --- Export Data to CSV, from a loaded report ---
    CReportListModel list;
    CReportDoc doc(profile, prompter);
    doc.SetReportList(&list);
    // A file that does not open ends the run with status 1 before anything is measured.
    if (!doc.OnOpenDocument({readings.string(), -1}))
        return 1;
    // The columns come from the document's result names and are set up before the readings load,
    // so the rows fill them.
    list.InsertColumns(doc.GetResultNames());
    doc.LoadReadings({});
    // Identity order: every column is exported, in the list's own order.
    std::vector<std::int32_t> order(list.columnCount());
    std::iota(order.begin(), order.end(), 0);
    const auto csv = dir.file("data.csv");
    // Starting at 1e9 seconds lets the first round's time become the minimum.
    double csvExport = 1e9;
    for (int round = 0; round < shortJobRounds; ++round) {
        std::filesystem::remove(csv);
        const auto start = Clock::now();
        // Accumulated with |=, so one failed round fails the whole run.
        failed |= doc.ExportData(csv.string(), all, list, order, {}) != kExportDone;
        csvExport = std::min(csvExport, seconds(Clock::now() - start));
    }
    double listRead = 1e9;
    // Summing every byte gives the reads a result, which is checked below.
    std::size_t checksum = 0;
    for (int round = 0; round < shortJobRounds; ++round) {
        const auto start = Clock::now();
        for (int position = 0; position < list.itemCount(); ++position)
            for (const std::string &cell : list.row(position).m_Cells)
                for (const char c : cell)
                    checksum += static_cast<unsigned char>(c);
        listRead = std::min(listRead, seconds(Clock::now() - start));
    }
    if (checksum == 0)
        failed = true; // a report without cell texts measures nothing
    // The baselines write exactly the bytes the export produced.
    const auto csvBytes = readFileBytes(csv);
    double csvPlain = 1e9, csvFlushed = 1e9;
    for (int round = 0; round < shortJobRounds; ++round) {
        // Plain and flushed writes alternate on the same name, and each write removes the previous
        // file first.
        csvPlain = std::min(csvPlain, timeOneWrite(dir.file("plain.csv"), csvBytes, false));
        csvFlushed = std::min(csvFlushed, timeOneWrite(dir.file("plain.csv"), csvBytes, true));
    }

    // --- the workbook export ---
    const auto xlsx = dir.file("data.xlsx");
    double workbookExport = 1e9;
    for (int round = 0; round < rounds; ++round) {
        std::filesystem::remove(xlsx);
        // A new exporter for each round, so no round carries state from an earlier export.
        CExcelExport workbook(CExcelExport::kDownloadLayout, profile, prompter);
        const auto start = Clock::now();
        failed |= !workbook.Export(readings.string(), xlsx.string(), nullptr, {});
        workbookExport = std::min(workbookExport, seconds(Clock::now() - start));
    }
    PreparedTable table;
    {
        CExcelExport workbook(CExcelExport::kDownloadLayout, profile, prompter);
        // Fills the table with the same cells the timed export writes. This happens outside the
        // clock and only once.
        failed |= !workbook.WriteSheet(readings.string(), table, nullptr, {});
    }
    double workbookLibrary = 1e9;
    for (int round = 0; round < rounds; ++round)
        workbookLibrary = std::min(workbookLibrary, timeLibraryAlone(table, dir.file("library.xlsx")));

    // --- Export Spectra of 1,000 readings ---
    CReportListModel spectraList;
    CReportDoc spectraDoc(profile, prompter);
    spectraDoc.SetReportList(&spectraList);
    if (!spectraDoc.OnOpenDocument({spectraReadings.string(), -1}))
        return 1;
    const auto spectra = dir.file("spectra.csv");
    double spectraExport = 1e9;
    for (int round = 0; round < rounds; ++round) {
        std::filesystem::remove(spectra);
        const auto start = Clock::now();
        failed |= spectraDoc.ExportSpectra(spectra.string(), all, {}) != kExportDone;
        spectraExport = std::min(spectraExport, seconds(Clock::now() - start));
    }
    const auto spectraBytes = readFileBytes(spectra);
    double spectraPlain = 1e9, spectraFlushed = 1e9;
    for (int round = 0; round < rounds; ++round) {
        spectraPlain = std::min(spectraPlain, timeOneWrite(dir.file("plain.txt"), spectraBytes, false));
        spectraFlushed = std::min(spectraFlushed, timeOneWrite(dir.file("plain.txt"), spectraBytes, true));
    }

    // Fails on any failed export, on any prompt the program raised, or on a negative baseline, and
    // prints what the program told its user.
    if (failed || !prompter.prompts().empty() || csvPlain < 0 || workbookLibrary < 0 || spectraPlain < 0) {
        std::fprintf(stderr, "an export failed\n");
        for (const auto &text : prompter.texts())
            std::fprintf(stderr, "  %s\n", text.c_str());
        return 1;
    }

    // The file size is cast to uintmax_t to match %ju.
    std::printf("CSV: %d readings, %zu bytes; workbook: %zu cells, %ju bytes; spectra: %d readings, %zu bytes\n",
                readingCount, csvBytes.size(), table.cells.size(),
                static_cast<std::uintmax_t>(std::filesystem::file_size(xlsx)), spectraReadingCount, spectraBytes.size());
    std::printf("%-40s %12s %12s %7s\n", "", "baseline", "export", "ratio");
    // Only the three rows that have a target decide the verdict; the other rows are printed for
    // context.
    bool within = printRow("CSV vs one flushed write (target 2)", csvFlushed, csvExport, 2.0);
    printRow("CSV vs one write", csvPlain, csvExport, 0);
    printRow("CSV vs reading the list's cells", listRead, csvExport, 0);
    within &= printRow("workbook vs the library alone (target 1.5)", workbookLibrary, workbookExport, 1.5);
    within &= printRow("spectra vs one flushed write (target 2)", spectraFlushed, spectraExport, 2.0);
    printRow("spectra vs one write", spectraPlain, spectraExport, 0);
    return bench::verdict(within);
}
