#pragma once
// The view of a plot window: draws the spectra of its document with axes, grid, legend,
// cursor, selection and line labels, and maps mouse, keys and commands onto the plot's
// state. One drawing routine serves the screen, the clipboard image and the printer.

#include "vdt/framework/command_target.h"
#include "vdt/plot/plot_doc.h"
#include "vdt/plot/plot_view_state.h"

#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class CPlotBars;
class Profile;
class Prompter;
class QMenu;
class QPainter;
class QPrinter;
class NullPlotReadout;

// How a drawing is made: on the screen (active-spectra filter, legend, labels) or on a
// printed page (every spectrum, the pen colour for the axes, whole-keV labels).
struct PlotDrawOptions {
    bool printing = false;
    double fontPixels = 11.0;   // height of the label font in device pixels
    // The device pixels below the plot area that the tick labels and the "keV" caption
    // must fit in (the label font shrinks when they would not); 0: no limit.
    double bottomMarginPx = 0;
};

class CPlotView : public QWidget, public CommandTarget {
    Q_OBJECT
public:
    // bars may be null (a plot without a main frame).
    CPlotView(std::unique_ptr<CPlotDoc> doc, CPlotBars *bars, Profile &profile, Prompter &prompter,
              QWidget *parent = nullptr);
    ~CPlotView() override;

    CPlotDoc *GetDocument() const { return m_doc.get(); }
    PlotViewState &state() { return m_state; }
    const PlotViewState &state() const { return m_state; }

    // Title, tabular spectra, Best Fit: what a new plot window does when it first shows.
    void OnInitialUpdate();
    // Reads the settings of section "Plot" again (the options sheet applied them).
    bool LoadSettings();
    // A reading added by the report (one plot window for everything).
    int OnAddReading(const PLOT_READING_ID &id, const std::string &path);
    void OnXrayLineSelected(const XRayLineRecord &row);
    // The main frame's spectrum choice changed (command 119).
    void OnActiveSpectraChanged(int choice);

    // Commands by number (the main frame routes them to the active window); false when
    // the plot does not handle the command.
    bool runCommand(int id) override;
    bool updateCommand(int id, CommandState &state) override;

    // The whole plot drawn onto a device area of the given size.
    void drawPlot(QPainter &painter, const PlotMapping &mapping, const PlotDrawOptions &options);
    // The picture Edit > Copy puts on the clipboard.
    QImage renderImage();
    // The plot on one page of the printer; false when nothing was printed (the page is too
    // small for it, or the job failed: the user has been told why where it was a file).
    bool printTo(QPrinter &printer);

    // Colour choice and the printer dialogs; tests replace them.
    std::function<std::optional<PlotColor>(PlotColor initial)> chooseColor;
    std::function<bool(QPrinter &)> askPrinter;

    QMenu *contextMenu() const { return m_contextMenu; }
    // Draws the plot and its title again (its spectra, colours or ranges changed).
    void refresh()
    {
        renewTitle();
        invalidate();
    }

signals:
    void titleChanged(const QString &title);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void buildContextMenu();
    void invalidate();                 // the picture changed: redraw the cached image
    void invalidateOverlays(int oldCursorPx, int oldBandLeft, int oldBandRight);
    // The spectra the active-spectra choice shows are marked shown, before the next drawing.
    void markShownSpectra();
    void renewTitle();
    QString titleText() const;   // the document's title; m_doc must be set
    void drawSpectrum(QPainter &p, const PlotMapping &m, const PLOT_SPECTRUM &s);
    void drawLegend(QPainter &p, const QFont &font);
    void drawLabels(QPainter &p, const PlotMapping &m);
    void drawOverlays(QPainter &p);
    int cursorDeviceX() const;
    PlotDrawOptions screenDrawOptions() const;
    void pickColor(PlotColor &colour);
    void runResolutionDialog();
    void runPropertiesDialog();
    void copyToClipboard();
    QString printJobName() const;
    void print(bool withDialog);
    void printPreview();

    std::unique_ptr<NullPlotReadout> m_nullReadout;
    std::unique_ptr<CPlotDoc> m_doc;
    CPlotBars *m_bars;   // cleared when the frame's bars go before the window
    Profile &m_profile;
    Prompter &m_prompter;
    PlotViewState m_state;
    QImage m_cache;
    bool m_cacheValid = false;
    QMenu *m_contextMenu = nullptr;
};
