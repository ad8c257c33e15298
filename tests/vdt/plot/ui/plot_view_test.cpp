/*
 * Drives the spectrum plot window through Qt's test harness and checks what it draws, stores and
 * prints. Each test builds a PlotFixture. The fixture fills a document with synthetic spectra,
 * gives it to a 600 by 400 view with the legend hidden, and waits for the window to appear. Tests
 * then run commands, send mouse and key events or open dialogs, and read pixels from grab() or
 * text from a printed PDF. deviceX and deviceY turn plot values into pixels through the view's own
 * screen mapping, so pixel checks follow the view's layout. The print tests rely on the external
 * pdftotext and pdftoppm tools.
 */
#include "support/temp_dir.h"
#include "support/ui/full_disk_printout.h"
#include "support/ui/gui_test.h"

#include "../plot_test_support.h"
#include "common/file_messages.h"
#include "common/memory_profile.h"
#include "common/scripted_prompter.h"
#include "common/text.h"
#include "vdt/plot/messages.h"
#include "vdt/plot/plot_commands.h"
#include "vdt/plot/ui/plot_dialogs.h"
#include "vdt/plot/ui/plot_view.h"

#include <QClipboard>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <cmath>

namespace {
// Unpacks a PlotColor whose low byte is red, the next green and the third blue. 0xA3A3A3 gives
// grey 163,163,163, and 0x00FF00 gives pure green.
QColor colorOf(PlotColor c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// A plot of 600 × 400 pixels: its plot area runs from x 50 to 550 and y 30 to 370.
struct PlotFixture {
    ScriptedPrompter prompter;
    MemoryProfile profile;
    // Non-owning: it points into the document that view owns once constructed, so it is valid only
    // while view lives.
    CPlotDoc *doc = nullptr;
    // Owns the document after construction; resetting it destroys both.
    std::unique_ptr<CPlotView> view;

    explicit PlotFixture(const std::vector<std::vector<float>> &spectra)
    {
        auto owned = std::make_unique<CPlotDoc>(prompter, 0);
        doc = owned.get();
        // Readings are numbered from 1 in the order given, which the window titles checked below
        // depend on.
        std::uint32_t reading = 1;
        for (const auto &rates : spectra)
            addSpectrum(*doc, makeSpectrum(reading++, rates));
        // Path and title are set while the fixture still owns the document, before the view takes
        // it.
        doc->m_strPath = "/data/plot.vdt";
        doc->m_strTitle = doc->BuildTitle();
        view = std::make_unique<CPlotView>(std::move(owned), nullptr, profile, prompter);
        view->resize(600, 400);
        // Set before OnInitialUpdate, so the first update already sees the legend hidden.
        view->state().m_bShowLegend = false;
        view->OnInitialUpdate();
        view->show();
        // On failure QVERIFY records it and returns from the constructor early, leaving a view
        // that may not be shown.
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    }

    // Converted to RGB32 so pixelColor comparisons against opaque QColors are exact.
    QImage grab() { return view->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    void printToPdf(const QString &pdf)
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        view->printTo(printer);
    }
    int deviceX(double absoluteX) const
    {
        // Subtracts m_nXMin because the mapping takes x relative to the left end of the shown
        // range. lround picks the nearest pixel.
        return static_cast<int>(std::lround(view->state().ScreenMapping().deviceX(absoluteX - view->state().m_nXMin)));
    }
    // Unlike deviceX, y is passed to the mapping as it is.
    int deviceY(double y) const { return static_cast<int>(std::lround(view->state().ScreenMapping().deviceY(y))); }
};

// The text of a PDF file as pdftotext lays it out; empty when it could not be read.
QString pdfText(const QString &pdf)
{
    // Waits up to 30 seconds. A missing tool or a timeout yields an empty string, so every
    // contains() check on it fails.
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!pdftotext.waitForFinished(30000))
        return {};
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

// Whether a pixel of the colour lies within a pixel of the point.
bool colourNear(const QImage &image, int x, int y, const QColor &colour)
{
    // The 3×3 window absorbs a pixel of rounding between the fixture's lround and the view's
    // drawing. The point must lie at least one pixel inside the image.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (image.pixelColor(x + dx, y + dy) == colour)
                return true;
    return false;
}
} // namespace

// Each private slot is one QtTest case; each builds its own fixture, so no view state carries
// over.
class PlotViewTest : public QObject {
    Q_OBJECT
private slots:
    void drawsBackgroundAxisCurveAndGrid()
    {
        // A flat spectrum of 2 counts per second over 4000 channels of 0.025 keV.
        PlotFixture f({std::vector<float>(4000, 2.0f)});
        CPlotView &v = *f.view;
        // Channels of 0.025 keV are held as 25 units, so X runs to the last channel's start: 3999
        // × 25 = 99975.
        QCOMPARE(v.state().m_nXMax, 3999 * 25);
        // 2 counts per second is stored as 20000, so one Y unit is 1/10000 count per second. The
        // resolution dialog's 2.00, and 10 becoming 100000, agree.
        QCOMPARE(v.state().m_nYMax, 20000);
        QImage image = f.grab();
        const QColor white(255, 255, 255), black(0, 0, 0);
        // (120, 100) lies inside the plot area, clear of axes and curve.
        QCOMPARE(image.pixelColor(120, 100), white);
        QCOMPARE(image.pixelColor(50, 200), black);    // Y axis
        QCOMPARE(image.pixelColor(300, 370), black);   // X axis
        // The curve runs along the top of the plot, Y = the largest rate.
        QVERIFY(colourNear(image, 300, f.deviceY(20000), colorOf(kDefaultPlotPalette[0])));

        v.runCommand(plotcmd::ID_TOGGLE_GRID);
        image = f.grab();
        // The fourth vertical grid line, found through the same mapping the fixture uses.
        const int gridX = f.deviceX(gridPositions(v.state().m_nXMax)[3]);
        // Horizontal grid lines lie 34 pixels apart from the bottom (370, 336 ... 200).
        QVERIFY(colourNear(image, gridX, 215, colorOf(0xA3A3A3)));
        // Seven pixels right, the same row misses both lines and stays white, while row 200 meets
        // a horizontal line.
        QCOMPARE(image.pixelColor(gridX + 7, 215), white);
        QCOMPARE(image.pixelColor(gridX + 7, 200), colorOf(0xA3A3A3));
    }

    void cursorColumnIsInverted()
    {
        PlotFixture f({std::vector<float>(4000, 2.0f)});
        CPlotView &v = *f.view;
        // A click at 40 keV, 40000 units.
        const QPoint at(f.deviceX(40000), 200);
        QTest::mouseClick(&v, Qt::LeftButton, {}, at);
        // One pixel spans about 99975 / 500 ≈ 200 units, so ±1000 allows about five pixels of
        // rounding between click and stored cursor.
        QVERIFY(v.state().m_nCursorX > 39000 && v.state().m_nCursorX < 41000);
        // The column is checked where the stored cursor maps, not where the click landed.
        const int x = f.deviceX(v.state().m_nCursorX);
        QImage image = f.grab();
        QCOMPARE(image.pixelColor(x, 200), QColor(0, 0, 0));        // white inverted
        QCOMPARE(image.pixelColor(x + 3, 200), QColor(255, 255, 255));
        // The arrow keys move it pixel by pixel.
        QTest::keyClick(&v, Qt::Key_Right);
        image = f.grab();
        QCOMPARE(image.pixelColor(x + 1, 200), QColor(0, 0, 0));
        QCOMPARE(image.pixelColor(x, 200), QColor(255, 255, 255));
        // Full Spectra removes it.
        v.runCommand(plotcmd::ID_FULL_SPECTRA);
        // -1 stands for no cursor.
        QCOMPARE(v.state().m_nCursorX, -1);
        image = f.grab();
        QCOMPARE(image.pixelColor(f.deviceX(40000), 200), QColor(255, 255, 255));
    }

    void badSpectraDrawNothing()
    {
        // All NaN apart from two channels at ±1e38, which the view must get through without
        // failing.
        std::vector<float> wild(4000, std::nanf(""));
        wild[10] = 1e38f;
        wild[11] = -1e38f;
        PlotFixture f({wild, std::vector<float>(100, 5.0f)});
        // The zero width is set after the view exists; ID_REFRESH makes the view take it up.
        f.doc->m_spectra[1]->m_fChannelWidth = 0.0f;
        f.view->runCommand(plotcmd::ID_REFRESH);
        const QImage image = f.grab();
        const QColor second = colorOf(f.doc->m_spectra[1]->m_color);
        // Every second pixel of the interior is sampled, one pixel in from the axes at 50/30 and
        // the frame edges at 550/370.
        for (int y = 31; y < 369; y += 2)
            for (int x = 52; x < 548; x += 2)
                QVERIFY2(image.pixelColor(x, y) != second, "a spectrum of width 0 was drawn");

        // No channels at all: nothing drawn, read-outs of 0.
        PlotFixture empty({});
        // With no spectra, ChannelEnergy must give 0 for any channel.
        QCOMPARE(empty.view->state().ChannelEnergy(5000), 0.0);
        QTest::mouseClick(empty.view.get(), Qt::LeftButton, {}, QPoint(300, 200));
        // Clicking an empty plot must raise no prompt the script did not expect.
        QVERIFY(empty.prompter.unexpected().empty());
    }

    void kevCaptionStaysInsideTheBottomMargin()
    {
        PlotFixture f({std::vector<float>(4000, 2.0f)});
        const QSize size = f.view->size();
        // The X axis row, 370 here; the caption must lie wholly below it.
        const int axisY = f.deviceY(0);
        // The rows below the axis that hold the red caption; {-1, -1} when none does.
        const auto captionRows = [&](const QImage &image) {
            int first = -1, last = -1;
            for (int y = axisY + 1; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    // A pixel counts as caption red when red is high and green and blue are low,
                    // which tolerates antialiased edges.
                    if (c.red() > 160 && c.green() < 110 && c.blue() < 110) {
                        // first keeps the earliest row found; break moves on to the next row,
                        // since one hit marks the row.
                        first = first < 0 ? y : first;
                        last = y;
                        break;
                    }
                }
            return std::pair(first, last);
        };
        // Desktops whose fonts run taller: the labels shrink, the caption stays whole.
        for (const double fontPixels : {10.0, 16.0, 22.0, 30.0}) {
            QImage image(size, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter p(&image);
            PlotDrawOptions o;
            o.fontPixels = fontPixels;
            // The view's own bottom margin is passed in, so drawPlot has to fit the caption into
            // it at every font size.
            o.bottomMarginPx = f.view->state().m_nMarginY;
            f.view->drawPlot(p, f.view->state().ScreenMapping(), o);
            p.end();
            const auto [first, last] = captionRows(image);
            QVERIFY2(first > axisY, qPrintable(QStringLiteral("no caption at %1 pixels").arg(fontPixels)));
            // Ending above the last image row means the caption was not cut off.
            QVERIFY2(last < size.height() - 1, qPrintable(QStringLiteral("caption cut at %1 pixels").arg(fontPixels)));
        }
        // The window and the copied picture keep to the margin as well.
        const auto [first, last] = captionRows(f.view->renderImage());
        QVERIFY(first > axisY && last < size.height() - 1);
    }

    void tinyChannelWidthDrawsWithoutOverflow()
    {
        PlotFixture f({std::vector<float>(4000, 2.0f)});
        // A width of 1e-30 keV makes channel-to-pixel values vast. The test asks only that
        // rendering completes and images keep the view's size.
        f.doc->m_spectra[0]->m_fChannelWidth = 1e-30f;
        f.view->runCommand(plotcmd::ID_REFRESH);
        QCOMPARE(f.view->renderImage().size(), f.view->size());
        QCOMPARE(f.grab().size(), f.view->size());
    }

    void upArrowZoomsInDownToOneCountPerSecond()
    {
        PlotFixture f({std::vector<float>(4000, 1.5f)});
        CPlotView &v = *f.view;
        // Focus makes the key clicks reach the view.
        v.setFocus();
        QCOMPARE(v.state().m_nYMax, 15000);
        QTest::keyClick(&v, Qt::Key_Up);
        // Each Up press scales the top by three quarters and truncates: 15000 → 11250 → 8437 (from
        // 8437.5).
        QCOMPARE(v.state().m_nYMax, 11250);
        QTest::keyClick(&v, Qt::Key_Up);
        QCOMPARE(v.state().m_nYMax, 8437);
        QTest::keyClick(&v, Qt::Key_Up);
        // A third press would give 6327, below 10000 (one count per second), so the top stays put.
        QCOMPARE(v.state().m_nYMax, 8437);
    }

    void resolutionDialogRefusesAndStaysOpen()
    {
        PlotFixture f({std::vector<float>(4000, 2.0f)});
        CResolutionDlg dialog(f.view->state(), f.prompter);
        // The X top of 99975 displays as 99.97 and the Y top of 20000 as 2.00.
        QCOMPARE(dialog.xEdit()->text(), QStringLiteral("99.97"));
        QCOMPARE(dialog.yEdit()->text(), QStringLiteral("2.00"));
        dialog.show();
        dialog.yEdit()->setText(QStringLiteral("0.00001"));
        // accept() validates the entries; a Y limit this small leaves the dialog open and posts
        // kInvalidYLimit through the prompter.
        dialog.accept();
        QVERIFY(dialog.isVisible());
        QCOMPARE(QString::fromStdString(f.prompter.texts().back()), QString::fromLatin1(msg::kInvalidYLimit));
        dialog.yEdit()->setText(QStringLiteral("10"));
        dialog.xEdit()->setText(QStringLiteral("20"));
        dialog.accept();
        QVERIFY(!dialog.isVisible());
        // 20 keV and 10 counts per second are stored as 20000 and 100000.
        QCOMPARE(f.view->state().m_nXMax, 20000);
        QCOMPARE(f.view->state().m_nYMax, 100000);
    }

    void propertiesDialogSetsColoursAndRemoves()
    {
        // Three two-channel spectra, readings 1 to 3.
        PlotFixture f({{1, 2}, {3, 4}, {5, 6}});
        // Replaces the colour picker, so OnColor needs no user.
        f.view->chooseColor = [](PlotColor) { return std::optional<PlotColor>(0x00FF00); };
        CSpectrumPropertiesDlg dialog(*f.view, f.prompter);
        QCOMPARE(dialog.list()->count(), 3);
        QCOMPARE(dialog.list()->item(1)->text(), QStringLiteral("Rdg # 2"));
        // The count text carries a leading space.
        QCOMPARE(dialog.countText(), QStringLiteral(" 3"));
        dialog.list()->item(1)->setSelected(true);
        dialog.OnColor();
        QCOMPARE(f.doc->m_spectra[1]->m_color, 0x00FF00u);
        // The new colour reaches both the document and the list item.
        QCOMPARE(CColorListBox::itemColor(dialog.list()->item(1)), 0x00FF00u);
        dialog.list()->clearSelection();
        dialog.list()->item(0)->setSelected(true);
        const PlotColor third = f.doc->m_spectra[2]->m_color;
        dialog.OnRemove();
        QCOMPARE(dialog.countText(), QStringLiteral(" 2"));
        QCOMPARE(f.doc->m_spectra.size(), std::size_t(2));
        // Later spectra shift down one place and keep their colours, and the title then lists
        // readings 2 and 3.
        QCOMPARE(f.doc->m_spectra[1]->m_color, third);
        QCOMPARE(f.view->windowTitle(), QStringLiteral("/data/plot.vdt: Reading No 2, 3"));
    }

    void copiesThePictureAndPrintsOnePage()
    {
        PlotFixture f({std::vector<float>(4000, 2.0f)});
        f.view->runCommand(plotcmd::ID_EDIT_COPY);
        const QImage copied = QGuiApplication::clipboard()->image();
        // The copied picture has the view's size, and its Y axis pixel is black.
        QCOMPARE(copied.size(), QSize(600, 400));
        QCOMPARE(copied.pixelColor(50, 200), QColor(0, 0, 0));

        TempDir dir;
        const QString pdf = QString::fromStdString(dir.file("plot.pdf").string());
        f.printToPdf(pdf);
        const QString text = pdfText(pdf);
        // On failure the extracted PDF text is printed, which is empty when pdftotext could not
        // run.
        QVERIFY2(text.contains(QStringLiteral("/data/plot.vdt: Reading No 1")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Counts/Sec")));
        QVERIFY(text.contains(QStringLiteral("<----- keV ---->")));
        QVERIFY(text.contains(QStringLiteral("Page 1 of 1")));
        QVERIFY(text.contains(QStringLiteral("2.00")));   // the top Y label
        QVERIFY(text.contains(QStringLiteral("100")));    // the last X label, whole keV
    }

    // File > Print into a PDF that the disk cannot take keeps the earlier PDF and says why.
    void aPrintoutTheDiskCannotTakeKeepsTheEarlierPdf()
    {
        PlotFixture f({std::vector<float>(4000, 2.0f)});
        TempDir dir;
        FullDiskPrintout out(dir.file("disk"));
        // Skipped, with the reason, where the full-disk volume cannot be set up.
        if (!out.mounted())
            QSKIP(out.whyNot().c_str());
        // Replaces the print dialog and aims the output at the PDF on the small volume.
        f.view->askPrinter = [&](QPrinter &printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(out.pdf());
            return true;
        };
        // The first print writes the earlier PDF.
        QVERIFY(f.view->runCommand(plotcmd::ID_FILE_PRINT));
        // The volume must be full before the second print, so its failure comes from lack of
        // space.
        QVERIFY(out.keepEarlierAndFill());
        // runCommand still reports the command as handled. The failure shows only as one prompt
        // text naming the path and the system's error string.
        QVERIFY(f.view->runCommand(plotcmd::ID_FILE_PRINT));
        QCOMPARE(f.prompter.texts(), std::vector<std::string>{formatText(
                                         msg::kPrintoutNotWritten, out.path().c_str(), "No space left on device")});
        QVERIFY2(out.earlierKept(), qPrintable(out.failure()));
    }

    void titleShowsAPathWithAccentsOnScreenAndPaper()
    {
        PlotFixture f({std::vector<float>(4000, 2.0f)});
        // The file system's names are UTF-8.
        const std::string path = "/data/Pr\xC3\xBC" "fung 1.vdt";
        f.doc->m_spectra[0]->m_strPath = path;
        f.doc->m_strTitle = f.doc->BuildTitle();
        // refresh makes the view pick up the rebuilt title.
        f.view->refresh();
        const QString expected = QStringLiteral("/data/Pr\u00FCfung 1.vdt: Reading No 1");
        QCOMPARE(f.view->windowTitle(), expected);

        TempDir dir;
        const QString pdf = QString::fromStdString(dir.file("plot.pdf").string());
        f.printToPdf(pdf);
        const QString text = pdfText(pdf);
        QVERIFY2(text.contains(expected), qPrintable(text));
    }

    void printedKevCaptionStaysAboveTheFooterLine()
    {
        PlotFixture f({std::vector<float>(4000, 2.0f)});
        TempDir dir;
        const QString pdf = QString::fromStdString(dir.file("plot.pdf").string());
        f.printToPdf(pdf);
        const QString stem = QString::fromStdString(dir.file("page").string());
        // -singlefile writes stem.png without a page number, which the next line loads. At 300 dpi
        // the caption and footer rows are well separated.
        QVERIFY(QProcess::execute(QStringLiteral("pdftoppm"),
                                  {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"),
                                   QStringLiteral("-singlefile"), pdf, stem}) == 0);
        const QImage page(stem + QStringLiteral(".png"));
        QVERIFY(!page.isNull());
        // In the bottom quarter of the page: the footer line, the lowest row that is mostly
        // black, and the caption, the lowest red.
        int footerRow = -1, lowestRed = -1;
        // Only the bottom quarter is scanned, where caption and footer lie.
        for (int y = page.height() * 3 / 4; y < page.height(); ++y) {
            int black = 0;
            for (int x = 0; x < page.width(); ++x) {
                const QColor c = page.pixelColor(x, y);
                if (c.red() < 80 && c.green() < 80 && c.blue() < 80)
                    ++black;
                else if (c.red() > 160 && c.green() < 110 && c.blue() < 110)
                    lowestRed = y;
            }
            // A row counts as the footer line when more than half its pixels are dark; the lowest
            // such row wins.
            if (black > page.width() / 2)
                footerRow = y;
        }
        // Both the footer and the caption must be found before their order is compared.
        QVERIFY(footerRow > 0 && lowestRed > 0);
        QVERIFY2(lowestRed < footerRow, qPrintable(QStringLiteral("caption down to row %1, footer line at %2")
                                                       .arg(lowestRed)
                                                       .arg(footerRow)));
    }

    void colourCommandsAndSettingsOutliveTheWindow()
    {
        MemoryProfile profile;
        {
            PlotFixture f({{1, 2}});
            f.view->chooseColor = [](PlotColor) { return std::optional<PlotColor>(0x202020); };
            // The picker returns 0x202020, which becomes the background.
            f.view->runCommand(plotcmd::ID_SET_BACKGROUND_COLOR);
            f.view->runCommand(plotcmd::ID_TOGGLE_GRID);
            // (120, 100) lies in the plot area, so it shows the new background.
            QCOMPARE(f.grab().pixelColor(120, 100), QColor(0x20, 0x20, 0x20));
            f.view.reset();
            // After the view is destroyed, the profile holds the chosen background, and no
            // ShowGrid entry exists despite the toggle.
            QCOMPARE(f.profile.getInt("Plot", "BkColor", 0), 0x202020);
            QVERIFY(!f.profile.contains("Plot", "ShowGrid"));
        }
    }

    void differenceMenuFollowsTheState()
    {
        // Two three-channel spectra, readings 1 and 2.
        PlotFixture f({{0, 5, 2}, {0, 3, 4}});
        CommandState u;
        // updateCommand returns true for a command the view handles and fills in its enabled flag
        // and menu text.
        QVERIFY(f.view->updateCommand(plotcmd::ID_SPECTRAL_DIFFERENCE, u));
        QVERIFY(u.enabled);
        QCOMPARE(*u.text, std::string("Spectral Difference"));
        f.view->runCommand(plotcmd::ID_SPECTRAL_DIFFERENCE);
        QCOMPARE(f.doc->m_spectra.size(), std::size_t(1));
        // The single difference spectrum is titled Reading No 0.
        QCOMPARE(f.view->windowTitle(), QStringLiteral("/data/plot.vdt: Reading No 0"));
        f.view->updateCommand(plotcmd::ID_SPECTRAL_DIFFERENCE, u);
        QCOMPARE(*u.text, std::string("Undo Spectral Difference"));
        f.view->runCommand(plotcmd::ID_SPECTRAL_DIFFERENCE);   // the same entry undoes
        QCOMPARE(f.doc->m_spectra.size(), std::size_t(2));
        // Undoing restores both spectra and their title.
        QCOMPARE(f.view->windowTitle(), QStringLiteral("/data/plot.vdt: Reading No 1, 2"));
    }
};

// Supplies the test program's main for this GUI test class. The .moc include provides the code
// Q_OBJECT needs for a class declared in a .cpp file.
VDT_GUI_TEST_MAIN(PlotViewTest)
#include "plot_view_test.moc"
