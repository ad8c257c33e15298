#pragma once
// Printing of a report window: the report list as a table over as many pages as it
// needs (band by band down the list, and within a band column group by column group
// from left to right) under a top block of logo and company lines and an optional
// header, above a bottom band with "Page n of m", the date and time and an optional
// footer. The same object prints one certificate per selected reading.
//
// Everything is laid out here in page units and handed over as PrintPages; the GUI
// measures fonts and loads the logo (PrintDevice) and paints the pages. So the page list
// and every position on a page are the same in a preview, on paper and in a PDF, and
// are tested without a printer.

#include "readings/reading_body.h"
#include "vdt/framework/plot_request.h"
#include "vdt/report/print_page.h"
#include "vdt/report/print_settings.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class Profile;
class Prompter;

// One page of a report printout: the rows (list indexes, inclusive) and the columns
// (display positions, inclusive) it shows.
struct PRINT_PAGE_RANGE {
    std::int32_t page = 0; // from 1
    std::int32_t firstRow = 0;
    std::int32_t lastRow = 0;
    std::int32_t firstColumn = 0;
    std::int32_t lastColumn = 0;
    bool operator==(const PRINT_PAGE_RANGE &) const = default;
};

enum class PrintRange { All, Selection, Pages };

// The report list as the printout reads it: its columns in display order with their
// on-screen widths and titles, its rows with their heights, selection and cell texts.
// Sizes are screen pixels, which are page units.
class ReportPrintTable {
public:
    virtual ~ReportPrintTable() = default;
    virtual int columnCount() const = 0;
    virtual int columnWidth(int position) const = 0;
    virtual const std::string &columnTitle(int position) const = 0;
    virtual int headerHeight() const = 0;
    virtual int rowCount() const = 0;
    virtual int rowHeight(int row) const = 0;
    virtual bool isSelected(int row) const = 0;
    virtual const std::string &cellText(int row, int position) const = 0;
};

// A certificate printout: the reading file and what of the report window shapes it.
struct CertificateRequest {
    std::string path;       // the reading file
    float version = 0.0f;   // the document's file version
    std::string separator;  // between a value and its error: " ± " or "+/-"
    // The selected readings. A record prints when its number and stamp are one of them.
    std::vector<READING_KEY> keys;
    // True when the report list has a column of exactly this name.
    std::function<bool(std::string_view)> hasColumn;
};

// Where a certificate printout's pages go, one at a time.
class CertificateOutput {
public:
    virtual ~CertificateOutput() = default;
    // Prints the page; false when it could not be finished (no further pages are sent).
    virtual bool printPage(const PrintPage &page) = 0;
    // Lets pending window events through between pages.
    virtual void pump() {}
};

enum class CertificateResult {
    Printed,  // every matching record got its page (none may have matched)
    Failed,   // the printout stopped; the user has been told unless a page failed
};

class CReportPrinter {
public:
    CReportPrinter(Profile &profile, Prompter &prompter);

    // --- report printout ---
    // Sets up one printout: geometry, fonts and their measures, the logo, the page list.
    // Returns the page count; 0 when there is nothing to print (no rows or columns, or
    // no printable area).
    int OnBeginPrinting(PrintDevice &device, const PrinterMetrics &metrics, const ReportPrintTable &table,
                        PrintRange range, const PrintHeaderFooter &texts);
    // The items of page n (from 1) of the printout begun last.
    PrintPage OnPrint(int page) const;
    void OnEndPrinting();

    // Fill the page list for the table area (width, height in page units) with every row
    // or with the selected rows; they return the page count plus one. A column wider than
    // the area, or a row taller than it, gets a page of its own, so the list always ends.
    int Paginate(const ReportPrintTable &table, int width, int height);
    int PaginateSelection(const ReportPrintTable &table, int width, int height);
    // The last selected row: the last row when it is selected, else the nearest selected
    // row above it; -1 when none is.
    static int LastSelectedItem(const ReportPrintTable &table);

    const std::vector<PRINT_PAGE_RANGE> &pages() const { return m_pages; }
    const PageGeometry &geometry() const { return m_geometry; }
    const PrintFonts &fonts() const { return m_fonts; }
    CharMeasure bodyChar() const { return m_bodyChar; }
    CharMeasure headerChar() const { return m_headerChar; }
    CharMeasure companyChar() const { return m_companyChar; }
    const std::optional<PrintExtent> &logo() const { return m_logo; }
    // The table area of the printout begun last.
    PrintExtent tableArea() const { return m_tableArea; }

    // The date and time printed at the bottom of each page: the moment the page is laid
    // out, in the locale's own representation. Tests fix it.
    std::function<std::string()> dateTimeText;

    // --- certificate printout ---
    // The whole printout: a page for every record of the file whose key is selected, in
    // file order. The caller has shown the print dialog and started the job; it ends the
    // job after Printed and aborts it after Failed.
    CertificateResult PrintCertificates(const CertificateRequest &request, PrintDevice &device,
                                        const PrinterMetrics &metrics, CertificateOutput &output);
    // Sets up a certificate printout without printing (PrintCertificates does this
    // first); false when the page has no printable area.
    bool BeginCertificates(const CertificateRequest &request, PrintDevice &device, const PrinterMetrics &metrics);
    // One certificate page for a record, with the analyzer's text from the file header.
    PrintPage PrintCertificatePage(const ReadingRecordView &record, std::string_view analyzerText) const;
    CharMeasure certificateChar() const { return m_certificateChar; }

private:
    void setUpPage(PrintDevice &device, const PrinterMetrics &metrics);
    int paginateRows(const ReportPrintTable &table, int width, int height, bool selectedOnly);
    std::optional<PrintExtent> LoadLogo(PrintDevice &device, bool printLogo, const std::string &file) const;
    int DrawTopBlock(PrintPage &page, int x0, int y0, int width) const;
    void DrawTablePage(PrintPage &page, const PRINT_PAGE_RANGE &range, int x0, int y0) const;
    std::string certificateFieldValue(const ReadingBodyView &body, std::size_t field, bool alloyOrTeach) const;

    Profile &m_profile;
    Prompter &m_prompter;

    PageGeometry m_geometry;
    PrintFonts m_fonts;
    CharMeasure m_bodyChar;
    CharMeasure m_headerChar;
    CharMeasure m_companyChar;
    std::optional<PrintExtent> m_logo;
    std::vector<PRINT_PAGE_RANGE> m_pages;

    // The report printout begun last.
    ReportPrintSettings m_settings;
    const ReportPrintTable *m_table = nullptr;
    PrintRange m_range = PrintRange::All;
    PrintHeaderFooter m_texts;
    PrintExtent m_tableArea;

    // The certificate printout begun last.
    CertificatePrintSettings m_certSettings;
    CertificateRequest m_certRequest;
    CharMeasure m_certificateChar;
    PrintDevice *m_device = nullptr;
};

// Printing refuses files of version 1.0: true (after telling the user) when it must.
bool RefusePrintingOfVersion(float version, Prompter &prompter);
