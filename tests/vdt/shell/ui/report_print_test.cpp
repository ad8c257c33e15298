/*
 * Tests report printing from the report window. Each test writes a reading file, starts the
 * program on it and, through Printing, points the program's printer at a PDF and replaces the
 * print dialog with a hook. It then runs the print, preview or certificate command and checks the
 * result in several ways: the PDF's page texts and page count, a rendered page's pixels, the
 * prompter's messages and the files left in the folder. Printing takes the first report window, so
 * it must be built after app.start has opened the file. Readings are searched as "S-n " with a
 * trailing space, so that S-1 does not also match S-10.
 */
#include "app_fixture.h"

#include "common/file_messages.h"
#include "common/text.h"
#include "support/full_disk.h"
#include "support/other_program.h"
#include "support/ui/gui_test.h"
#include "support/ui/pdf_text.h"
#include "vdt/framework/command_ids.h"
#include "vdt/report/messages.h"
#include "vdt/report/print_settings.h"
#include "vdt/report/ui/report_printing.h"
#include "vdt/report/ui/report_view.h"

#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTimer>

#include <cstring>
#include <sys/stat.h>

namespace {

// The printed pages and certificates are checked for this text, next to the footer's own wording.
const QString kPlusMinus = QString::fromUtf8("\xC2\xB1");

// A report of count alloy readings with the file's own header and footer.
QString writeReport(App &app, int count, float version = 5.0f)
{
    // Readings are numbered 1 to count, so their sample texts run from S-1 to S-count in the
    // printout.
    ReadingFileBuilder file(version);
    for (int n = 1; n <= count; ++n)
        file.add(sampleReading(static_cast<std::uint32_t>(n)));
    // Only files of a version other than 1.0 get a print header and footer, which the page-order
    // and settings tests look for.
    if (version != 1.0f)
        file.printHeader("Harbour Lab intake").printFooter("Checked \xB1 0.1 against CRM-7");
    // The path that app.write returns is the one the tests pass to app.start.
    return app.write(file);
}

// Redirects one started app's printing to a PDF in its folder and records what the print dialog
// would have been asked, without showing the dialog.
struct Printing {
    App &app;
    // The first report window, whose printing hooks are replaced below.
    CChildFrame *frame = nullptr;
    QString pdf;
    // Counts calls to the dialog hook; 0 after a command means it stopped before asking for a
    // printer.
    int dialogs = 0;
    // Options of the latest dialog request, so tests can check whether selection or page range was
    // offered.
    QAbstractPrintDialog::PrintDialogOptions options;
    // The range the replaced dialog hands to the printer; set it before run, for example to
    // QPrinter::Selection.
    QPrinter::PrintRange range = QPrinter::AllPages;

    explicit Printing(App &a) : app(a)
    {
        frame = app.frames().at(0);
        pdf = QString::fromStdString(app.dir.file("out.pdf").string());
        QPrinter &printer = app.vdt->printer();
        // With PDF output and a file name set, every printout lands in pdf, where pdfPageTexts and
        // pdfPageCount read it.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        // Stands in for the print dialog: it records the call and its options, applies range and
        // accepts. It captures this, so the Printing object must outlive every command run through
        // it.
        frame->printing().askPrinter = [this](QPrinter &p, QAbstractPrintDialog::PrintDialogOptions o) {
            ++dialogs;
            options = o;
            p.setPrintRange(range);
            return true;
        };
        // A fixed date-time text lets each page be checked for the exact string printed in its
        // footer.
        frame->printing().dateTimeText = [] { return std::string("Wed 24 May 2006 09:12:30"); };
    }
    // Runs the command through the main frame, as a menu would, and returns whether the frame ran
    // it.
    bool run(int command) { return app.vdt->mainFrame()->runCommand(command); }
    // Adds whole rows to the selection without clearing it. For example, select({1, 4}) selects
    // the rows of readings S-2 and S-5.
    void select(std::initializer_list<int> rows)
    {
        CReportView *view = frame->view();
        for (int row : rows)
            view->selectionModel()->select(view->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
};

// Has another program change the file's mode to what it is (nothing of its bytes), until
// the file's status-change time shows it.
void changeModeOnly(const QString &path)
{
    // Reads the file's status-change time in seconds and nanoseconds, which a mode change updates
    // even when the bytes stay the same.
    const auto statusChanged = [&path] {
        struct stat st {};
        ::stat(path.toLocal8Bit().constData(), &st);
        return std::pair(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
    };
    // A chmod within the same clock tick would leave the time unchanged, so the loop repeats the
    // chmod until the time differs from this value.
    const auto before = statusChanged();
    // Mode 644 is run through another program, so the file changes outside the app; QCOMPARE
    // leaves the function if the program fails.
    while (statusChanged() == before)
        QCOMPARE(runOtherProgram("chmod 644 " + shellQuoted(path.toStdString())), 0);
}

// The names of the files in a folder, sorted.
QStringList namesIn(const std::filesystem::path &folder)
{
    QStringList names;
    // Names come back from filesIn in its own order, and tests compare them against lists written
    // in sorted order.
    for (const std::string &name : filesIn(folder))
        names << QString::fromStdString(name);
    return names;
}

} // namespace

class ReportPrintTest : public QObject {
    Q_OBJECT
private slots:
    void reportPrintsToPdfWithEveryPartInOrder()
    {
        App app;
        // Ninety readings are enough to need at least two pages.
        QVERIFY(app.start({writeReport(app, 90)}));
        Printing p(app);
        QVERIFY(p.run(cmd::ID_FILE_PRINT));
        // A single dialog request, and no selection offered, because no rows are selected.
        QCOMPARE(p.dialogs, 1);
        QVERIFY(!p.options.testFlag(QAbstractPrintDialog::PrintSelection));
        QVERIFY(app.prompter.texts().empty());

        const int pages = pdfPageCount(p.pdf);
        QVERIFY2(pages >= 2, qPrintable(QString::number(pages)));
        const QStringList texts = pdfPageTexts(p.pdf);
        // Page texts and page count come from separate readers; matching them lets texts[n - 1]
        // stand for page n.
        QCOMPARE(texts.size(), pages);
        for (int n = 1; n <= pages; ++n) {
            const QString &page = texts[n - 1];
            // Each page carries its own number and the total. With 3 pages, page 2 must contain
            // "Page 2 of 3".
            QVERIFY2(page.contains(QStringLiteral("Page %1 of %2").arg(n).arg(pages)), qPrintable(page));
            QVERIFY(page.contains(QStringLiteral("Wed 24 May 2006 09:12:30")));
            QVERIFY(page.contains(kPlusMinus));
        }
        // Top to bottom: company, header, column titles, rows, page number, footer.
        const QString &first = texts[0];
        const QStringList order = {QString::fromLatin1(kDefaultCompanyLines[0]), QStringLiteral("Harbour Lab intake"),
                                   QStringLiteral("Reading No"), QStringLiteral("S-1 "), QStringLiteral("S-2 "),
                                   QStringLiteral("Page 1 of"), QStringLiteral("Checked ") + kPlusMinus};
        // Starting at -1 also fails a missing text, because indexOf returns -1 and -1 > -1 is
        // false.
        qsizetype at = -1;
        for (const QString &text : order) {
            const qsizetype found = first.indexOf(text);
            // Each text must appear after the one before it on the first page, so a reordered part
            // or a missing part fails here.
            QVERIFY2(found > at, qPrintable(text + QStringLiteral(" out of order in:\n") + first));
            at = found;
        }
        // Every reading printed once, band by band.
        const QString all = texts.join(QString());
        for (int n : {1, 45, 90})
            QCOMPARE(all.count(QStringLiteral("S-%1 ").arg(n)), 1);
    }

    // A header and footer of the file's full 127 characters and long company lines are cut
    // at the edges of the drawing box: the paper's outer strips stay blank.
    void longHeaderFooterAndCompanyLinesStayInsideTheMargins()
    {
        App app;
        // 127 is the file's full header and footer length, and the same text is used for the three
        // company lines.
        const std::string longText(127, 'W');
        for (const char *line : {"Line1", "Line2", "Line3"})
            app.profile.setString(kReportPrintSection, line, longText);
        ReadingFileBuilder file(5.0f);
        file.add(sampleReading(1)).printHeader(longText).printFooter(longText);
        QVERIFY(app.start({app.write(file)}));
        Printing p(app);
        QVERIFY(p.run(cmd::ID_FILE_PRINT));
        QVERIFY(app.prompter.texts().empty());
        // The long text is printed at least in part, so the blank strips below are not down to
        // nothing being drawn.
        QVERIFY(pdfPageTexts(p.pdf).value(0).contains(QStringLiteral("WWWWWWWWWW")));

        const QString png = QString::fromStdString(app.dir.file("page").string());
        // Renders the first page at 50 dpi into a single PNG; pdftoppm appends the ".png" suffix
        // read below.
        runPdfTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-singlefile"),
                                               QStringLiteral("-png"), p.pdf, png});
        const QImage page(png + QStringLiteral(".png"));
        QVERIFY(!page.isNull());
        // Counts pixels darker than gray 160 in the columns from fromX up to, but not including,
        // toX, over the page's whole height.
        auto inkedPixels = [&page](int fromX, int toX) {
            int inked = 0;
            for (int y = 0; y < page.height(); ++y)
                for (int x = fromX; x < toX; ++x)
                    inked += qGray(page.pixel(x, y)) < 160 ? 1 : 0;
            return inked;
        };
        // The outer strips are each a twentieth of the width. For example, a page 425 pixels wide
        // gives strips of 21 pixels.
        const int strip = page.width() / 20;
        QVERIFY(inkedPixels(strip, page.width() - strip) > 0);
        QCOMPARE(inkedPixels(0, strip), 0);
        QCOMPARE(inkedPixels(page.width() - strip, page.width()), 0);
    }

    void wideReportPrintsColumnGroupsAcrossEachBand()
    {
        App app;
        QVERIFY(app.start({writeReport(app, 50)}));
        Printing p(app);
        QHeaderView *header = p.frame->view()->horizontalHeader();
        // At 260 pixels each, the columns no longer fit across one page, so each band of rows
        // spans several pages.
        for (int c = 0; c < header->count(); ++c)
            header->resizeSection(c, 260);
        // The last column on screen is taken by visual position, because the header may hold its
        // columns in another order.
        const int lastColumn = header->logicalIndex(header->count() - 1);
        const QString lastTitle = p.frame->view()->model()->headerData(lastColumn, Qt::Horizontal).toString();
        QVERIFY(p.run(cmd::ID_FILE_PRINT));
        const QStringList texts = pdfPageTexts(p.pdf);
        const int pages = pdfPageCount(p.pdf);
        QVERIFY(pages >= 4);
        QCOMPARE(texts.size(), pages);
        // The first page holds the first columns only; the last title comes on a later
        // page of the same band, and the second band starts with the first columns again.
        QVERIFY(texts[0].contains(QStringLiteral("Index")));
        QVERIFY(!texts[0].contains(lastTitle));
        // Counts the pages before the page that shows the last title. If that title first appears
        // on texts[2], the loop stops at 2 and the increment makes 3 pages per band.
        int groups = 0;
        while (groups < pages && !texts[groups].contains(lastTitle))
            ++groups;
        ++groups;
        QVERIFY(groups >= 2 && groups < pages);
        // The page after the first band starts the second band, again with the first columns.
        QVERIFY(texts[groups].contains(QStringLiteral("Index")));
        // Each band has the same number of column pages, so the total divides evenly.
        QCOMPARE(pages % groups, 0);
        QVERIFY(texts[pages - 1].contains(QStringLiteral("Page %1 of %1").arg(pages)));
    }

    void headerAndFooterFollowTheSettings()
    {
        App app;
        // All three print parts are switched off in the profile before start, so the report reads
        // them when it opens.
        app.profile.setInt(kReportPrintSection, "PrintHeader", 0);
        app.profile.setInt(kReportPrintSection, "PrintFooter", 0);
        app.profile.setInt(kReportPrintSection, "PrintCompanyInfo", 0);
        QVERIFY(app.start({writeReport(app, 3)}));
        Printing p(app);
        QVERIFY(p.run(cmd::ID_FILE_PRINT));
        const QStringList texts = pdfPageTexts(p.pdf);
        QVERIFY(!texts.isEmpty());
        for (const QString &page : texts) {
            // The page number still prints with the header, footer and company lines off.
            QVERIFY(page.contains(QStringLiteral("of %1").arg(texts.size())));
            QVERIFY(!page.contains(QStringLiteral("Harbour Lab intake")));
            QVERIFY(!page.contains(QStringLiteral("CRM-7")));
            QVERIFY(!page.contains(QString::fromLatin1(kDefaultCompanyLines[0])));
        }
    }

    void selectionPrintsOnlyTheSelectedRows()
    {
        App app;
        QVERIFY(app.start({writeReport(app, 6)}));
        Printing p(app);
        // Rows 1 and 4 hold readings S-2 and S-5.
        p.select({1, 4});
        p.range = QPrinter::Selection;
        QVERIFY(p.run(cmd::ID_FILE_PRINT));
        // With rows selected, the dialog is offered the selection range.
        QVERIFY(p.options.testFlag(QAbstractPrintDialog::PrintSelection));
        const QString text = pdfPageTexts(p.pdf).join(QString());
        QVERIFY(text.contains(QStringLiteral("S-2 ")));
        QVERIFY(text.contains(QStringLiteral("S-5 ")));
        for (int n : {1, 3, 4, 6})
            QVERIFY2(!text.contains(QStringLiteral("S-%1 ").arg(n)), qPrintable(text));
    }

    void printDialogOffersSelectionOnlyWithSelectedRows()
    {
        App app;
        QVERIFY(app.start({writeReport(app, 4)}));
        CChildFrame *frame = app.frames().at(0);
        QList<bool> offered;
        // Queues a zero-delay timer that fires inside the print dialog's modal loop. It records
        // whether selection was offered, or false when no print dialog is active, and rejects the
        // dialog so the command returns.
        auto answer = [&] {
            QTimer::singleShot(0, [&] {
                auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
                offered << (dialog && dialog->testOption(QAbstractPrintDialog::PrintSelection));
                if (dialog)
                    dialog->reject();
            });
        };
        // The first command runs with nothing selected, and the second after row 2 is selected.
        answer();
        QVERIFY(app.vdt->mainFrame()->runCommand(cmd::ID_FILE_PRINT));
        frame->view()->selectRow(2);
        answer();
        QVERIFY(app.vdt->mainFrame()->runCommand(cmd::ID_FILE_PRINT));
        QCOMPARE(offered, (QList<bool>{false, true}));
        // Rejecting the dialog is not reported as an error.
        QVERIFY(app.prompter.texts().empty());
    }

    void previewShowsThePages()
    {
        App app;
        QVERIFY(app.start({writeReport(app, 90)}));
        // The printer still names the PDF of an earlier printout: the preview leaves it.
        const auto earlier = app.dir.file("earlier.pdf");
        // An earlier printout's PDF, whose bytes the preview must leave untouched.
        writeFileBytes(earlier, {'o', 'l', 'd'});
        app.vdt->printer().setOutputFormat(QPrinter::PdfFormat);
        app.vdt->printer().setOutputFileName(QString::fromStdString(earlier.string()));
        int previewPages = 0;
        // Runs inside the preview dialog's modal loop, reads its page count and rejects it.
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            if (auto *widget = dialog->findChild<QPrintPreviewWidget *>())
                previewPages = widget->pageCount();
            dialog->reject();
        });
        QVERIFY(app.vdt->mainFrame()->runCommand(cmd::ID_FILE_PRINT_PREVIEW));
        QVERIFY(previewPages >= 2);
        QVERIFY(app.prompter.texts().empty());
        QCOMPARE(readFileBytes(earlier), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
        // The preview adds no file to the folder; the only names are the earlier PDF and the
        // report file.
        QCOMPARE(namesIn(app.dir.path()), (QStringList{"earlier.pdf", "run.vdt"}));
    }

    void versionOneFilesAreNotPrinted()
    {
        App app;
        QVERIFY(app.start({writeReport(app, 2, 1.0f)}));
        Printing p(app);
        // A row is selected so that the certificate command has readings to print.
        p.frame->view()->selectRow(0);
        QVERIFY(p.run(cmd::ID_FILE_PRINT));
        QVERIFY(p.run(cmd::ID_FILE_PRINT_CERTIFICATE));
        // Both commands stop before asking for a printer, and each reports the previous-version
        // message once.
        QCOMPARE(p.dialogs, 0);
        QCOMPARE(app.prompter.texts(),
                 (std::vector<std::string>{msg::kPreviousVersionPrint, msg::kPreviousVersionPrint}));
        QVERIFY(!QFile::exists(p.pdf));
    }

    void aJobThatCannotStartIsReported()
    {
        App app;
        QVERIFY(app.start({writeReport(app, 2)}));
        Printing p(app);
        // The folder does not exist, so the PDF cannot be opened and the job cannot start.
        const std::string nowhere = app.dir.file("no/such/folder/out.pdf").string();
        app.vdt->printer().setOutputFileName(QString::fromStdString(nowhere));
        QVERIFY(p.run(cmd::ID_FILE_PRINT));
        // The message names the path and the system's error text.
        QCOMPARE(app.prompter.texts(), std::vector<std::string>{formatText(msg::kPrintoutNotWritten, nowhere.c_str(),
                                                                           "No such file or directory")});
    }

    // A printout into a PDF that stops after its first page keeps the earlier PDF of that
    // name as it was; a finished one replaces it. No temporary file stays behind. A PDF with
    // a second name is rewritten in place, which holds the same way, under both names.
    void anAbortedPrintoutKeepsTheEarlierPdf()
    {
        for (const bool secondName : {false, true}) {
            App app;
            // A raw record with the file marker in front and a declared length of 150000 at
            // READING_HEAD_SIZE, more than the bytes that follow it.
            std::vector<std::uint8_t> tooLong(READING_HEAD_SIZE + 8, 0);
            const std::uint32_t marker = READING_FILE_MARKER;
            const std::uint32_t length = 150000;
            std::memcpy(tooLong.data(), &marker, 4);
            std::memcpy(tooLong.data() + READING_HEAD_SIZE, &length, 4);
            ReadingFileBuilder file(5.0f);
            // Two readable readings, followed by the record that is too long to read.
            file.add(sampleReading(1)).add(sampleReading(2)).addRaw(tooLong);
            QVERIFY(app.start({app.write(file)}));
            app.prompter.clear(); // the loading has told about the record too long to read
            Printing p(app);
            const std::vector<std::uint8_t> earlier = {'%', 'P', 'D', 'F', ' ', 'o', 'l', 'd'};
            writeFileBytes(app.dir.file("out.pdf"), earlier);
            QStringList files{"out.pdf", "run.vdt"};
            if (secondName) {
                // A hard link gives the same file a second name, so a printout must rewrite it in
                // place rather than replace it.
                std::filesystem::create_hard_link(app.dir.file("out.pdf"), app.dir.file("second.pdf"));
                files << "second.pdf";
            }
            p.select({0});
            // The certificate printout stops with the too-large message after its first page.
            QVERIFY(p.run(cmd::ID_FILE_PRINT_CERTIFICATE));
            QCOMPARE(app.prompter.texts(), std::vector<std::string>{msg::kTooLargeForPrintBuffer});
            // The earlier bytes are still there, no temporary file remains and the printer's
            // output name is p.pdf again.
            QCOMPARE(readFileBytes(app.dir.file("out.pdf")), earlier);
            QCOMPARE(namesIn(app.dir.path()), files);
            QCOMPARE(app.vdt->printer().outputFileName(), p.pdf);

            app.prompter.clear();
            // A full printout after the aborted one succeeds and replaces the earlier PDF.
            QVERIFY(p.run(cmd::ID_FILE_PRINT));
            QVERIFY(app.prompter.texts().empty());
            QVERIFY(pdfPageTexts(p.pdf).join(QString()).contains(QStringLiteral("S-2 ")));
            QCOMPARE(namesIn(app.dir.path()), files);
            QCOMPARE(app.vdt->printer().outputFileName(), p.pdf);
            if (secondName)
                QCOMPARE(readFileBytes(app.dir.file("second.pdf")), readFileBytes(app.dir.file("out.pdf")));
        }
    }

    // A printout that the disk cannot take whole leaves the earlier PDF of that name as it
    // was, with or without a second name, and says why; the printer is whole again after it.
    void aPrintoutTheDiskCannotTakeKeepsTheEarlierPdf()
    {
        for (const bool secondName : {false, true}) {
            App app;
            QVERIFY(app.start({writeReport(app, 2)}));
            Printing p(app);
            // A 64 KiB disk mounted under the app's folder; without it the test is skipped rather
            // than failed.
            FullDisk disk(app.dir.file("disk"), 64 * 1024);
            if (!disk.mounted())
                QSKIP(("no full disk to print on: " + disk.whyNot()).c_str());
            const auto folder = disk.path() / "files";
            std::filesystem::create_directory(folder);
            const auto pdf = folder / "out.pdf";
            const std::vector<std::uint8_t> earlier = {'%', 'P', 'D', 'F', ' ', 'o', 'l', 'd'};
            writeFileBytes(pdf, earlier);
            QStringList files{"out.pdf"};
            if (secondName) {
                std::filesystem::create_hard_link(pdf, folder / "second.pdf");
                files << "second.pdf";
            }
            app.vdt->printer().setOutputFileName(QString::fromStdString(pdf.string()));
            // The disk is filled before printing, so writing the PDF runs out of space.
            QVERIFY(disk.fill());
            QVERIFY(p.run(cmd::ID_FILE_PRINT));
            // Space is freed before the checks, so the second printout below has room.
            disk.empty();
            // The message names the PDF path and the system's out-of-space text.
            QCOMPARE(app.prompter.texts(), std::vector<std::string>{formatText(
                                               msg::kPrintoutNotWritten, pdf.string().c_str(), "No space left on device")});
            QCOMPARE(readFileBytes(pdf), earlier);
            QCOMPARE(namesIn(folder), files);
            // With room again, the program's printer prints whole PDFs again.
            app.prompter.clear();
            // The same printer prints a whole PDF once there is room again.
            QVERIFY(p.run(cmd::ID_FILE_PRINT));
            QVERIFY(app.prompter.texts().empty());
            QVERIFY(pdfPageTexts(QString::fromStdString(pdf.string())).join(QString()).contains(QStringLiteral("S-2 ")));
            QCOMPARE(namesIn(folder), files);
        }
    }

    void certificatesPrintOnePagePerSelectedReading()
    {
        App app;
        ReadingFileBuilder file(5.0f);
        // 300 bytes of analyzer info, zero-filled after the serial text at the start.
        std::vector<std::uint8_t> info(300, 0);
        const std::string serial = "XRF-55012";
        std::copy(serial.begin(), serial.end(), info.begin());
        file.analyzerInfo(info);
        for (std::uint32_t n = 1; n <= 4; ++n)
            file.add(sampleReading(n));
        QVERIFY(app.start({app.write(file)}));
        Printing p(app);
        CMainFrame *main = app.vdt->mainFrame();
        // Certificates need a selection, so the command stays disabled until rows are chosen.
        QVERIFY(!main->commandAction(cmd::ID_FILE_PRINT_CERTIFICATE)->isEnabled());
        // Rows 0 and 2 hold readings S-1 and S-3, one certificate page each.
        p.select({0, 2});
        QVERIFY(main->commandAction(cmd::ID_FILE_PRINT_CERTIFICATE)->isEnabled());
        QVERIFY(p.run(cmd::ID_FILE_PRINT_CERTIFICATE));
        // The certificate dialog offers neither selection nor page range; the selected rows alone
        // decide the pages.
        QVERIFY(!p.options.testFlag(QAbstractPrintDialog::PrintSelection));
        QVERIFY(!p.options.testFlag(QAbstractPrintDialog::PrintPageRange));
        QVERIFY(app.prompter.texts().empty());
        QCOMPARE(pdfPageCount(p.pdf), 2);
        const QStringList texts = pdfPageTexts(p.pdf);
        QCOMPARE(texts.size(), 2);
        for (const QString &page : texts) {
            QVERIFY(page.contains(QStringLiteral("Certificate of Alloy Verification")));
            QVERIFY(page.contains(QStringLiteral("XRF-55012")));
            QVERIFY(page.contains(QStringLiteral("Supervised By:")));
            QVERIFY(page.contains(kPlusMinus));
            QVERIFY(!page.contains(QStringLiteral("Reviewed by:")));
        }
        // Pages follow the order of the selected rows.
        QVERIFY(texts[0].contains(QStringLiteral("S-1 :")));
        QVERIFY(texts[1].contains(QStringLiteral("S-3 :")));
    }

    void certificatesPrintWhenAnotherProgramLeftTheFilesBytesAsTheyWere()
    {
        App app;
        const QString path = writeReport(app, 4);
        QVERIFY(app.start({path}));
        Printing p(app);
        p.select({1});
        // The first round runs right after opening the file, and the second after the window's own
        // Save.
        for (const char *round : {"opened", "saved"}) {
            // Only the file's status time changes; printing must not treat this as a change to the
            // file and ask about it.
            changeModeOnly(path);
            QVERIFY(p.run(cmd::ID_FILE_PRINT_CERTIFICATE));
            QVERIFY2(app.prompter.texts().empty(), round);
            QCOMPARE(pdfPageCount(p.pdf), 1);
            QVERIFY(pdfPageTexts(p.pdf).at(0).contains(QStringLiteral("S-2 :")));
            // The PDF is removed so the next round's page count comes from a new printout.
            QVERIFY(QFile::remove(p.pdf));
            // The window's own Save asks nothing, and the next change is weighed against it.
            QVERIFY(p.run(cmd::ID_FILE_SAVE));
            QVERIFY2(app.prompter.texts().empty(), round);
        }
    }
};

VDT_GUI_TEST_MAIN(ReportPrintTest)
#include "report_print_test.moc"
