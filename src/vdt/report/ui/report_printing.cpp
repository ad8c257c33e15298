/*
 * Connects a report window's print commands to CReportPrinter. ReportViewPrintTable takes a
 * snapshot of the view when it is built: column order and widths, header height, row heights and
 * the selection. Cell texts are still read from the list when asked for. Each command checks the
 * file's version and that the rows are readable, names the shared printer's job, and then asks the
 * user through askPrinter or showPreview. printReport and printCertificates then lay the pages out
 * with CReportPrinter, measuring on a QtPrintDevice, and paint each page with PrintPagePainter
 * through a PrintJob. Aborting the job on a failed page stops the whole printout.
 */
#include "vdt/report/ui/report_printing.h"

#include "common/prompter.h"
#include "common/ui/print_job.h"
#include "vdt/framework/ui/shell_services.h"
#include "vdt/report/messages.h"
#include "vdt/report/report_doc.h"
#include "vdt/report/ui/print_painter.h"
#include "vdt/report/ui/report_view.h"
#include "vdt/report/ui/wait_cursor.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <algorithm>
#include <optional>

namespace {
// The print job's name: the reading file's name. Qt's print dialog also makes the
// suggested PDF name from it, which a whole path would garble.
QString jobNameOf(const CReportDoc &document)
{
    // The name is decoded from the local file name encoding, and only the last path component is
    // kept: a path ending in "r1.csv" gives "r1.csv".
    return QFileInfo(QFile::decodeName(document.GetPathName().c_str())).fileName();
}
} // namespace

// --- the report view as the printer reads it ---

ReportViewPrintTable::ReportViewPrintTable(const CReportView &view) : m_view(view)
{
    // A printout reads the texts of every row: the rows without them yet get them at once.
    view.list().BuildAllRows();
    // Sections are walked in visual order and mapped to logical columns. A hidden section is
    // skipped, and so is one the header has but the list does not.
    const QHeaderView *header = view.horizontalHeader();
    const int listColumns = static_cast<int>(view.list().columnCount());
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (column < 0 || column >= listColumns || header->isSectionHidden(column))
            continue;
        m_columns.push_back(column);
        m_widths.push_back(header->sectionSize(column));
    }
    // A hidden header still gives its size hint's height, so the printed header row is never zero
    // high.
    m_headerHeight = header->isVisible() ? header->height() : header->sizeHint().height();
    // Only rows that both the model and the list have are taken, since either count can run ahead
    // of the other.
    const int rows = std::min(view.model()->rowCount(), view.list().itemCount());
    const QHeaderView *vertical = view.verticalHeader();
    m_rowHeights.reserve(static_cast<std::size_t>(rows));
    for (int row = 0; row < rows; ++row)
        m_rowHeights.push_back(vertical->sectionSize(row));
    // Selected positions outside the snapshot's rows are ignored.
    m_selected.assign(static_cast<std::size_t>(rows), false);
    for (const int row : view.selectedPositions())
        if (row >= 0 && row < rows)
            m_selected[static_cast<std::size_t>(row)] = true;
}

const std::string &ReportViewPrintTable::columnTitle(int position) const
{
    // The position is a printed display position, from 0 to columnCount() - 1, and is mapped
    // through m_columns to the list's column.
    return m_view.list().columnHeader(m_columns[static_cast<std::size_t>(position)]);
}

const std::string &ReportViewPrintTable::cellText(int row, int position) const
{
    return m_view.list().cellText(row, m_columns[static_cast<std::size_t>(position)]);
}

// --- commands ---

ReportPrinting::ReportPrinting(CReportView &view, CReportDoc &document, ShellServices &shell, QWidget *window)
    : m_view(view), m_document(document), m_shell(shell), m_window(window)
{
    // By default a modal QPrintDialog on the given printer; the dialog writes the chosen settings
    // back into that printer.
    askPrinter = [this](QPrinter &printer, QAbstractPrintDialog::PrintDialogOptions options) {
        QPrintDialog dialog(&printer, m_window);
        dialog.setOptions(options);
        return dialog.exec() == QDialog::Accepted;
    };
    // Each time the preview asks for pages, the whole report is laid out again with all pages, so
    // the preview never offers a selection or page range.
    showPreview = [this](QPrinter &printer) {
        QPrintPreviewDialog preview(&printer, m_window);
        QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                         [this](QPrinter *p) { printReport(*p, PrintRange::All); });
        preview.exec();
    };
}

bool ReportPrinting::rowsReadable()
{
    // A printout holds every row's texts; a row whose file changed has none.
    if (m_view.list().BuildAllRows())
        return true;
    // ReportFileChanged is called on the document when the rows cannot all be built.
    m_document.ReportFileChanged();
    return false;
}

void ReportPrinting::OnFilePrint()
{
    // If the version is refused or the rows cannot be read, nothing is asked or printed.
    if (RefusePrintingOfVersion(m_document.GetVersion(), m_shell.prompter()) || !rowsReadable())
        return;
    QPrinter &printer = m_shell.printer();
    printer.setDocName(jobNameOf(m_document));
    // The range is reset so that a selection or page range from the last printout is not offered
    // again.
    printer.setPrintRange(QPrinter::AllPages);
    QAbstractPrintDialog::PrintDialogOptions options = QAbstractPrintDialog::PrintToFile |
                                                       QAbstractPrintDialog::PrintPageRange |
                                                       QAbstractPrintDialog::PrintShowPageSize |
                                                       QAbstractPrintDialog::PrintCollateCopies;
    // Printing the selection is offered only when rows are selected.
    if (!m_view.selectedPositions().empty())
        options |= QAbstractPrintDialog::PrintSelection;
    if (!askPrinter(printer, options))
        return;
    // The printer's range maps to the layout's range; any range other than selection or pages
    // prints everything.
    PrintRange range = PrintRange::All;
    if (printer.printRange() == QPrinter::Selection)
        range = PrintRange::Selection;
    else if (printer.printRange() == QPrinter::PageRange)
        range = PrintRange::Pages;
    printReport(printer, range);
}

void ReportPrinting::OnFilePrintPreview()
{
    if (RefusePrintingOfVersion(m_document.GetVersion(), m_shell.prompter()) || !rowsReadable())
        return;
    QPrinter &printer = m_shell.printer();
    printer.setDocName(jobNameOf(m_document));
    showPreview(printer);
}

bool ReportPrinting::printReport(QPrinter &printer, PrintRange range)
{
    // The wait cursor lasts until the function returns.
    WaitCursor wait;
    Prompter &prompter = m_shell.prompter();
    // The rows are checked again here because the preview calls this directly each time it
    // repaints, and the file may have changed in the meantime.
    if (!rowsReadable())
        return false;
    const ReportViewPrintTable table(m_view);
    PrintHeaderFooterBlock block{};
    PrintHeaderFooter texts;
    // The header and footer texts are read only when there are rows to print. Otherwise they stay
    // default.
    if (table.rowCount() > 0 && m_document.ReadPrintHeaderFooter(block))
        texts = PrintHeaderFooter::FromBlock(block);

    QtPrintDevice device(printer);
    CReportPrinter layout(m_shell.profile(), prompter);
    if (dateTimeText)
        layout.dateTimeText = dateTimeText;
    // Zero pages means nothing to print, and that counts as success.
    const int pageCount = layout.OnBeginPrinting(device, printerMetricsOf(printer, &m_view), table, range, texts);
    if (pageCount == 0)
        return true;
    int first = 1;
    int last = pageCount;
    // The chosen page range is clamped to the pages that exist. With 5 pages, "2 to 9" prints
    // pages 2 to 5, and a "to" page of 0 runs to the last page.
    if (range == PrintRange::Pages && printer.fromPage() > 0) {
        first = std::max(1, printer.fromPage());
        last = std::min(pageCount, printer.toPage() > 0 ? printer.toPage() : pageCount);
    }
    // The painter holds references to layout.fonts() and device.logo(), and both live until this
    // function returns.
    PrintPagePainter painter(layout.fonts(), layout.geometry(), device.logo());
    PrintJob job(printer, prompter);
    for (int page = first; page <= last; ++page) {
        // A null painter means the page could not be started. The job is aborted, and the message
        // is shown only if the job has not already told the user why.
        QPainter *p = job.nextPage();
        if (!p) {
            job.abort();
            if (!job.toldWhy())
                prompter.show(PromptIcon::Error, msg::kPrintoutCancelled);
            return false;
        }
        painter.paint(*p, layout.OnPrint(page));
    }
    // The layout is told printing has ended before the job is finished; the job's result is the
    // function's.
    layout.OnEndPrinting();
    return job.finish();
}

void ReportPrinting::OnPrintCertificate()
{
    // Without a selected reading there are no certificates to print.
    if (m_view.selectedPositions().empty())
        return;
    if (RefusePrintingOfVersion(m_document.GetVersion(), m_shell.prompter()) || !m_document.CheckFileUnchanged())
        return;
    QPrinter &printer = m_shell.printer();
    printer.setDocName(jobNameOf(m_document));
    // The range is reset; the dialog below offers no page range or selection.
    printer.setPrintRange(QPrinter::AllPages);
    // One page per selected reading: no page numbers and no selection to choose.
    if (!askPrinter(printer, QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize))
        return;
    printCertificates(printer);
}

bool ReportPrinting::printCertificates(QPrinter &printer)
{
    Prompter &prompter = m_shell.prompter();
    // A printer that is not valid gets its message before anything is read.
    if (!printer.isValid()) {
        prompter.show(PromptIcon::None, msg::kPrinterNotFound);
        return false;
    }
    // The certificates read their readings from the file by its name.
    if (!m_document.CheckFileUnchanged())
        return false;
    WaitCursor wait;

    CertificateRequest request;
    request.path = m_document.GetPathName();
    request.version = m_document.GetVersion();
    request.separator = m_document.GetSeparator();
    // Each key is a selected reading's number, cut to 16 bits, and its date and time, in the order
    // of the selection.
    for (const int position : m_view.selectedPositions()) {
        const CReportRow &row = m_view.list().rowWithoutTexts(position);
        request.keys.push_back({static_cast<std::uint16_t>(row.m_nReadingNo), row.m_DateTime});
    }
    // The columns as they are now: events are let through between pages.
    const std::vector<std::string> columns = m_view.list().columnHeaders();
    request.hasColumn = [columns](std::string_view name) {
        return std::find(columns.begin(), columns.end(), name) != columns.end();
    };

    QtPrintDevice device(printer);
    CReportPrinter layout(m_shell.profile(), prompter);
    PrintJob job(printer, prompter);
    // The painter is built when the first page comes, after PrintCertificates has set up the
    // layout, because PrintPagePainter copies the geometry when it is constructed.
    std::optional<PrintPagePainter> painter;
    struct Output : CertificateOutput {
        std::function<bool(const PrintPage &)> print;
        bool printPage(const PrintPage &page) override { return print(page); }
        // Between pages, waiting events are handled so the windows repaint, but user input is left
        // unhandled.
        void pump() override { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }
    } output;
    // Only a page that could not be started leads to the "printout cancelled" message below.
    bool pageFailed = false;
    output.print = [&](const PrintPage &page) {
        QPainter *p = job.nextPage();
        if (!p) {
            pageFailed = true;
            return false;
        }
        if (!painter)
            painter.emplace(layout.fonts(), layout.geometry(), device.logo());
        painter->paint(*p, page);
        return true;
    };
    const CertificateResult result = layout.PrintCertificates(request, device, printerMetricsOf(printer, &m_view), output);
    // A failed result aborts the job; any other result finishes it.
    if (result == CertificateResult::Failed) {
        job.abort();
        if (pageFailed && !job.toldWhy())
            prompter.show(PromptIcon::Error, msg::kPrintoutCancelled);
        return false;
    }
    return job.finish();
}
