#pragma once
// The application as the program runs it, with the test's settings, answers and files,
// for the GUI tests of report and plot windows.

#include "common/memory_profile.h"
#include "common/scripted_prompter.h"
#include "support/reading_file_builder.h"
#include "support/temp_dir.h"
#include "support/ui/scripted_file_chooser.h"
#include "vdt/plot/ui/plot_view.h"
#include "vdt/plot/ui/plot_windows.h"
#include "vdt/report/ui/child_frame.h"
#include "vdt/shell/ui/main_frame.h"
#include "vdt/shell/ui/vdt_application.h"

#include "vdt/report/ui/report_view.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include <memory>

// A reading with one short spectrum, its stamp a minute apart for each number.
inline SyntheticReading readingWithSpectrum(std::uint32_t number)
{
    SyntheticReading r = sampleReading(number);
    r.stamp = encodeReadingStamp({2024, 6, 21, 13, static_cast<int>(number), 0});
    SyntheticSpectrum s;
    s.channels = {0, 40, 80, 120, 80, 40};
    s.endEnergyKeV = 0.15f;
    s.channelWidth = 25.0f;
    r.spectra = {s};
    return r;
}

struct App {
    MemoryProfile profile;
    ScriptedPrompter prompter;
    ScriptedFileChooser files;
    TempDir dir;
    std::unique_ptr<VdtApplication> vdt;

    App() { vdt = std::make_unique<VdtApplication>(profile, prompter, files); }

    bool start(const QStringList &extra = {})
    {
        return vdt->InitInstance(QStringList{QStringLiteral("vdt")} + extra);
    }
    QString write(const ReadingFileBuilder &builder, const std::string &name = "run.vdt")
    {
        return QString::fromStdString(builder.writeTo(dir.file(name)).string());
    }
    std::vector<CChildFrame *> frames() const { return vdt->reportFrames(); }
    std::vector<CPlotView *> plots() const
    {
        std::vector<CPlotView *> out;
        for (QMdiSubWindow *sub : vdt->mainFrame()->workspace()->subWindowList())
            if (auto *frame = qobject_cast<CPlotFrame *>(sub))
                out.push_back(frame->view());
        return out;
    }
    static QStringList titles(const std::vector<CChildFrame *> &frames)
    {
        QStringList t;
        for (auto *f : frames)
            t << f->windowTitle();
        return t;
    }
    static QStringList headerTexts(CReportView *view)
    {
        QStringList texts;
        for (int c = 0; c < view->model()->columnCount(); ++c)
            texts << view->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        return texts;
    }
    // The index of the column whose header is name, -1 when there is none.
    static int column(CReportView *view, const QString &name)
    {
        return static_cast<int>(headerTexts(view).indexOf(name));
    }
    // The text a cell shows.
    static QString cell(CReportView *view, int row, const QString &column)
    {
        return view->model()->data(view->model()->index(row, App::column(view, column)), Qt::DisplayRole).toString();
    }
    // A double click with the mouse on a cell, scrolled into sight first.
    static void doubleClickCell(CReportView *view, int row, int column)
    {
        const QModelIndex index = view->model()->index(row, column);
        view->scrollTo(index);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    }
    // Deferred deletions of closed windows run.
    static void settle()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};
