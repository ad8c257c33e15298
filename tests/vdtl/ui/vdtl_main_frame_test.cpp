/*
 * Runs the whole editor through Editor and checks its main window: menus, tool bar and which
 * commands are enabled; opening and creating libraries in the tree; the questions asked on close
 * and before overwriting an export; printing to PDF and the preview; Save As under an accented
 * name; a library named on the command line; and Help's messages. Commands go through runCommand.
 * The frame's askNewLibrary, askExportPath, printer and openHelpFile hooks are set to lambdas, so
 * no dialog blocks. The scripted prompter records every message and hands out queued answers in
 * order. Printed PDFs are inspected by the pdftotext and pdftoppm tools, started through QProcess.
 */
#include "vdtl_gui_test.h"

#include "common/paths.h"
#include "common/text.h"
#include "support/ui/full_disk_printout.h"
#include "support/ui/gui_steps.h"
#include "vdtl/messages.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QDir>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPointer>
#include <QImage>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStatusBar>
#include <QToolBar>

namespace {
// The PDF's text, of one page when page is given.
QString pdfText(const QString &pdf, const QString &option, int page = 0)
{
    // The "-" output name makes pdftotext write to standard output. The option chooses the form,
    // such as -layout for the page's text or -bbox for word boxes.
    QStringList arguments{option, pdf, QStringLiteral("-")};
    // -f and -l both set to the same page restrict the output to that one page. Zero or less keeps
    // every page.
    if (page > 0)
        arguments = QStringList{QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page)}
                    + arguments;
    QProcess text;
    text.start(QStringLiteral("pdftotext"), arguments);
    // Waits up to 30 seconds. If the tool is missing or fails, the output read is empty, and the
    // checks that search it fail.
    text.waitForFinished(30000);
    return QString::fromUtf8(text.readAllStandardOutput());
}

// A page rendered in grey at 72 dots per inch, so that a pixel is a point.
QImage renderedPage(const QString &pdf, int page)
{
    QProcess render;
    // Without an output name pdftoppm writes the image to standard output, which QImage::fromData
    // reads. -gray keeps one grey channel and -r 72 makes one pixel one point.
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-gray"),
                                              QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                              QString::number(page), pdf});
    render.waitForFinished(30000);
    return QImage::fromData(render.readAllStandardOutput());
}

// The darkest grey (0 black, 255 white) of the first line across most of a page's width,
// in the page's top fifth: the rule under the title.
int titleRuleDarkness(const QString &pdf, int page)
{
    const QImage image = renderedPage(pdf, page);
    // 256 lies above every grey value, so a caller's darkness check such as "< 50" fails when the
    // page could not be rendered.
    if (image.isNull())
        return 256;
    // Only rows in the top fifth are tried: for a page 792 points high, rows 0 to 157.
    for (int y = 0; y < image.height() / 5; ++y) {
        int marked = 0, darkest = 255;
        for (int x = 0; x < image.width(); ++x) {
            const int grey = qGray(image.pixel(x, y));
            // A grey under 250 counts as marked. A row is taken as the rule when more than three
            // quarters are marked, for example over 459 of 612 pixels, and its darkest pixel is
            // returned.
            if (grey < 250)
                ++marked;
            darkest = std::min(darkest, grey);
        }
        if (marked > image.width() * 3 / 4)
            return darkest;
    }
    // No such row in the top fifth gives 256 as well.
    return 256;
}
} // namespace

class MainFrameTest : public QObject {
    Q_OBJECT
private slots:
    // Checks the fresh window's menu titles, the tool bar captions (separators read as "-"), the
    // title and the size. It then checks which commands are disabled with no library open and
    // enabled once one is open. The first recent-file entry shows the full path after its "&1 "
    // accelerator.
    void menusToolBarAndTheirStates()
    {
        Editor e;
        QStringList titles;
        for (const QAction *a : e.frame()->menuBar()->actions())
            titles << a->text();
        QCOMPARE(titles, (QStringList{"&Library", "&Insert", "&View", "&Serial", "&Export", "&Help"}));
        QCOMPARE(e.frame()->windowTitle(), QStringLiteral("VDTl"));
        QCOMPARE(e.frame()->size(), QSize(1100, 600));
        QStringList captions;
        for (const QAction *a : e.frame()->toolBar()->actions())
            captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(captions, (QStringList{"New", "Open", "Save", "-", "Print", "Preview", "-", "Test", "Connect",
                                        "Disconnect", "Settings", "-", "Upload", "Download", "-", "Locate", "-",
                                        "Help", "About"}));
        for (auto c : {CMainFrame::CloseLibrary, CMainFrame::SaveLibrary, CMainFrame::ExportTextFile,
                       CMainFrame::PrintLibrary, CMainFrame::InsertNewAlloy, CMainFrame::Locate})
            QVERIFY(!e.frame()->action(c)->isEnabled());

        // e.open answers the scripted file chooser with the file's path in the test's temporary
        // folder before each Open Library.
        e.open({"Steels.alb"});
        QVERIFY(e.frame()->action(CMainFrame::SaveLibrary)->isEnabled());
        QVERIFY(e.frame()->action(CMainFrame::ExportExcelFile)->isEnabled());
        // With the port closed: everything but Disconnect; Change Element List is shown disabled.
        for (auto c : {CMainFrame::UploadToInstrument, CMainFrame::DownloadFromInstrument, CMainFrame::TestConnection,
                       CMainFrame::Connect, CMainFrame::Settings})
            QVERIFY(e.frame()->action(c)->isEnabled());
        for (auto c : {CMainFrame::Disconnect, CMainFrame::ChangeElementList})
            QVERIFY(!e.frame()->action(c)->isEnabled());
        QCOMPARE(e.frame()->action(CMainFrame::RecentFile1)->text(),
                 QStringLiteral("&1 ") + QString::fromStdString(e.dir.file("Steels.alb").string()));
    }

    // Two libraries open as two roots. The title and the element view show the one opened last,
    // and its first alloy.
    void opensLibrariesIntoTheTreeAndShowsTheFirstAlloy()
    {
        Editor e;
        e.open({"Steels.alb", "Superalloys.slb"});
        QCOMPARE(e.tree()->topLevelItemCount(), 2);
        QCOMPARE(e.root(0)->text(0), QStringLiteral("Steels.alb"));
        QCOMPARE(e.childTexts(1).first(), QStringLiteral("Inconel 600"));
        QCOMPARE(e.frame()->windowTitle(), QStringLiteral("Superalloys.slb - VDTl"));
        QCOMPARE(e.elements()->alloyNameText()->text(), QStringLiteral("Inconel 600"));
        // The Superalloys library shows two columns. After a Steels alloy is clicked there are
        // three, so the column count follows the selected item's library.
        QCOMPARE(e.elements()->elementList()->columnCount(), 2);
        QCOMPARE(e.elements()->elementList()->horizontalHeaderItem(1)->text(), QStringLiteral("Element Value"));

        // Clicking a child of root 0 also makes Steels the current library in the application's
        // library object, not only in the view.
        e.click(e.item(0, 2));
        QCOMPARE(e.library().GetLibraryName(), std::string("Steels.alb"));
        QCOMPARE(e.elements()->alloyNameText()->text(), QStringLiteral("316"));
        QCOMPARE(e.elements()->elementList()->columnCount(), 3);
        // Values show with two decimals, and the alloy count reads 12 for Steels.
        QCOMPARE(Editor::cell(e.elements()->elementList(), 18, 1), QStringLiteral("2.00"));   // Mo
        QCOMPARE(e.elements()->alloyCountText()->text(), QStringLiteral("12"));

        // The same file again is refused; the tree keeps its two roots.
        e.files.answer(e.dir.file("Steels.alb").string());
        // formatText fills only the bare file name into kLibraryAlreadyOpened, not its folder.
        e.frame()->runCommand(CMainFrame::OpenLibrary);
        QCOMPARE(e.prompter.texts().back(), formatText(msg::kLibraryAlreadyOpened, "Steels.alb"));
        QCOMPARE(e.tree()->topLevelItemCount(), 2);
    }

    // askNewLibrary stands in for the type-and-name dialog, so NewLibrary runs without a modal
    // window. AddNewLibrary with the same answer is refused, because that name is already a root.
    void newLibrariesAndTheirNames()
    {
        Editor e;
        e.frame()->askNewLibrary = [] { return CMainFrame::NewLibraryChoice{kLibraryTypeAdditional, "myNewLib.clb"}; };
        e.frame()->runCommand(CMainFrame::NewLibrary);
        QCOMPARE(e.root(0)->text(0), QStringLiteral("myNewLib.clb"));
        QCOMPARE(e.frame()->windowTitle(), QStringLiteral("Vorna  - VDTl"));
        e.frame()->runCommand(CMainFrame::AddNewLibrary);
        QCOMPARE(e.prompter.texts(), (std::vector<std::string>{formatText(msg::kLibraryNameExists, "myNewLib.clb")}));
        QCOMPARE(e.tree()->topLevelItemCount(), 1);

        // A second alloy in the same library gets the "_01" suffix when "New Alloy" exists, and
        // the item inserted last becomes current.
        e.frame()->runCommand(CMainFrame::InsertNewAlloy);
        e.frame()->runCommand(CMainFrame::InsertNewAlloy);
        QCOMPARE(e.childTexts(0), (QStringList{"New Alloy", "New Alloy_01"}));
        QCOMPARE(e.tree()->currentItem(), e.item(0, 1));
    }

    // Both libraries are changed, so closing asks twice. The first answer, No, closes Steels
    // unsaved. The second, Cancel, stops the close, so the window stays with Coppers as its only
    // root.
    void closingAsksForChangedLibrariesAndCancelKeepsTheWindow()
    {
        Editor e;
        e.open({"Steels.alb", "Coppers.clb"});
        e.frame()->show();
        QVERIFY(QTest::qWaitForWindowExposed(e.frame()));
        // SelectLibraryAt picks which open library the following AddAlloy changes.
        e.library().SelectLibraryAt(0);
        e.library().AddAlloy(makeAlloy("X"));
        e.library().SelectLibraryAt(1);
        e.library().AddAlloy(makeAlloy("Y"));
        e.prompter.answer(PromptAnswer::No);
        e.prompter.answer(PromptAnswer::Cancel);
        QVERIFY(!e.frame()->close());
        QVERIFY(e.frame()->isVisible());
        QCOMPARE(e.prompter.texts().size(), 2u);
        QCOMPARE(e.tree()->topLevelItemCount(), 1);
        QCOMPARE(e.root(0)->text(0), QStringLiteral("Coppers.clb"));
        // The band tells of the library that stays, not of the one closed.
        QCOMPARE(e.library().GetLibraryName(), std::string("Coppers.clb"));
        QCOMPARE(e.elements()->alloyCountText()->text(), QString::number(e.library().GetAlloyCount()));
        QCOMPARE(e.elements()->versionText()->text(), QString::fromStdString(e.library().GetVersionText()));

        // With only Coppers left, one No lets the close go through, and the tree falls back to its
        // "No Library" placeholder.
        e.prompter.answer(PromptAnswer::No);
        QVERIFY(e.frame()->close());
        QCOMPARE(e.tree()->topLevelItem(0)->text(0), QStringLiteral("No Library"));
    }

    void exportAsksBeforeOverwriting()
    {
        Editor e;
        e.open({"Steels.alb"});
        const std::string path = e.dir.file("steels.csv").string();
        writeFileBytes(path, {'o', 'l', 'd'});
        // The hook replaces the last four characters, ".csv", with the asked extension. For a .csv
        // export that is the same existing three-byte file, so the overwrite question comes up.
        e.frame()->askExportPath = [&path](const std::string &extension) {
            return std::optional<std::string>(path.substr(0, path.size() - 4) + extension);
        };
        // No to the overwrite question cancels: the first prompt's caption is the path, the second
        // text says the export was cancelled, and the file keeps its three bytes.
        e.prompter.answer(PromptAnswer::No);
        e.frame()->runCommand(CMainFrame::ExportExcelFile);
        QCOMPARE(e.prompter.prompts()[0].caption, path);
        QCOMPARE(e.prompter.texts()[1], std::string(msg::kExportCancelled));
        QCOMPARE(readFileBytes(path).size(), 3u);

        e.prompter.clear();
        // Yes this time writes over the old file. The message is the path followed by
        // kFileCreated, and the new file holds more than 100 bytes.
        e.prompter.answer(PromptAnswer::Yes);
        e.frame()->runCommand(CMainFrame::ExportExcelFile);
        QCOMPARE(e.prompter.texts().back(), path + msg::kFileCreated);
        QVERIFY(readFileBytes(path).size() > 100);
    }

    void printsTheLibraryToPdf()
    {
        Editor e;
        e.open({"Steels.alb"});
        // All six sources: a text longer than the Sources column's four element widths.
        QVERIFY(e.library().SetAlloySources(3, 0x3F));
        // The print font is 12 points at any printer resolution (Qt's own printers have 1200 dpi).
        for (const int dpi : {1200, 600}) {
            // The frame's printer hook returns this QPrinter, so PrintLibrary writes straight into
            // the PDF file without a print dialog.
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setResolution(dpi);
            const QString pdf = QString::fromStdString(e.dir.file("steels.pdf").string());
            printer.setOutputFileName(pdf);
            e.frame()->printer = [&printer] { return &printer; };
            e.frame()->runCommand(CMainFrame::PrintLibrary);
            const QString out = pdfText(pdf, QStringLiteral("-layout"));
            QVERIFY2(out.contains(QStringLiteral("Library Version = 4.00")), qPrintable(out.left(400)));
            QVERIFY(out.contains(QStringLiteral("Total Alloys = 12")));
            QVERIFY(out.contains(QStringLiteral("Duplex 2205")));
            QVERIFY(out.contains(QStringLiteral("FE55|AM241")));
            QVERIFY2(out.contains(QStringLiteral("FE55|CD109|AM241|XRTUBE|AMONLY|UNKNOWN")), qPrintable(out.right(1500)));
            QVERIFY(out.contains(QStringLiteral("Misc")));
            QVERIFY(out.contains(QStringLiteral("Page 1 of ")));
            QVERIFY(out.contains(QString::fromStdString(e.dir.file("Steels.alb").string())));

            // Word boxes of pdftotext are as high as the font's line: 13.3 points for 12 points.
            static const QRegularExpression box(QStringLiteral(R"re(yMin="([0-9.]+)" xMax="[0-9.]+" yMax="([0-9.]+)")re"));
            int words = 0;
            // Every word box from -bbox must be between 12 and 15 points high at either
            // resolution. More than 100 words are required, so an empty output cannot pass.
            auto matches = box.globalMatch(pdfText(pdf, QStringLiteral("-bbox")));
            while (matches.hasNext()) {
                const auto m = matches.next();
                const double height = m.captured(2).toDouble() - m.captured(1).toDouble();
                QVERIFY2(height > 12.0 && height < 15.0, qPrintable(QStringLiteral("%1 dpi: a word %2 points high")
                                                                        .arg(dpi)
                                                                        .arg(height)));
                ++words;
            }
            QVERIFY(words > 100);

            // The rule under the title is as dark on the first page as on the last.
            const int pages = pdfText(pdf, QStringLiteral("-layout")).count(QLatin1Char('\f'));
            QVERIFY(pages > 1);
            for (const int page : {1, pages})
                QVERIFY2(titleRuleDarkness(pdf, page) < 50, qPrintable(QStringLiteral("page %1").arg(page)));

            // The long Sources text is drawn whole: its ink reaches the end of its word's box
            // (a text cut by its cell is still whole in the PDF's text).
            static const QRegularExpression sourcesBox(
                QStringLiteral(R"re(xMin="[0-9.]+" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">FE55\|CD109\|AM241\|XRTUBE\|AMONLY\|UNKNOWN<)re"));
            // The Sources word's box is taken from the last page only. Its yMin and yMax bound the
            // rows scanned, and its xMax is where the ink must reach.
            const auto word = sourcesBox.match(pdfText(pdf, QStringLiteral("-bbox"), pages));
            QVERIFY(word.hasMatch());
            const QImage image = renderedPage(pdf, pages);
            int inkRight = 0;
            // Each pixel row inside the box is scanned across the full width for ink darker than
            // 128, keeping the rightmost. At 72 dpi a pixel column equals a point of the box.
            for (int y = qRound(word.captured(1).toDouble()); y < qRound(word.captured(3).toDouble()); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (qGray(image.pixel(x, y)) < 128)
                        inkRight = std::max(inkRight, x);
            // Three points of slack: the ink may stop up to 3 pixels short of the box's right
            // edge.
            QVERIFY2(inkRight >= word.captured(2).toDouble() - 3,
                     qPrintable(QStringLiteral("ink ends at %1, the word at %2").arg(inkRight).arg(word.captured(2))));
        }

        // A library without alloys prints no page, and says so.
        e.prompter.clear();
        // The new empty library becomes current, so PrintLibrary prints that one. No file is
        // created, and the message names empty.alb.
        e.frame()->askNewLibrary = [] { return CMainFrame::NewLibraryChoice{kLibraryTypeNormal, "empty.alb"}; };
        e.frame()->runCommand(CMainFrame::NewLibrary);
        QCOMPARE(e.library().GetAlloyCount(), 0);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString pdf = QString::fromStdString(e.dir.file("empty.pdf").string());
        printer.setOutputFileName(pdf);
        e.frame()->printer = [&printer] { return &printer; };
        e.frame()->runCommand(CMainFrame::PrintLibrary);
        QVERIFY(!QFile::exists(pdf));
        QCOMPARE(e.prompter.texts(), (std::vector<std::string>{formatText(msg::kNoAlloysToPrint, "empty.alb")}));
    }

    // Print Library into a PDF that the disk cannot take keeps the earlier PDF and says why.
    void aPrintoutTheDiskCannotTakeKeepsTheEarlierPdf()
    {
        Editor e;
        e.open({"Steels.alb"});
        // FullDiskPrintout sets up the disk to print onto. When it cannot be mounted, the test is
        // skipped with the reason it gives.
        FullDiskPrintout out(e.dir.file("disk"));
        if (!out.mounted())
            QSKIP(out.whyNot().c_str());
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(out.pdf());
        e.frame()->printer = [&printer] { return &printer; };
        // The first printout succeeds and becomes the earlier PDF. keepEarlierAndFill then fills
        // the disk while keeping that PDF.
        e.frame()->runCommand(CMainFrame::PrintLibrary);
        QVERIFY(out.keepEarlierAndFill());
        e.prompter.clear();
        e.frame()->runCommand(CMainFrame::PrintLibrary);
        // The message is kUnableToWriteFile, the PDF's path, and the system's reason on its own
        // line.
        QCOMPARE(e.prompter.texts(), std::vector<std::string>{std::string(msg::kUnableToWriteFile) + out.path().string()
                                                              + "\nNo space left on device"});
        QVERIFY2(out.earlierKept(), qPrintable(out.failure()));
        // With room again, the next printout replaces it.
        e.prompter.clear();
        // Deleting an alloy makes the next printout differ, so "Total Alloys = 11" shows the file
        // was replaced.
        QVERIFY(e.library().DeleteAlloy(0));
        e.frame()->runCommand(CMainFrame::PrintLibrary);
        QCOMPARE(e.prompter.texts(), std::vector<std::string>{});
        QVERIFY(pdfText(out.pdf(), QStringLiteral("-layout")).contains(QStringLiteral("Total Alloys = 11")));
    }

    // The preview of a library without alloys opens on no pages of the library previewed
    // before: it says why there is nothing to show.
    void printPreviewShowsTheCurrentLibraryOrNothing()
    {
        Editor e;
        e.open({"Superalloys.slb"});
        e.frame()->show();
        QVERIFY(QTest::qWaitForWindowExposed(e.frame()));
        int previewPages = -1;
        // A zero-interval timer keeps firing while the modal preview's event loop runs. When it
        // finds the preview, it records the page count and rejects the dialog.
        QTimer closer;
        closer.setInterval(0);
        connect(&closer, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            if (auto *widget = dialog->findChild<QPrintPreviewWidget *>())
                previewPages = widget->pageCount();
            dialog->reject();
        });
        closer.start();
        // runCommand reports success for PrintPreview even though the timer closes the preview
        // with reject.
        QVERIFY(e.frame()->runCommand(CMainFrame::PrintPreview));
        QVERIFY(previewPages > 0);
        QVERIFY(e.prompter.texts().empty());

        e.frame()->askNewLibrary = [] { return CMainFrame::NewLibraryChoice{kLibraryTypeNormal, "Empty.alb"}; };
        e.frame()->runCommand(CMainFrame::NewLibrary);
        // Reset to -1: if no preview opens for the empty library, it stays -1, showing that the
        // earlier library's pages were not shown.
        previewPages = -1;
        QVERIFY(e.frame()->runCommand(CMainFrame::PrintPreview));
        closer.stop();
        QCOMPARE(previewPages, -1);
        QCOMPARE(e.prompter.texts(), (std::vector<std::string>{formatText(msg::kNoAlloysToPrint, "Empty.alb")}));
    }

    // A page too small for one row (A10) is said before a preview opens, and a preview whose
    // own page setup makes it so closes after the box: neither shows the pages of before.
    void aPageTooSmallShowsNoPreview()
    {
        Editor e;
        e.open({"Steels.alb"});
        e.frame()->show();
        QVERIFY(QTest::qWaitForWindowExposed(e.frame()));
        // choosePage arms whenModal, so the next page setup dialog gets the named size chosen in
        // its pageSizeCombo and is confirmed with Ok.
        const auto choosePage = [](const QString &size) {
            whenModal<QPageSetupDialog>([size](QPageSetupDialog *dialog) {
                auto *combo = dialog->findChild<QComboBox *>(QStringLiteral("pageSizeCombo"));
                QVERIFY(combo && combo->findText(size) >= 0);
                combo->setCurrentIndex(combo->findText(size));
                QTest::mouseClick(dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
            });
        };
        // Every preview that opens is counted and handed to onPreview, which closes it.
        int previews = 0;
        // The default handler only rejects. The last part of the test replaces it to work inside
        // the preview.
        std::function<void(QPrintPreviewDialog *)> onPreview = [](QPrintPreviewDialog *dialog) { dialog->reject(); };
        QTimer closer;
        closer.setInterval(0);
        connect(&closer, &QTimer::timeout, [&] {
            // A QPointer, because onPreview may close the dialog and have it deleted. The later
            // check then sees null instead of a dangling pointer.
            QPointer<QPrintPreviewDialog> dialog = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // The timer is stopped while onPreview runs, which may spin its own event loop, so the
            // handler cannot re-enter. It is started again afterwards.
            closer.stop();
            ++previews;
            onPreview(dialog);
            // A preview that onPreview left open is rejected here, so every preview ends.
            if (dialog && dialog->isVisible())
                dialog->reject();
            closer.start();
        });
        closer.start();
        QVERIFY(e.frame()->runCommand(CMainFrame::PrintPreview));
        QCOMPARE(previews, 1);

        // A10 is set through Print Setup, so the next preview is refused before it opens, with
        // kPageTooSmall, and previews stays at 1.
        choosePage(QStringLiteral("A10"));
        QVERIFY(e.frame()->runCommand(CMainFrame::PrintSetup));
        QVERIFY(e.frame()->runCommand(CMainFrame::PrintPreview));
        // A short wait, so that a preview, had one opened, would be caught by the timer before the
        // count is checked.
        QTest::qWait(50);
        QCOMPARE(e.prompter.texts(), std::vector<std::string>{msg::kPageTooSmall});
        QCOMPARE(previews, 1);

        choosePage(QStringLiteral("A4"));
        QVERIFY(e.frame()->runCommand(CMainFrame::PrintSetup));
        e.prompter.clear();
        bool closedItself = false;
        // This time A10 is chosen from the preview's own "Page setup" action. The preview must
        // then close by itself within five seconds, after the too-small message.
        onPreview = [&](QPrintPreviewDialog *dialog) {
            QPointer<QPrintPreviewDialog> preview(dialog);
            choosePage(QStringLiteral("A10"));
            for (QAction *action : dialog->findChildren<QAction *>())
                if (action->text() == QStringLiteral("Page setup"))
                    action->trigger();
            QTRY_VERIFY_WITH_TIMEOUT(!preview || !preview->isVisible(), 5000);
            closedItself = true;
        };
        QVERIFY(e.frame()->runCommand(CMainFrame::PrintPreview));
        closer.stop();
        QCOMPARE(previews, 2);
        QVERIFY(closedItself);
        QCOMPARE(e.prompter.texts(), std::vector<std::string>{msg::kPageTooSmall});

        // The next test's printer has its usual page again.
        choosePage(QStringLiteral("A4"));
        QVERIFY(e.frame()->runCommand(CMainFrame::PrintSetup));
    }

    // Save As through the Library menu, under a name with an umlaut: the title, the tree and
    // the closing question read it as typed, the file holds it in Windows-1252, Save then
    // writes back to that file, and the printout's heading names its path.
    void anAccentedFileNameReadsAsTyped()
    {
        Editor e;
        e.open({"Steels.alb"});
        e.frame()->show();
        QVERIFY(QTest::qWaitForWindowExposed(e.frame()));
        QVERIFY(!e.frame()->windowIcon().isNull());
        QVERIFY(!QApplication::windowIcon().isNull());
        QCOMPARE(e.frame()->statusBar()->currentMessage(), QStringLiteral("Ready"));

        // File-chooser requests made so far. Save As must add exactly one.
        const std::size_t dialogs = e.files.requests().size();
        const QString name = QStringLiteral("St\u00e4hle neu.alb");
        // QFile::encodeName turns the name into the local 8-bit file name encoding, so the path on
        // disk is the one Qt decodes back to the typed name.
        const std::string path = e.dir.file(QFile::encodeName(name).toStdString()).string();
        e.files.answer(path);
        QMenuBar *bar = e.frame()->menuBar();
        QMenu *library = bar->actions().first()->menu();
        // The Library menu is opened by a real click on the menu bar. Save As is chosen by moving
        // onto it and clicking, as a user would.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(bar->actions().first()).center());
        QTRY_VERIFY(library->isVisible());
        QAction *saveAs = e.frame()->action(CMainFrame::SaveLibraryAs);
        QTest::mouseMove(library, library->actionGeometry(saveAs).center());
        QTest::mouseClick(library, Qt::LeftButton, {}, library->actionGeometry(saveAs).center());
        QTRY_VERIFY(!library->isVisible());
        QCOMPARE(e.files.requests().size(), dialogs + 1);
        QVERIFY(QFile::exists(QFile::decodeName(path.c_str())));

        QCOMPARE(e.frame()->windowTitle(), name + QStringLiteral(" - VDTl"));
        QCOMPARE(e.root(0)->text(0), name);
        QCOMPARE(e.frame()->statusBar()->currentMessage(), QStringLiteral("Ready"));
        // A separate library object with its own quiet prompter reads the file back, so the stored
        // name is checked as the file holds it.
        ScriptedPrompter quiet;
        CVDTlAlloyLibrary saved(quiet);
        QVERIFY(saved.OpenLibrary(path, "alb", {}));
        QCOMPARE(saved.GetLibraryName(), std::string("St\xE4hle neu.alb"));

        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString pdf = QString::fromStdString(e.dir.file("accented.pdf").string());
        printer.setOutputFileName(pdf);
        e.frame()->printer = [&printer] { return &printer; };
        e.frame()->runCommand(CMainFrame::PrintLibrary);
        QVERIFY(pdfText(pdf, QStringLiteral("-layout")).contains(QFile::decodeName(path.c_str())));

        // After a change, Yes to the closing question saves. The reopened file holding 13 alloys,
        // one more than Steels' 12, confirms the write.
        e.library().AddAlloy(makeAlloy("Added"));
        e.prompter.answer(PromptAnswer::Yes);
        QVERIFY(e.frame()->close());
        QCOMPARE(e.prompter.texts(), (std::vector<std::string>{formatText(msg::kLibraryChanged, "St\xE4hle neu.alb")}));
        QCOMPARE(e.files.requests().size(), dialogs + 1);   // written back in place, no second Save As
        CVDTlAlloyLibrary written(quiet);
        QVERIFY(written.OpenLibrary(path, "alb", {}));
        QCOMPARE(written.GetAlloyCount(), 13);
    }

    // Started in the library's folder with its bare name, as a user starts it from a shell.
    void aLibraryNamedOnTheCommandLineIsSavedInPlace()
    {
        TempDir folder;
        std::string error;
        QVERIFY(!writeDemoLibraries(folder.path(), error).empty());
        const std::string path = folder.file("Steels.alb").string();
        const QString startedIn = QDir::currentPath();
        // The current folder is changed only while Editor starts and is then restored. The library
        // path must still come out as the full path in the temporary folder.
        QDir::setCurrent(QString::fromStdString(folder.path().string()));
        Editor e({QStringLiteral("Steels.alb")});
        QDir::setCurrent(startedIn);

        QCOMPARE(e.app().GetLibraryPath(), path);
        QCOMPARE(e.frame()->action(CMainFrame::RecentFile1)->text(), QStringLiteral("&1 ") + QString::fromStdString(path));
        e.library().AddAlloy(makeAlloy("Added"));
        e.frame()->runCommand(CMainFrame::SaveLibrary);
        // Save on a library named on the command line asks for no file and shows no prompt.
        QVERIFY(e.files.requests().empty()); // no Save As
        QVERIFY(e.prompter.prompts().empty());
        ScriptedPrompter quiet;
        CVDTlAlloyLibrary saved(quiet);
        CVDTlAlloyLibrary written(quiet);
        QVERIFY(written.OpenLibrary(path, "alb", {}));
        QCOMPARE(written.GetAlloyCount(), 13);
    }

    // The book is looked for in the folder the program was started in, and the message
    // names that folder.
    void helpSaysWhereTheBookWasLookedFor()
    {
        Editor e;
        // canonical resolves links in the temporary folder's path, so the path compared in the
        // message is the one the current folder reports.
        const std::filesystem::path folder = std::filesystem::canonical(e.dir.path()) / "Hilfe \xC3\xA4";
        std::filesystem::create_directory(folder);
        std::vector<std::string> opened;
        // The hook records each path it is asked to open and returns false, which leads to
        // kHelpError.
        e.frame()->openHelpFile = [&opened](const std::string &path) {
            opened.push_back(path);
            return false;
        };
        const QString startedIn = QDir::currentPath();
        QVERIFY(QDir::setCurrent(QFile::decodeName(folder.c_str())));
        // First run: no VDTl.pdf yet, so the not-found message naming the folder. After the file
        // is written, the second run calls openHelpFile once with the file's full path.
        e.frame()->runCommand(CMainFrame::Help);
        writeFileBytes(folder / "VDTl.pdf", {'%', 'P', 'D', 'F'});
        e.frame()->runCommand(CMainFrame::Help);
        QDir::setCurrent(startedIn);
        QCOMPARE(e.prompter.texts(), (std::vector<std::string>{"The file VDTl.pdf was not found in the folder\n'" +
                                                                   pathForMessage(folder.string()) + "'",
                                                               msg::kHelpError}));
        QCOMPARE(opened, std::vector<std::string>{(folder / "VDTl.pdf").string()});

        // Started in a folder that was removed since: the message names it and says so.
        const std::filesystem::path removed = folder / "removed";
        std::filesystem::create_directory(removed);
        QVERIFY(QDir::setCurrent(QFile::decodeName(removed.c_str())));
        std::filesystem::remove(removed);
        e.frame()->runCommand(CMainFrame::Help);
        QDir::setCurrent(startedIn);
        QCOMPARE(e.prompter.texts().back(), "The file VDTl.pdf was not found: it is looked for in the folder\nthe program "
                                            "was started in, which no longer exists:\n'" +
                                                pathForMessage(removed.string()) + "'");
        QCOMPARE(opened.size(), std::size_t(1));
    }
};

// main() with the application names and the C numeric locale, running this class's slots.
VDTL_GUI_TEST_MAIN(MainFrameTest)
#include "vdtl_main_frame_test.moc"
