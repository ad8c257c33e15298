#pragma once
// The contents of the main frame's four docking bars that serve the plot (cursor
// information, element results, tabular spectra, X-ray lines) and the read-out link
// between plot windows and the frame: status-bar panes, bar texts and the X-ray line
// selection. One object serves every plot window of the frame.

#include "vdt/plot/plot_readout.h"
#include "vdt/plot/plot_spectrum.h"
#include "vdt/plot/xray_line.h"

#include <QAbstractTableModel>
#include <QDockWidget>
#include <QLabel>
#include <QMdiArea>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>

class QDockWidget;
class QLabel;
class QMdiArea;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;
class CPlotView;

// "Cursor Information": the read-out of the plot's cursor and selection.
class CCursorInfoBar : public QWidget {
    Q_OBJECT
public:
    explicit CCursorInfoBar(QWidget *parent = nullptr);
    // Line 0 Left, 1 Right, 2 Peak, 3 Ka, 4 Kb, 5 La, 6 Lb.
    void setLine(int line, const QString &text);
    QString line(int line) const;
    // "Fit to Cursor Information" (the first three lines) and "Fit to All Information":
    // the floating bar's size, 128 × 70 and 128 × 155 pixels at 96 dots per inch, grown
    // with a taller font.
    void OnFitCursor();
    void OnFitAll();
    QSize sizeHint() const override;

protected:
    // The right-button menu "DisplayBar", only while the bar floats.
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void fitFloating(int designHeight);
    int scaled(int designPixels) const;
    double m_scale = 1.0;
    std::array<QLabel *, 7> m_lines{};
};

// "Elements Composition": an element-result list that nothing fills.
class CResultBar : public QWidget {
    Q_OBJECT
public:
    explicit CResultBar(QWidget *parent = nullptr);
    QTreeWidget *list() const { return m_list; }

private:
    QTreeWidget *m_list;
};

// "Tabular Spectra View": channel and count rate of the first spectrum of a plot.
class CSpectrumDataModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    void setSpectrum(std::shared_ptr<const PLOT_SPECTRUM> spectrum);
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::shared_ptr<const PLOT_SPECTRUM> m_spectrum;
};

class CSpectrumDataBar : public QWidget {
    Q_OBJECT
public:
    explicit CSpectrumDataBar(QWidget *parent = nullptr);
    CSpectrumDataModel *model() const { return m_model; }
    QTableView *table() const { return m_table; }

private:
    CSpectrumDataModel *m_model;
    QTableView *m_table;
};

// "XRay Lines": one row per element with its Ka, Kb, La and Lb energies.
class CXRayLineBar : public QWidget {
    Q_OBJECT
public:
    explicit CXRayLineBar(QWidget *parent = nullptr);
    // Selects and shows the row whose symbol equals the text exactly (nothing otherwise);
    // the selection goes to the plot like one the user makes.
    void SelectElement(const std::string &symbol);
    void clearSelection();
    QTreeWidget *list() const { return m_list; }
    // The record of a row as the list shows it now (after any sorting).
    XRayLineRecord record(int row) const;

signals:
    void lineSelected(int row);

private:
    QTreeWidget *m_list;
    int m_sortColumn = -1;
    bool m_sortAscending = false;
};

class CPlotBars : public QObject, public PlotReadout {
    Q_OBJECT
public:
    explicit CPlotBars(QObject *parent = nullptr);
    ~CPlotBars() override;

    // Puts the bar contents into the frame's docking bars and takes its status-bar panes
    // (1 to 4 the nearest lines, 5 the energy and rate). Any of them may be null.
    void attach(QDockWidget *result, QDockWidget *cursorInfo, QDockWidget *xrayLines, QDockWidget *spectrumData,
                const std::array<QLabel *, 5> &panes);
    // The workspace whose plot windows receive the X-ray line selection.
    void setWorkspace(QMdiArea *workspace) { m_workspace = workspace; }

    CCursorInfoBar *cursorInfoBar() const { return m_cursorInfo; }
    CResultBar *resultBar() const { return m_result; }
    CSpectrumDataBar *spectrumDataBar() const { return m_spectrumData; }
    CXRayLineBar *xrayLineBar() const { return m_xrayLines; }

    // The spectrum choice of the frame (0, 1, 2 or 1000), taken by new plots.
    int activeSpectra() const { return m_activeSpectra; }
    void setActiveSpectra(int choice) { m_activeSpectra = choice; }
    // The frame's spectrum choice changed: the first plot window of the workspace takes
    // it; the others keep theirs until they are told.
    void spectraChoiceChanged(int choice);

    QString statusPaneText(int pane) const;
    void FillSpectrumDataBar(std::shared_ptr<const PLOT_SPECTRUM> first);
    bool spectrumDataBarVisible() const;
    void showSpectrumDataBar(bool show);

    // PlotReadout
    void setStatusPane(int pane, const std::string &text) override;
    void setCursorInfo(int line, const std::string &text) override;
    bool cursorInfoVisible() const override;
    void showCursorInfo(bool show) override;
    void selectElement(const std::string &symbol) override;
    bool xrayBarVisible() const override;

    // Gives a selected X-ray line row to the active plot window, or else to the first
    // plot window of the workspace, which is brought to the front.
    void routeXrayLine(int row);

    // A button is held over a plot from begin to end: a docked Cursor Information bar
    // that a read-out shows meanwhile appears at the end (see showCursorInfo), unless the
    // gesture ends without it (the plot lost the focus).
    void beginPointerGesture();
    void endPointerGesture(bool showPending = true);
    // Whether the window is the floating Cursor Information bar (a plot that hands it the
    // focus keeps its read-out).
    bool isCursorInfoWindow(const QWidget *window) const;

private:
    static bool dockVisible(const QDockWidget *dock, const QWidget *content);

    // The docking bars own their contents once attached and may go first.
    QPointer<CCursorInfoBar> m_cursorInfo;
    QPointer<CResultBar> m_result;
    QPointer<CSpectrumDataBar> m_spectrumData;
    QPointer<CXRayLineBar> m_xrayLines;
    QPointer<QDockWidget> m_docks[4];
    std::array<QPointer<QLabel>, 5> m_panes;
    std::array<QString, 5> m_paneTexts;
    QPointer<QMdiArea> m_workspace;
    int m_activeSpectra = 0;
    bool m_cursorShown = false;
    bool m_cursorShowPending = false;
    bool m_pointerHeld = false;
    bool m_dataShown = false;
};
