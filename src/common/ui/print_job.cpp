#include "common/ui/print_job.h"

#include "common/file_messages.h"
#include "common/paths.h"
#include "common/printout_file.h"
#include "common/text.h"

#include <QFile>
#include <QPaintEngine>

std::string PrintJob::printoutNotWritten(const std::string &file, const std::string &why)
{
    return formatText(msg::kPrintoutNotWritten, file.c_str(), why.c_str());
}

PrintJob::PrintJob(QPrinter &printer, Prompter &prompter, NotWrittenText notWritten, PromptIcon icon)
    : m_printer(printer), m_prompter(prompter), m_notWritten(std::move(notWritten)), m_icon(icon),
      m_outputName(printer.outputFileName()), m_outputFormat(printer.outputFormat())
{
}

PrintJob::~PrintJob()
{
    abort();
}

QPainter *PrintJob::nextPage()
{
    if (m_painter.isActive()) {
        if (m_printer.newPage())
            return &m_painter;
        // The PDF writer refuses a new page once a write into its file failed.
        if (m_file) {
            m_printer.abort();
            m_painter.end();
            giveBackTheName();
            renewEngine();
            m_file->discardStopped();
            tell(m_file->why());
            m_file.reset();
        }
        return nullptr;
    }
    if (m_started)
        return nullptr;
    m_started = true;
    if (!printBesideTheFile())
        return nullptr;
    if (!m_painter.begin(&m_printer)) {
        abort();
        return nullptr;
    }
    return &m_painter;
}

bool PrintJob::finish()
{
    if (m_painter.isActive())
        m_painter.end();
    giveBackTheName();
    if (!m_file)
        return true;
    const bool written = m_file->commit();
    // The temporary file is gone before the box says why.
    if (!written) {
        renewEngine();
        tell(m_file->why());
    }
    m_file.reset();
    return written;
}

void PrintJob::abort()
{
    const bool printing = m_painter.isActive();
    if (printing) {
        m_printer.abort();
        m_painter.end();
    }
    giveBackTheName();
    if (printing && m_file)
        renewEngine();
    m_file.reset();
}

// False when the printout cannot go into its file (the user has been told).
bool PrintJob::printBesideTheFile()
{
    const QPaintEngine *engine = m_printer.paintEngine();
    if (m_outputName.isEmpty() || !engine || engine->type() != QPaintEngine::Pdf)
        return true;
    m_file = std::make_unique<PrintoutFile>(std::filesystem::path(QFile::encodeName(m_outputName).toStdString()));
    if (!m_file->open()) {
        tell(m_file->why());
        m_file.reset();
        return false;
    }
    if (m_file->contentsPath().empty()) {
        m_file.reset();
        return true;
    }
    m_printer.setOutputFileName(QFile::decodeName(m_file->contentsPath().c_str()));
    return true;
}

// Setting a name ending in ".pdf" also sets the PDF format: the format goes back too.
void PrintJob::giveBackTheName()
{
    if (m_printer.outputFileName() != m_outputName)
        m_printer.setOutputFileName(m_outputName);
    if (m_printer.outputFormat() != m_outputFormat)
        m_printer.setOutputFormat(m_outputFormat);
}

// Qt's PDF writer keeps the failure of a write in the printer's engine, and every later
// job on that printer then writes an empty file. A job into a file that did not end whole
// therefore leaves the printer with a new engine, which takes over the printer's settings.
// Changing the PDF version and back is the printer's one way to make one that leaves its
// format and printer as they are; a printer in its native format keeps its engine.
void PrintJob::renewEngine()
{
    if (m_printer.outputFormat() != QPrinter::PdfFormat)
        return;
    const QPagedPaintDevice::PdfVersion version = m_printer.pdfVersion();
    m_printer.setPdfVersion(version == QPagedPaintDevice::PdfVersion_1_4 ? QPagedPaintDevice::PdfVersion_1_6
                                                                          : QPagedPaintDevice::PdfVersion_1_4);
    m_printer.setPdfVersion(version);
}

void PrintJob::tell(const std::string &why)
{
    m_toldWhy = true;
    m_prompter.show(m_icon, m_notWritten(pathForMessage(QFile::encodeName(m_outputName).toStdString()), why));
}
