#pragma once
// A print job on a printer, the one way every printout of the suite paints its pages.
//
// The job starts with its first page, so a printout without pages leaves no empty job (or
// empty PDF) behind, and it is aborted unless it was finished. A printout into a file is
// printed beside the file (PrintoutFile) and takes its name only when the job finished
// whole: an aborted job (QPrinter::abort leaves an empty or cut-off file) or one the disk
// could not take (at its end, or at a page the PDF writer then refuses) keeps an earlier
// file of that name as it was, and the user is told the system's reason. The printer's
// own output name is given back when the job ends. A real printer, and the preview, which
// paints on its own engine and writes no file, are not redirected.

#include "common/prompter.h"

#include <QPainter>
#include <QPrinter>

#include <functional>
#include <memory>
#include <string>

class PrintoutFile;

class PrintJob {
public:
    // The message for a printout that could not be written into its file, from the file's
    // name as messages show it and the system's reason.
    using NotWrittenText = std::function<std::string(const std::string &file, const std::string &why)>;
    // "The printout '…' couldn't be written." with the reason under it.
    static std::string printoutNotWritten(const std::string &file, const std::string &why);

    PrintJob(QPrinter &printer, Prompter &prompter, NotWrittenText notWritten = printoutNotWritten,
             PromptIcon icon = PromptIcon::Error);
    ~PrintJob();
    PrintJob(const PrintJob &) = delete;
    PrintJob &operator=(const PrintJob &) = delete;

    // The painter for the next page; null when the job could not start or the page could
    // not be begun. When it could not start on its file, the user has been told why, and
    // toldWhy() is true; otherwise the caller says that the printout failed.
    QPainter *nextPage();
    // False when the printout could not be finished or could not take its file's name
    // (the user has been told).
    bool finish();
    void abort();

    bool toldWhy() const { return m_toldWhy; }

private:
    bool printBesideTheFile();
    void giveBackTheName();
    void renewEngine();
    void tell(const std::string &why);

    QPrinter &m_printer;
    Prompter &m_prompter;
    const NotWrittenText m_notWritten;
    const PromptIcon m_icon;
    const QString m_outputName;
    const QPrinter::OutputFormat m_outputFormat;
    std::unique_ptr<PrintoutFile> m_file;
    QPainter m_painter;
    bool m_started = false;
    bool m_toldWhy = false;
};
