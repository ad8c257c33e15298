/*
 * Drives the Qt plot windows and the four docking bars inside a real main window. Each test builds
 * a Frame and opens plot views on spectra built in code or on a reading file written to a
 * temporary directory. It then sends mouse, key, focus and command input and checks the status
 * labels, dock visibility, X-ray line list, tabular model and the views' state. The bars object
 * links views and frame: views report through it, an element chosen in its list reaches the active
 * plot or else the first one, and its spectra choice flows into new documents.
 */
#include "support/reading_file_builder.h"
#include "support/temp_dir.h"
#include "support/ui/gui_test.h"

#include "../plot_test_support.h"
#include "common/memory_profile.h"
#include "common/scripted_prompter.h"
#include "vdt/plot/plot_commands.h"
#include "vdt/plot/ui/plot_bars.h"
#include "vdt/plot/ui/plot_view.h"
#include "vdt/plot/ui/plot_windows.h"

#include <QDockWidget>
#include <QHeaderView>
#include <QMenu>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableView>
#include <QTreeWidget>
#include <cmath>

namespace {
// A main window with the four docking bars, the five status panes and a workspace.
struct Frame {
    // Members are built in order, so the bars exist before the window. The workspace, docks and
    // labels end up parented to the window.
    ScriptedPrompter prompter;
    MemoryProfile profile;
    CPlotBars bars;
    QMainWindow window;
    QMdiArea *workspace = new QMdiArea;
    QDockWidget *docks[4];
    std::array<QLabel *, 5> panes{};

    Frame()
    {
        window.setCentralWidget(workspace);
        const char *titles[4] = {"Elements Composition", "Cursor Information", "XRay Lines", "Tabular Spectra View"};
        for (int i = 0; i < 4; ++i) {
            docks[i] = new QDockWidget(QString::fromLatin1(titles[i]), &window);
            window.addDockWidget(Qt::RightDockWidgetArea, docks[i]);
        }
        for (auto &p : panes)
            p = new QLabel(&window);
        // Views are created with these bars, and their read-out text lands in these docks and
        // labels, so attach runs before any plot opens.
        bars.attach(docks[0], docks[1], docks[2], docks[3], panes);
        bars.setWorkspace(workspace);
        window.resize(1200, 800);
        window.show();
        // The docks and plots need real geometry, so the test waits until the window is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    CPlotView *addPlot(std::vector<std::vector<float>> spectra)
    {
        // Each document takes the frame's current spectra choice, which
        // spectrumChoiceReachesTheFirstPlot relies on.
        auto doc = std::make_unique<CPlotDoc>(prompter, bars.activeSpectra());
        std::uint32_t n = 1;
        for (auto &rates : spectra)
            addSpectrum(*doc, makeSpectrum(n++, rates));
        doc->m_strPath = "/data/run.vdt";
        // The view takes ownership of the document, and OnInitialUpdate runs before the sub-window
        // is sized and shown.
        auto *view = new CPlotView(std::move(doc), &bars, profile, prompter);
        QMdiSubWindow *sub = workspace->addSubWindow(view);
        view->OnInitialUpdate();
        sub->resize(700, 500);
        sub->show();
        // The newest plot is made active, so element choices and commands go to it.
        workspace->setActiveSubWindow(sub);
        return view;
    }
};

// Accepts the colour one pixel either side of x, since a one-pixel vertical line may land beside
// the rounded column.
bool colourNear(const QImage &image, int x, int y, const QColor &colour)
{
    for (int dx = -1; dx <= 1; ++dx)
        if (image.pixelColor(x + dx, y) == colour)
            return true;
    return false;
}

// A flat spectrum of 4000 channels of 0.025 keV with one peak of 50 counts per second
// at 6.40 keV (Fe Ka).
std::vector<float> ironPeak()
{
    std::vector<float> rates(4000, 1.0f);
    rates[256] = 50.0f;
    return rates;
}

QString rowSymbol(QTreeWidget *list)
{
    // Returns an empty string when the list has no current row, so a failed selection never
    // matches a symbol.
    return list->currentItem() ? list->currentItem()->text(0) : QString();
}
} // namespace

class PlotBarsTest : public QObject {
    Q_OBJECT
private slots:
    // The list holds 58 elements with energies in keV per column: In shows 24.14 in column 1 and
    // 3.28 in column 3, and Th has no column 1 entry. SelectElement matches the symbol exactly but
    // ignores case.
    void xrayLineListHoldsEveryElementAndSelectsExactly()
    {
        Frame f;
        QTreeWidget *list = f.bars.xrayLineBar()->list();
        QCOMPARE(list->topLevelItemCount(), 58);
        const QTreeWidgetItem *in = list->findItems(QStringLiteral("In"), Qt::MatchExactly).value(0);
        QCOMPARE(in->text(3), QStringLiteral("3.28"));
        QCOMPARE(in->text(1), QStringLiteral("24.14"));
        QCOMPARE(list->findItems(QStringLiteral("Th"), Qt::MatchExactly).value(0)->text(1), QString());

        f.bars.xrayLineBar()->SelectElement("Pb");
        QCOMPARE(rowSymbol(list), QStringLiteral("Pb"));
        f.bars.xrayLineBar()->SelectElement("pb");
        QCOMPARE(rowSymbol(list), QStringLiteral("Pb"));

        // Sorting by Kb puts the elements without a Kb line first.
        list->sortItems(2, Qt::AscendingOrder);
        QCOMPARE(list->topLevelItem(0)->text(2), QString());
        QCOMPARE(list->topLevelItem(57)->text(2), QStringLiteral("87.34"));
    }

    void cursorReadoutReachesTheFrame()
    {
        Frame f;
        CPlotView *plot = f.addPlot({ironPeak()});
        QVERIFY(QTest::qWaitForWindowExposed(plot));
        const PlotMapping m = plot->state().ScreenMapping();
        // The mouse move at 6400, halfway down the plot area, writes the element to the first
        // label and the energy to the fifth; the state calls these panes 1 and 5.
        const QPoint at(static_cast<int>(std::lround(m.deviceX(6400))), static_cast<int>(m.top + m.height / 2));
        QTest::mouseMove(plot, at);
        QCOMPARE(f.panes[0]->text(), QStringLiteral("Fe (6.40 kev)"));
        QVERIFY2(f.panes[4]->text().startsWith(QStringLiteral("keV 6.4")), qPrintable(f.panes[4]->text()));
        // The click shows the cursor dock, fills its lines and selects Fe in the list.
        QTest::mouseClick(plot, Qt::LeftButton, {}, at);
        QVERIFY(!f.docks[1]->isHidden());
        QCOMPARE(f.bars.cursorInfoBar()->line(2), QStringLiteral("Peak = 50.00"));
        QCOMPARE(f.bars.cursorInfoBar()->line(3), QStringLiteral("Ka  = Fe (6.40 kev)"));
        QCOMPARE(rowSymbol(f.bars.xrayLineBar()->list()), QStringLiteral("Fe"));

        // The tabular spectra list the first spectrum; command 112 shows and hides them.
        QCOMPARE(f.bars.spectrumDataBar()->model()->rowCount(), 4000);
        // Row 256 holds the peak channel, with its rate printed to six decimals.
        QCOMPARE(f.bars.spectrumDataBar()->model()->index(256, 1).data().toString(), QStringLiteral("50.000000"));
        // The command toggles dock 3 from whatever state it is in, so the test hides it first.
        f.docks[3]->hide();
        plot->runCommand(plotcmd::ID_TABULAR_SPECTRA);
        QVERIFY(!f.docks[3]->isHidden());
        plot->runCommand(plotcmd::ID_TABULAR_SPECTRA);
        QVERIFY(f.docks[3]->isHidden());
    }

    // Two plots are open and the second is active. Choosing Fe in the list labels that plot, and
    // the label shows only while the X-ray line dock is visible.
    void selectedElementIsLabelledWhileTheListShows()
    {
        Frame f;
        f.addPlot({ironPeak()});
        CPlotView *plot = f.addPlot({ironPeak()});
        QVERIFY(QTest::qWaitForWindowExposed(plot));
        QTreeWidget *list = f.bars.xrayLineBar()->list();
        list->setCurrentItem(list->findItems(QStringLiteral("Fe"), Qt::MatchExactly).value(0));
        QCOMPARE(plot->state().m_labels.size(), std::size_t(1));
        QCOMPARE(plot->state().m_labels[0].entry[XRAY_KA].text, std::string("Fe-Ka"));
        QVERIFY(plot->state().LabelsVisible());

        // The label line is drawn in the X-ray line colour at 6.40 keV.
        const PlotMapping m = plot->state().ScreenMapping();
        const int x = static_cast<int>(std::lround(m.deviceX(6400)));
        // At 6400, a point at 2% of the Y top is expected on the drawn label line. Its colour is
        // red FF, green 80, blue 00, while the state's default is written 0x0080FF.
        const int y = static_cast<int>(std::lround(m.deviceY(plot->state().m_nYMax * 0.02)));
        QImage image = plot->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QVERIFY(colourNear(image, x, y, QColor(0xFF, 0x80, 0x00)));
        // With the dock hidden, the same pixels lose that colour after a repaint.
        f.docks[2]->hide();
        plot->refresh();
        image = plot->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QVERIFY(!colourNear(image, x, y, QColor(0xFF, 0x80, 0x00)));
        f.docks[2]->show();

        // With a report (or anything else) active, the first plot window takes the line.
        f.workspace->setActiveSubWindow(nullptr);
        list->setCurrentItem(list->findItems(QStringLiteral("Cu"), Qt::MatchExactly).value(0));
        auto *first = qobject_cast<CPlotView *>(f.workspace->subWindowList().first()->widget());
        QCOMPARE(first->state().m_labels.size(), std::size_t(1));
        QCOMPARE(first->state().m_labels[0].entry[XRAY_KA].text, std::string("Cu-Ka"));
        QCOMPARE(f.workspace->activeSubWindow()->widget(), static_cast<QWidget *>(first));
    }

    void reportRequestsOpenOrReusePlotWindows()
    {
        Frame f;
        TempDir dir;
        // Three readings of four channels each are written to one file, with stamps a minute
        // apart.
        std::vector<SyntheticReading> readings;
        ReadingFileBuilder file(5.0f);
        for (std::uint32_t n = 1; n <= 3; ++n) {
            SyntheticReading r = sampleReading(n);
            r.stamp = encodeReadingStamp({2024, 6, 21, 13, static_cast<int>(n), 0});
            SyntheticSpectrum s;
            s.channels = {0, 10, 20, 30};
            s.endEnergyKeV = 0.1f;
            s.channelWidth = 25.0f;
            r.spectra = {s};
            file.add(r);
            readings.push_back(r);
        }
        const std::string path = file.writeTo(dir.file("run.vdt")).string();
        // A request names the file and one reading by its number and stamp.
        auto request = [&](int i) {
            PLOT_REQUEST q;
            q.path = path;
            q.id.number = readings[i].number;
            q.id.stamp = readings[i].stamp;
            return q;
        };

        // One plot window for everything: the readings join the first plot.
        CPlotView *first = OpenPlot(*f.workspace, &f.bars, f.profile, f.prompter, request(0));
        QVERIFY(first);
        QCOMPARE(OpenPlot(*f.workspace, &f.bars, f.profile, f.prompter, request(1)), first);
        QCOMPARE(OpenPlot(*f.workspace, &f.bars, f.profile, f.prompter, request(2)), first);
        QCOMPARE(f.workspace->subWindowList().size(), 1);
        QCOMPARE(first->GetDocument()->m_spectra.size(), std::size_t(3));
        // The title lists every reading joined into the window, and no message was posted.
        QCOMPARE(first->windowTitle(), QString::fromStdString(path + ": Reading No 1, 2, 3"));
        QVERIFY(f.prompter.texts().empty());

        // The main frame reaches the plot through its sub-window.
        auto *target = dynamic_cast<CommandTarget *>(f.workspace->currentSubWindow());
        QVERIFY(target);
        CommandState save;
        QVERIFY(target->updateCommand(plotcmd::ID_FILE_SAVE, save));
        QVERIFY(!save.enabled);
        first->state().m_nXMin = 10000;
        first->state().m_nXMax = 30000;
        QVERIFY(target->runCommand(plotcmd::ID_ZOOM_IN));
        QCOMPARE(first->state().m_nXMax - first->state().m_nXMin, 15000);
        QCOMPARE(f.workspace->currentSubWindow()->windowTitle(), first->windowTitle());

        // One window per reading: the same reading again comes to the front.
        f.profile.setInt("Plot", "MultipleWindows", 1);
        CPlotView *second = OpenPlot(*f.workspace, &f.bars, f.profile, f.prompter, request(1));
        QVERIFY(second && second != first);
        QCOMPARE(second->windowTitle(), QString::fromStdString(path + ": Reading No 2"));
        f.workspace->setActiveSubWindow(f.workspace->subWindowList().first());
        QCOMPARE(OpenPlot(*f.workspace, &f.bars, f.profile, f.prompter, request(1)), second);
        QCOMPARE(f.workspace->activeSubWindow()->widget(), static_cast<QWidget *>(second));
        QCOMPARE(f.workspace->subWindowList().size(), 2);

        // Reading number 0 opens nothing.
        PLOT_REQUEST none = request(0);
        // A request for reading number 0 is refused, and OpenPlot returns null.
        none.id.number = 0;
        QVERIFY(!OpenPlot(*f.workspace, &f.bars, f.profile, f.prompter, none));
        QCOMPARE(f.workspace->subWindowList().size(), 2);
    }

    void spectrumChoiceReachesTheFirstPlot()
    {
        Frame f;
        CPlotView *first = f.addPlot({{1, 2}});
        CPlotView *second = f.addPlot({{1, 2}});
        // The frame's spectra choice reaches the first plot only. Later plots read it when their
        // document is built.
        f.bars.spectraChoiceChanged(1000);
        QCOMPARE(first->GetDocument()->m_nActiveSpectra, 1000);
        QCOMPARE(second->GetDocument()->m_nActiveSpectra, 0);
        // A plot opened later takes the frame's choice.
        QCOMPARE(f.addPlot({{1}})->GetDocument()->m_nActiveSpectra, 1000);
    }

    void clickInThePlotLabelsTheNearestElement()
    {
        Frame f;
        CPlotView *plot = f.addPlot({ironPeak()});
        QVERIFY(QTest::qWaitForWindowExposed(plot));
        const PlotMapping m = plot->state().ScreenMapping();
        const auto at = [&](double absoluteX) {
            return QPoint(static_cast<int>(std::lround(m.deviceX(absoluteX))), static_cast<int>(m.top + m.height / 2));
        };
        // A click at 6400 selects Fe and labels both its K lines. A later click at 5900 picks Mn
        // and, with PersistPeakLabels unset, replaces the Fe label.
        QTest::mouseClick(plot, Qt::LeftButton, {}, at(6400));
        QCOMPARE(rowSymbol(f.bars.xrayLineBar()->list()), QStringLiteral("Fe"));
        QCOMPARE(plot->state().m_labels.size(), std::size_t(1));
        QCOMPARE(plot->state().m_labels[0].entry[XRAY_KA].text, std::string("Fe-Ka"));
        QCOMPARE(plot->state().m_labels[0].entry[XRAY_KB].text, std::string("Fe-Kb"));

        // The next element replaces the label (PersistPeakLabels 0).
        QTest::mouseClick(plot, Qt::LeftButton, {}, at(5900));
        QCOMPARE(plot->state().m_labels.size(), std::size_t(1));
        QCOMPARE(plot->state().m_labels[0].entry[XRAY_KA].text, std::string("Mn-Ka"));
    }

    // Clicks on the real header go through Qt's sort handling. The sort indicator starts hidden,
    // the first click on a column sorts ascending, and each further click reverses the order.
    void xrayLineListSortsByRealHeaderClicks()
    {
        Frame f;
        f.docks[2]->show();
        QTreeWidget *list = f.bars.xrayLineBar()->list();
        QVERIFY(QTest::qWaitForWindowExposed(list));
        QHeaderView *header = list->header();
        QVERIFY(!header->isSortIndicatorShown());
        const auto clickColumn = [&](int column) {
            // The click point is the centre of the column's section in viewport coordinates, which
            // is where the header receives clicks.
            const QPoint centre(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                                header->height() / 2);
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre);
        };
        // Kb: ascending puts the elements without a Kb line first, again reverses.
        clickColumn(2);
        QVERIFY(header->isSortIndicatorShown());
        QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
        QCOMPARE(list->topLevelItem(0)->text(2), QString());
        QCOMPARE(list->topLevelItem(57)->text(2), QStringLiteral("87.34"));
        clickColumn(2);
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
        QCOMPARE(list->topLevelItem(0)->text(2), QStringLiteral("87.34"));
        clickColumn(2);
        QCOMPARE(list->topLevelItem(0)->text(2), QString());
        // Another column starts ascending.
        clickColumn(0);
        QCOMPARE(header->sortIndicatorSection(), 0);
        QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
        QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("Ag"));
        QCOMPARE(list->topLevelItem(57)->text(0), QStringLiteral("Zr"));
    }

    // A left click shows the cursor dock. The right-button menu that follows must not hide it,
    // neither while the menu is open nor after Escape closes it.
    void menusOverThePlotKeepTheCursorInformation()
    {
        Frame f;
        CPlotView *plot = f.addPlot({std::vector<float>(100, 1.0f)});
        QVERIFY(QTest::qWaitForWindowExposed(plot));
        plot->setFocus();
        QTest::mouseClick(plot, Qt::LeftButton, {}, QPoint(200, 200));
        QVERIFY(!f.docks[1]->isHidden());

        // The plot's right-button menu takes the keyboard for a moment only. The click goes
        // through the window, which turns it into the context-menu request.
        QWindow *window = plot->window()->windowHandle();
        // The point is mapped into the top-level window's coordinates, because the click is sent
        // to the window handle.
        QTest::mouseClick(window, Qt::RightButton, {}, plot->mapTo(plot->window(), QPoint(220, 200)));
        QMenu *menu = plot->contextMenu();
        // QTRY waits for the menu, which opens through the event loop.
        QTRY_VERIFY(menu->isVisible());
        QVERIFY(!f.docks[1]->isHidden());
        QTest::keyClick(menu, Qt::Key_Escape);
        QTRY_VERIFY(!menu->isVisible());
        QVERIFY(!f.docks[1]->isHidden());
        QCOMPARE(f.bars.cursorInfoBar()->line(0).left(6), QStringLiteral("Left  "));
    }

    void dockedCursorInformationLeavesThePlotInPlaceDuringADrag()
    {
        Frame f;
        CPlotView *plot = f.addPlot({ironPeak()});
        f.workspace->activeSubWindow()->showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(plot));
        QVERIFY(!f.docks[1]->isFloating());
        // The only bar on its side: showing it takes room from the workspace.
        for (QDockWidget *dock : f.docks)
            dock->hide();
        QCoreApplication::processEvents();
        const QRect before(plot->mapToGlobal(QPoint(0, 0)), plot->size());

        const PlotMapping m = plot->state().ScreenMapping();
        const int y = static_cast<int>(m.top + m.height / 2);
        const QPoint start(static_cast<int>(std::lround(m.deviceX(5000))), y);
        const QPoint end(static_cast<int>(std::lround(m.deviceX(9000))), y);
        QTest::mousePress(plot, Qt::LeftButton, {}, start);
        QCoreApplication::processEvents();
        QCOMPARE(QRect(plot->mapToGlobal(QPoint(0, 0)), plot->size()), before);
        QTest::mouseMove(plot, end);
        QCoreApplication::processEvents();
        QCOMPARE(QRect(plot->mapToGlobal(QPoint(0, 0)), plot->size()), before);
        QTest::mouseRelease(plot, Qt::LeftButton, {}, end);
        QCoreApplication::processEvents();
        // The selection spans the drag as it was made, and the bar shows now.
        QVERIFY(plot->state().HasSelection());
        // The 200-unit tolerance allows for the rounding of pixel positions at the maximized size.
        QVERIFY(std::abs(plot->state().m_nSelLo - 5000) < 200);
        QVERIFY(std::abs(plot->state().m_nSelHi - 9000) < 200);
        QVERIFY(!f.docks[1]->isHidden());
    }

    void losingTheFocusClearsTheReadout()
    {
        Frame f;
        CPlotView *plot = f.addPlot({std::vector<float>(100, 1.0f)});
        plot->setFocus();
        QTest::mouseClick(plot, Qt::LeftButton, {}, QPoint(200, 200));
        QVERIFY(!f.docks[1]->isHidden());
        // A focus-out event hides the cursor dock and resets the energy label and the third label.
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(plot, &out);
        QVERIFY(f.docks[1]->isHidden());
        QCOMPARE(f.panes[4]->text(), QStringLiteral("keV 0.00, Cts 0.00"));
        QCOMPARE(f.panes[2]->text(), QStringLiteral("La"));
    }
};

// The moc output is included here because the Q_OBJECT class is declared in this source file.
VDT_GUI_TEST_MAIN(PlotBarsTest)
#include "plot_bars_test.moc"
