#pragma once
// File > Print, File > Print Preview and File > Print Certificate of a report window.
// The print dialog, the preview and the job are Qt's; the pages are laid out by
// CReportPrinter from the report view as it stands (columns in their display order and
// on-screen widths, rows with their heights, the selection) and painted on the
// program's shared printer, so File > Print Setup applies and a PDF file can be chosen
// in the same dialog.

#include "vdt/report/report_printer.h"

#include <QAbstractPrintDialog>
#include <functional>

class CReportDoc;
class CReportView;
class QPrinter;
class QWidget;
class ShellServices;

// The report view as the printer reads it, taken when a printout starts.
class ReportViewPrintTable : public ReportPrintTable {
public:
    explicit ReportViewPrintTable(const CReportView &view);

    int columnCount() const override { return static_cast<int>(m_columns.size()); }
    int columnWidth(int position) const override { return m_widths[static_cast<std::size_t>(position)]; }
    const std::string &columnTitle(int position) const override;
    int headerHeight() const override { return m_headerHeight; }
    int rowCount() const override { return static_cast<int>(m_rowHeights.size()); }
    int rowHeight(int row) const override { return m_rowHeights[static_cast<std::size_t>(row)]; }
    bool isSelected(int row) const override { return m_selected[static_cast<std::size_t>(row)]; }
    const std::string &cellText(int row, int position) const override;

private:
    const CReportView &m_view;
    std::vector<int> m_columns; // list column of each printed display position
    std::vector<int> m_widths;
    std::vector<int> m_rowHeights;
    std::vector<bool> m_selected;
    int m_headerHeight = 0;
};

class ReportPrinting {
public:
    ReportPrinting(CReportView &view, CReportDoc &document, ShellServices &shell, QWidget *window);

    void OnFilePrint();
    void OnFilePrintPreview();
    void OnPrintCertificate();

    // The report on the printer as it is set up, pages from the printer's range; false
    // when the printout failed (the user has been told).
    bool printReport(QPrinter &printer, PrintRange range);
    bool printCertificates(QPrinter &printer);

    // The print dialog with these options; false when the user cancelled. Tests replace it.
    std::function<bool(QPrinter &, QAbstractPrintDialog::PrintDialogOptions)> askPrinter;
    // Shows the preview; tests replace it.
    std::function<void(QPrinter &)> showPreview;
    // The date and time printed on report pages; tests fix it.
    std::function<std::string()> dateTimeText;

private:
    // Every row with its texts; false when the file changed (the user has been told).
    bool rowsReadable();

    CReportView &m_view;
    CReportDoc &m_document;
    ShellServices &m_shell;
    QWidget *m_window;
};
