/*
 * Shows a plot document's spectra in a widget and keeps the view's settings and interaction in a
 * PlotViewState. Mouse, key and focus events go to the state, and the view then repaints either
 * the whole plot or only the cursor and band strips. drawPlot draws axes, labels and spectra
 * through a PlotMapping from plot units to device units. It paints into a cached image for the
 * screen, and straight onto the page when printing. Each paint copies the cache and draws the
 * cursor and the selection over it by XOR. Menu commands pass through runCommand and
 * updateCommand. Read-outs go to CPlotBars, or to an owned null readout once the bars are gone.
 */
#include "vdt/plot/ui/plot_view.h"

#include "common/profile.h"
#include "common/prompter.h"
#include "common/text.h"
#include "common/ui/color_ref.h"
#include "common/ui/print_job.h"
#include "common/ui/qt_text.h"
#include "readings/spectrum_format.h"
#include "vdt/plot/messages.h"
#include "vdt/plot/plot_commands.h"
#include "vdt/plot/ui/plot_bars.h"
#include "vdt/plot/ui/plot_dialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <algorithm>
#include <cmath>
#include <ctime>

namespace {
// Device coordinates far outside the page are held at a bound the raster engine handles;
// a spike of an enormous rate still leaves the plot at the same place.
double boundDevice(double v)
{
    // A point clamped to ±1,000,000 leaves the page in the same direction.
    return std::clamp(v, -1.0e6, 1.0e6);
}

QPen cosmeticPen(const QColor &c)
{
    // A cosmetic pen of width 0 draws one device pixel wide under any transform, on screen and on
    // a high-resolution printer alike.
    QPen pen(c);
    pen.setWidth(0);
    pen.setCosmetic(true);
    return pen;
}

// The legend's line spacing is the bounding height of this upper- and lower-case sample.
constexpr const char *kTextHeightSample = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSATUVWXYZ";
// The axis labels are never made smaller than this to fit the plot's bottom margin.
constexpr int kMinLabelPixels = 6;
} // namespace

CPlotView::CPlotView(std::unique_ptr<CPlotDoc> doc, CPlotBars *bars, Profile &profile, Prompter &prompter,
                     QWidget *parent)
    : QWidget(parent), m_nullReadout(std::make_unique<NullPlotReadout>()), m_doc(std::move(doc)),
      m_bars(bars), m_profile(profile), m_prompter(prompter),
      m_state(bars ? static_cast<PlotReadout &>(*bars) : *m_nullReadout, prompter)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
    setMinimumSize(200, 150);
    m_state.SetDocument(m_doc.get());
    m_state.LoadSettings(m_profile);
    if (m_bars)
        connect(m_bars, &QObject::destroyed, this, [this] {
            m_bars = nullptr;
            m_state.SetReadout(*m_nullReadout);
        });
    chooseColor = [this](PlotColor initial) -> std::optional<PlotColor> {
        // A cancelled dialog gives an invalid colour and so nullopt; callers leave the colour as
        // it was.
        const QColor c = QColorDialog::getColor(colorFromRef(initial), this);
        if (!c.isValid())
            return std::nullopt;
        return colorRefOf(c);
    };
    askPrinter = [this](QPrinter &printer) {
        QPrintDialog dialog(&printer, this);
        return dialog.exec() == QDialog::Accepted;
    };
    buildContextMenu();
}

CPlotView::~CPlotView()
{
    // Colours are saved to the profile on every close. A difference still shown is taken back
    // before the view goes.
    m_state.SaveColors(m_profile);
    if (m_state.m_bDifference)
        m_state.RestoreSpectra();
}

// --- document and frame ---

void CPlotView::OnInitialUpdate()
{
    if (m_doc) {
        markShownSpectra();
        setWindowTitle(titleText());
        emit titleChanged(windowTitle());
    }
    if (m_bars)
        m_bars->FillSpectrumDataBar(m_doc && !m_doc->m_spectra.empty() ? m_doc->m_spectra.front() : nullptr);
    m_state.BestFit();
    invalidate();
}

bool CPlotView::LoadSettings()
{
    const bool legend = m_state.LoadSettings(m_profile);
    invalidate();
    return legend;
}

int CPlotView::OnAddReading(const PLOT_READING_ID &id, const std::string &path)
{
    if (!m_doc)
        return 0;
    const int result = m_doc->AddReading(id, path);
    markShownSpectra();
    renewTitle();
    invalidate();
    return result;
}

void CPlotView::OnXrayLineSelected(const XRayLineRecord &row)
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(8);
    // The state takes the line height of an 8-point Arial font for laying out the label it makes.
    const double height = QFontMetricsF(font, this).height();
    m_state.OnXrayLineSelected(row, m_profile, height);
    invalidate();
}

void CPlotView::OnActiveSpectraChanged(int choice)
{
    if (!m_doc)
        return;
    // The choice is stored in the document, and each spectrum's shown flag is recomputed from it.
    m_doc->m_nActiveSpectra = choice;
    markShownSpectra();
    invalidate();
}

void CPlotView::markShownSpectra()
{
    // Callers check that there is a document first.
    for (auto &s : m_doc->m_spectra)
        if (s)
            s->m_bShown = m_doc->IsActive(*s);
}

void CPlotView::renewTitle()
{
    if (!m_doc)
        return;
    setWindowTitle(titleText());
    emit titleChanged(windowTitle());
}

// --- commands ---

void CPlotView::buildContextMenu()
{
    m_contextMenu = new QMenu(QStringLiteral("Plot2"), this);
    auto add = [this](int id, const char *text, bool checkable = false) {
        QAction *a = m_contextMenu->addAction(QString::fromLatin1(text));
        // The command id is stored in each action, so aboutToShow can ask updateCommand about it.
        a->setData(id);
        a->setCheckable(checkable);
        connect(a, &QAction::triggered, this, [this, id] { runCommand(id); });
        return a;
    };
    add(plotcmd::ID_ZOOM_IN, "Zoom In");
    add(plotcmd::ID_ZOOM_OUT, "Zoom Out");
    add(plotcmd::ID_ZOOM_TO_SELECTION, "Zoom To Selection");
    m_contextMenu->addSeparator();
    add(plotcmd::ID_STYLE_LINES, "Lines", true);
    add(plotcmd::ID_STYLE_LINES_POINTS, "Lines with Data Points", true);
    add(plotcmd::ID_STYLE_SCATTER, "XY Scatter", true);
    m_contextMenu->addSeparator();
    add(plotcmd::ID_CLEAR_LABELS, "Clear Label(s)");
    add(plotcmd::ID_PRESERVE_LABELS, "Preserve Label(s)");
    m_contextMenu->addSeparator();
    add(plotcmd::ID_SPECTRAL_DIFFERENCE, "Spectral Difference");
    m_contextMenu->addSeparator();
    add(plotcmd::ID_PROPERTIES, "Properties");
    // Before each opening, enabled, checked and text are refreshed, for each action that
    // updateCommand knows.
    connect(m_contextMenu, &QMenu::aboutToShow, this, [this] {
        for (QAction *a : m_contextMenu->actions()) {
            if (a->isSeparator())
                continue;
            CommandState u;
            if (updateCommand(a->data().toInt(), u)) {
                a->setEnabled(u.enabled);
                if (a->isCheckable())
                    a->setChecked(u.checked);
                if (u.text)
                    a->setText(toQString(*u.text));
            }
        }
    });
}

// Unknown ids return false. Commands that change the plot break to the invalidate at the end;
// those that draw nothing or repaint on their own return early.
bool CPlotView::runCommand(int id)
{
    using namespace plotcmd;
    // The difference entry changes into Undo while a difference is shown.
    if (id == ID_SPECTRAL_DIFFERENCE && m_state.m_bDifference)
        id = ID_UNDO_DIFFERENCE;
    switch (id) {
    case ID_LOW_ENERGY:
        m_state.LowEnergy();
        break;
    case ID_HIGH_ENERGY:
        m_state.HighEnergy();
        break;
    case ID_FULL_SPECTRA:
        m_state.FullSpectra();
        break;
    case ID_BEST_FIT:
        m_state.BestFit();
        break;
    case ID_RESOLUTION:
        runResolutionDialog();
        break;
    case ID_REFRESH:
    // These two only repaint.
    case ID_HIGH_SPECTRA:
        break;
    case ID_ZOOM_OUT:
        m_state.ZoomOut();
        break;
    case ID_ZOOM_IN:
        m_state.ZoomIn();
        break;
    case ID_ZOOM_TO_SELECTION:
        m_state.ZoomToSelection();
        break;
    case ID_TABULAR_SPECTRA:
        if (m_bars)
            m_bars->showSpectrumDataBar(!m_bars->spectrumDataBarVisible());
        return true;
    case ID_ACTIVE_SPECTRA:
        // The frame's stored choice is taken again.
        if (m_bars)
            OnActiveSpectraChanged(m_bars->activeSpectra());
        return true;
    case ID_PEN_COLOR:
    case ID_SET_PEN_COLOR:
        // With one window per reading the pen is the printed axes' colour; otherwise the
        // curves' colours are set in the spectrum properties.
        if (m_state.m_bMultipleWindows)
            pickColor(m_state.m_crPen);
        else
            runPropertiesDialog();
        return true;
    case ID_SET_GRID_COLOR:
        pickColor(m_state.m_crGrid);
        return true;
    case ID_SET_BACKGROUND_COLOR:
        pickColor(m_state.m_crBack);
        return true;
    case ID_SET_TEXT_COLOR:
        pickColor(m_state.m_crText);
        return true;
    case ID_SET_AXIS_COLOR:
        pickColor(m_state.m_crAxis);
        return true;
    case ID_SET_XRAYLINE_COLOR:
        pickColor(m_state.m_crXrayLine);
        return true;
    case ID_PROPERTIES:
        runPropertiesDialog();
        return true;
    case ID_TOGGLE_GRID:
        m_state.m_bShowGrid = !m_state.m_bShowGrid;
        break;
    case ID_SHOW_LEGEND:
        m_state.m_bShowLegend = !m_state.m_bShowLegend;
        break;
    case ID_SHOW_CONNECTING_LINES:
        m_state.ToggleLines();
        break;
    case ID_SHOW_DATA_POINTS:
        m_state.TogglePoints();
        break;
    case ID_STYLE_LINES:
        // The style is a bit set: 1 is lines, 2 is points, and 3 is both.
        m_state.SetStyle(1);
        break;
    case ID_STYLE_LINES_POINTS:
        m_state.SetStyle(3);
        break;
    case ID_STYLE_SCATTER:
        m_state.SetStyle(2);
        break;
    case ID_EDIT_COPY:
        copyToClipboard();
        return true;
    case ID_FILE_PRINT:
        print(true);
        return true;
    case ID_FILE_PRINT_DIRECT:
        print(false);
        return true;
    case ID_FILE_PRINT_PREVIEW:
        printPreview();
        return true;
    case ID_CLEAR_LABELS:
        m_state.OnClearLabels();
        break;
    case ID_PRESERVE_LABELS:
        m_state.OnPreserveLabels();
        break;
    case ID_SPECTRAL_DIFFERENCE:
        m_state.OnSpectralDifference();
        renewTitle();
        break;
    case ID_UNDO_DIFFERENCE:
        m_state.OnUndoDifference();
        renewTitle();
        break;
    default:
        return false;
    }
    invalidate();
    return true;
}

// Returns true for every id it knows, even when it changes nothing in u.
bool CPlotView::updateCommand(int id, CommandState &u)
{
    using namespace plotcmd;
    switch (id) {
    case ID_FILE_SAVE:
    case ID_FILE_SAVE_AS:
        u.enabled = false;   // plots are never saved
        return true;
    case ID_TABULAR_SPECTRA:
        u.checked = m_bars && m_bars->spectrumDataBarVisible();
        return true;
    case ID_TOGGLE_GRID:
        u.checked = m_state.m_bShowGrid;
        return true;
    case ID_SHOW_LEGEND:
        u.checked = m_state.m_bShowLegend;
        return true;
    case ID_SHOW_CONNECTING_LINES:
        // The one style bit in use cannot be turned off. With style 1, connecting lines is checked
        // but disabled, and data points is unchecked but enabled.
        u.checked = (m_state.m_nStyle & 1) != 0;
        u.enabled = m_state.m_nStyle != 1;
        return true;
    case ID_SHOW_DATA_POINTS:
        u.checked = (m_state.m_nStyle & 2) != 0;
        u.enabled = m_state.m_nStyle != 2;
        return true;
    case ID_STYLE_LINES:
        u.checked = m_state.m_nStyle == 1;
        return true;
    case ID_STYLE_LINES_POINTS:
        u.checked = m_state.m_nStyle == 3;
        return true;
    case ID_STYLE_SCATTER:
        u.checked = m_state.m_nStyle == 2;
        return true;
    case ID_SPECTRAL_DIFFERENCE:
    case ID_UNDO_DIFFERENCE:
        // The entry reads "Undo" while a difference is shown, matching how runCommand maps the id.
        u.text = m_state.m_bDifference ? msg::kUndoSpectralDifferenceItem : msg::kSpectralDifferenceItem;
        u.enabled = m_state.DifferenceItemEnabled();
        return true;
    case ID_LOW_ENERGY: case ID_HIGH_ENERGY: case ID_FULL_SPECTRA: case ID_BEST_FIT: case ID_RESOLUTION:
    case ID_REFRESH: case ID_HIGH_SPECTRA: case ID_ZOOM_OUT: case ID_ZOOM_IN: case ID_ZOOM_TO_SELECTION:
    case ID_ACTIVE_SPECTRA: case ID_PEN_COLOR: case ID_SET_PEN_COLOR: case ID_SET_GRID_COLOR:
    case ID_SET_BACKGROUND_COLOR: case ID_SET_TEXT_COLOR: case ID_SET_AXIS_COLOR: case ID_SET_XRAYLINE_COLOR:
    case ID_PROPERTIES: case ID_EDIT_COPY: case ID_FILE_PRINT: case ID_FILE_PRINT_DIRECT:
    case ID_FILE_PRINT_PREVIEW: case ID_CLEAR_LABELS: case ID_PRESERVE_LABELS:
        return true;
    default:
        return false;
    }
}

void CPlotView::pickColor(PlotColor &colour)
{
    if (!chooseColor)
        return;
    if (const auto chosen = chooseColor(colour)) {
        // The colour is masked to 24 bits and the plot repainted; a cancel changes nothing.
        colour = *chosen & 0xFFFFFF;
        invalidate();
    }
}

void CPlotView::runResolutionDialog()
{
    CResolutionDlg dialog(m_state, m_prompter, this);
    dialog.exec();
}

void CPlotView::runPropertiesDialog()
{
    // The title is renewed and the plot redrawn after every close, whatever the dialog changed.
    CSpectrumPropertiesDlg dialog(*this, m_prompter, this);
    dialog.exec();
    renewTitle();
    invalidate();
}

// --- drawing ---

void CPlotView::invalidate()
{
    // The cache is rebuilt on the next paint; update only schedules that paint.
    m_cacheValid = false;
    update();
}

void CPlotView::drawPlot(QPainter &p, const PlotMapping &m, const PlotDrawOptions &o)
{
    // Nothing is drawn without a document or a usable mapping. Axis values are in plot units
    // relative to m_nXMin.
    if (!m_doc || !m.valid())
        return;
    const std::int64_t r = m.range;
    const std::int64_t yMax = m.yMax;
    const double upk = m_state.UnitsPerKeV(), upc = m_state.UnitsPerCps();
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);

    if (m_state.m_bShowGrid) {
        p.setPen(cosmeticPen(colorFromRef(m_state.m_crGrid)));
        // Horizontal grid lines sit at the y tick positions and vertical ones at the x positions,
        // from gridPositions.
        for (std::int64_t y : gridPositions(yMax))
            p.drawLine(QPointF(m.deviceX(0), m.deviceY(y)), QPointF(m.deviceX(r), m.deviceY(y)));
        for (std::int64_t x : gridPositions(r))
            p.drawLine(QPointF(m.deviceX(x), m.deviceY(0)), QPointF(m.deviceX(x), m.deviceY(yMax)));
    }

    // Printed axes take the pen colour, and screen axes the axis colour.
    const QPen axisPen = cosmeticPen(colorFromRef(o.printing ? m_state.m_crPen : m_state.m_crAxis));
    p.setPen(axisPen);
    p.drawLine(QPointF(m.deviceX(0), m.deviceY(0)), QPointF(m.deviceX(0), m.deviceY(yMax)));
    p.drawLine(QPointF(m.deviceX(0), m.deviceY(0)), QPointF(m.deviceX(r), m.deviceY(0)));

    QFont font(o.printing ? QStringLiteral("Times New Roman") : QStringLiteral("Arial"));
    // The label size is at least 1 pixel.
    int pixels = std::max(1, static_cast<int>(std::lround(o.fontPixels)));
    font.setPixelSize(pixels);
    // The tick labels and the "keV" caption below them share the bottom margin; a
    // desktop whose fonts run taller gets smaller labels rather than a cut caption.
    while (o.bottomMarginPx > 0 && pixels > kMinLabelPixels
           && 2 * QFontMetricsF(font, p.device()).height() > o.bottomMarginPx) {
        // Example: with a 30-pixel margin and a 17-pixel line height, 34 > 30, so the size drops
        // one pixel at a time until two lines fit in 30 or it reaches 6 pixels.
        font.setPixelSize(--pixels);
    }
    p.setFont(font);
    const QFontMetricsF fm(font, p.device());
    const double textH = fm.height();
    const double gap = textH / 3;

    // Text is laid out in device units, so it stays upright whatever way the axes run.
    for (std::int64_t y : gridPositions(yMax)) {
        p.setPen(axisPen);
        // Y ticks are a hundredth of the x range long; x ticks below are a sixtieth of yMax high.
        p.drawLine(QPointF(m.deviceX(0), m.deviceY(y)), QPointF(m.deviceX(r / 100), m.deviceY(y)));
        p.setPen(colorFromRef(m_state.m_crText));
        const QString label = QString::fromStdString(formatText("%0.2f", static_cast<double>(y) / upc));
        // Each label sits in a box 1000 wide whose right edge is one gap left of the axis,
        // right-aligned.
        p.drawText(QRectF(m.left - 1000 - gap, m.deviceY(y) - textH / 2, 1000, textH),
                   Qt::AlignRight | Qt::AlignVCenter, label);
    }
    // The page shows whole keV, and the screen two decimals.
    const char *xFormat = o.printing ? "%.0f" : "%.2f";
    for (std::int64_t x : gridPositions(r)) {
        p.setPen(axisPen);
        p.drawLine(QPointF(m.deviceX(x), m.deviceY(0)), QPointF(m.deviceX(x), m.deviceY(yMax / 60)));
        p.setPen(colorFromRef(m_state.m_crText));
        const QString label =
            QString::fromStdString(formatText(xFormat, static_cast<double>(m_state.m_nXMin + x) / upk));
        // Each x label is centred in a box 1000 wide around its tick, just under the plot.
        p.drawText(QRectF(m.deviceX(x) - 500, m.top + m.height + gap / 2, 1000, textH),
                   Qt::AlignHCenter | Qt::AlignTop, label);
    }
    p.setPen(QColor(255, 0, 0));
    // The red counts caption goes above the y axis, centred about where a six-character tick label
    // sits.
    p.drawText(QPointF(m.left - 4 * gap - fm.horizontalAdvance(QStringLiteral("000.00")) / 2,
                       m.top - gap - fm.descent()),
               QString::fromLatin1(msg::kCountsPerSecAxis));
    const QString kev = QString::fromLatin1(o.printing ? msg::kKevAxisPrinted : msg::kKevAxis);
    // Right under the tick labels (whose digits have no descenders), and never below the
    // bottom margin of the plot area.
    double kevTop = m.top + m.height + textH;
    // Example: plot bottom 400, margin 30 and text height 12 give min(412, 418) = 412; with a
    // margin of 20, the caption moves up to 408.
    if (o.bottomMarginPx > 0)
        kevTop = std::min(kevTop, m.top + m.height + o.bottomMarginPx - textH);
    p.drawText(QRectF(m.left, kevTop, m.width, textH), Qt::AlignHCenter | Qt::AlignTop, kev);

    // One extra unit keeps curves on the right and bottom edges visible.
    p.setClipRect(QRectF(m.left, m.top, m.width + 1, m.height + 1), Qt::IntersectClip);
    for (auto &s : m_doc->m_spectra) {
        if (!s)
            continue;
        // A printout draws every spectrum and leaves the shown flags alone; the screen also stores
        // whether each one was shown.
        const bool shown = o.printing || m_doc->IsActive(*s);
        if (!o.printing)
            s->m_bShown = shown;
        if (shown)
            drawSpectrum(p, m, *s);
    }
    p.setClipping(false);
    // The legend and the peak labels appear on the screen only.
    if (!o.printing) {
        drawLegend(p, font);
        if (m_state.LabelsVisible())
            drawLabels(p, m);
    }
    p.restore();
}

void CPlotView::drawSpectrum(QPainter &p, const PlotMapping &m, const PLOT_SPECTRUM &s)
{
    if (m_state.m_nStyle == 0) {
        // Style 0 warns on every draw and leaves the spectrum out.
        m_prompter.show(PromptIcon::Warning, msg::kPlotSetToNull);
        return;
    }
    // A channel width of 0 (or one that is not a number) places nothing.
    const double w = s.m_fChannelWidth;
    if (!(w > 0) || !std::isfinite(w) || s.values.empty())
        return;
    const std::int64_t count = static_cast<std::int64_t>(s.values.size());
    // c0 is the channel at the left edge. Example: m_nXMin 500 and width 10 give c0 = 50; a range
    // of 1000 then draws channels 50 to 149, with x from 0 to 990, which is 100 points.
    const std::int64_t c0 = saturateToInt(m_state.m_nXMin / w);
    // A left edge before the first channel or past the last one draws nothing.
    if (c0 < 0 || c0 >= count)
        return;
    const double upc = m_state.UnitsPerCps();
    // A tiny channel width from a file would give more points than any range holds:
    // the count is bounded in floating point, and by a spectrum's channels, before it
    // becomes an integer.
    const double fitting = std::min(static_cast<double>(count - c0), 1.0 + static_cast<double>(m.range) / w);
    QPolygonF points;
    points.reserve(static_cast<int>(std::max(0.0, std::min(fitting, static_cast<double>(kSpectrumChannels)))));
    double x = 0;
    for (std::int64_t c = c0; x < static_cast<double>(m.range) && c < count; ++c, x += w) {
        const std::int32_t y = saturateToInt(static_cast<double>(s.values[static_cast<std::size_t>(c)]) * upc);
        // Each x is truncated to a whole plot unit before mapping, so points sit on plot units as
        // the axes do.
        points.append(QPointF(boundDevice(m.deviceX(std::trunc(x))), boundDevice(m.deviceY(y))));
    }
    p.setPen(cosmeticPen(colorFromRef(s.m_color)));
    p.setBrush(Qt::NoBrush);
    if (m_state.m_nStyle & 1)
        p.drawPolyline(points);
    if (m_state.m_nStyle & 2)
        for (const QPointF &pt : points)
            p.drawEllipse(QRectF(pt.x() - 2, pt.y() - 2, 4, 4));
}

void CPlotView::drawLegend(QPainter &p, const QFont &font)
{
    if (!m_state.m_bShowLegend)
        return;
    const int cx = m_state.m_cxClient;
    // The legend starts a fifth of the width plus 100 from the right edge. For example, a width of
    // 1000 gives 700, and lines run down from y = 30.
    const double left = cx - cx / 5 - 100;
    double y = 30;
    p.setFont(font);
    const QFontMetricsF fm(font, p.device());
    const double lineH = fm.boundingRect(QString::fromLatin1(kTextHeightSample)).height();
    for (const auto &s : m_doc->m_spectra) {
        if (!s || !m_doc->IsActive(*s))
            continue;
        const std::string text = formatText(msg::kLegendLine, static_cast<int>(s->m_nReading), s->m_szSource.c_str(),
                                            stampDateText(s->m_stamp).c_str());
        p.setPen(colorFromRef(s->m_color));
        p.drawText(QPointF(left, y + fm.ascent()), toQString(text));
        y += lineH;
    }
}

void CPlotView::drawLabels(QPainter &p, const PlotMapping &m)
{
    p.setPen(cosmeticPen(colorFromRef(m_state.m_crXrayLine)));
    const QFontMetricsF fm(p.font(), p.device());
    auto drawAll = [&](const std::vector<PEAK_LABEL> &labels) {
        for (const PEAK_LABEL &label : labels)
            for (const PeakLabelEntry &e : label.entry) {
                // An entry is drawn only when its line lies strictly between m_nXMin and m_nXMax;
                // lineX 0 means no line.
                if (e.lineX == 0 || !(m_state.m_nXMin < e.lineX && e.lineX < m_state.m_nXMax))
                    continue;
                const double x = m.deviceX(static_cast<double>(e.lineX) - m_state.m_nXMin);
                // The pen is set again for each entry, since the text before it switches to black.
                p.setPen(cosmeticPen(colorFromRef(m_state.m_crXrayLine)));
                p.drawLine(QPointF(x, m.deviceY(0)), QPointF(x, boundDevice(m.deviceY(e.lineTop))));
                p.setPen(Qt::black);
                const double tx = m.deviceX(static_cast<double>(e.textX) - m_state.m_nXMin);
                p.drawText(QPointF(tx, boundDevice(m.deviceY(e.textY)) + fm.ascent()), toQString(e.text));
            }
    };
    // Current labels go first, then kept labels, all in the same colours.
    drawAll(m_state.m_labels);
    drawAll(m_state.m_keptLabels);
}

int CPlotView::cursorDeviceX() const
{
    const PlotMapping m = m_state.ScreenMapping();
    const std::int64_t rel = static_cast<std::int64_t>(m_state.m_nCursorX) - m_state.m_nXMin;
    // -1 means no cursor: none set, no mapping, or a cursor on or outside either edge of the
    // range.
    if (m_state.m_nCursorX <= 0 || !m.valid() || rel <= 0 || rel >= m.range)
        return -1;
    return static_cast<int>(std::lround(m.deviceX(static_cast<double>(rel))));
}

void CPlotView::drawOverlays(QPainter &p)
{
    const PlotMapping m = m_state.ScreenMapping();
    if (!m.valid())
        return;
    p.save();
    // Inverting: drawn twice, the screen is as it was.
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    const int top = static_cast<int>(m.top), bottom = static_cast<int>(m.top + m.height);
    const int cursorX = cursorDeviceX();
    if (cursorX >= 0)
        p.fillRect(QRect(cursorX, top, 1, bottom - top + 1), Qt::white);
    // While dragging, the band is outlined in device x; afterwards the selection is filled,
    // clipped to the visible range.
    if (m_state.m_bBandShown) {
        const int a = std::min(m_state.m_nDragStartX, m_state.m_nDragEndX);
        const int b = std::max(m_state.m_nDragStartX, m_state.m_nDragEndX);
        if (b > a) {
            p.fillRect(QRect(a, top, b - a + 1, 1), Qt::white);
            p.fillRect(QRect(a, bottom, b - a + 1, 1), Qt::white);
            p.fillRect(QRect(a, top + 1, 1, bottom - top - 1), Qt::white);
            p.fillRect(QRect(b, top + 1, 1, bottom - top - 1), Qt::white);
        }
    } else if (m_state.HasSelection()) {
        const double lo = std::max<double>(0, static_cast<double>(m_state.m_nSelLo - m_state.m_nXMin));
        const double hi = std::min<double>(static_cast<double>(m.range), static_cast<double>(m_state.m_nSelHi - m_state.m_nXMin));
        if (lo < hi) {
            const int a = static_cast<int>(std::lround(m.deviceX(lo)));
            const int b = static_cast<int>(std::lround(m.deviceX(hi)));
            p.fillRect(QRect(a, top, b - a, bottom - top + 1), Qt::white);
        }
    }
    p.restore();
}

void CPlotView::paintEvent(QPaintEvent *event)
{
    const qreal dpr = devicePixelRatioF();
    // The cache is held at physical pixels, so it stays sharp on scaled screens.
    const QSize pixels = (QSizeF(size()) * dpr).toSize();
    if (!m_cacheValid || m_cache.size() != pixels) {
        // The image is reallocated only when the size changes; an invalidation alone repaints into
        // the same image.
        if (m_cache.size() != pixels)
            m_cache = QImage(pixels, QImage::Format_RGB32);
        m_cache.setDevicePixelRatio(dpr);
        m_cache.fill(colorFromRef(m_state.m_crBack));
        if (!m_doc) {
            // Without a document, every rebuild shows the error and leaves only the background.
            m_prompter.show(PromptIcon::Error, msg::kCouldntOpenDocument);
        } else {
            QPainter cp(&m_cache);
            drawPlot(cp, m_state.ScreenMapping(), screenDrawOptions());
        }
        m_cacheValid = true;
    }
    QPainter p(this);
    const QRect area = event->rect();
    // Only the damaged area is copied; its source rectangle is scaled by the pixel ratio.
    p.drawImage(area, m_cache, QRectF(QPointF(area.topLeft()) * dpr, QSizeF(area.size()) * dpr));
    p.setClipRect(area);
    // Overlays are redrawn on every paint over the copy, so moving the cursor needs only the
    // strips from invalidateOverlays.
    drawOverlays(p);
}

PlotDrawOptions CPlotView::screenDrawOptions() const
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(8);
    PlotDrawOptions o;
    // Labels are 0.8 of an 8-point Arial line, and the bottom margin comes from the state.
    o.fontPixels = QFontMetricsF(font, this).height() * 0.8;
    o.bottomMarginPx = m_state.m_nMarginY;
    return o;
}

QImage CPlotView::renderImage()
{
    // The image is drawn fresh at the logical size and includes the cursor and selection overlays.
    QImage image(size(), QImage::Format_RGB32);
    image.fill(colorFromRef(m_state.m_crBack));
    QPainter p(&image);
    drawPlot(p, m_state.ScreenMapping(), screenDrawOptions());
    drawOverlays(p);
    return image;
}

void CPlotView::copyToClipboard()
{
    if (QClipboard *clipboard = QApplication::clipboard())
        clipboard->setImage(renderImage());
}

// --- printing ---

bool CPlotView::printTo(QPrinter &printer)
{
    // The page is measured in device pixels at the printer's resolution.
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    const double pageW = page.width(), pageH = page.height();
    // The page's margins and fonts were set for a printer of 600 dots per inch.
    const double s = printer.resolution() / 600.0;
    // Example: at 600 dpi with a page 4800 wide, w = 4350. A page too small for the margins prints
    // nothing and returns false.
    const double w = pageW - 450 * s, h = pageH - 460 * s;
    if (w <= 0 || h <= 0)
        return false;
    PrintJob job(printer, m_prompter);
    QPainter *painter = job.nextPage();
    // A failed start of the job prints nothing.
    if (!painter)
        return false;
    QPainter &p = *painter;
    // These are the title band height, the gap below it, the padding around the plot, and the side
    // margin, all at 600-dpi size times s.
    const double q = 100 * s, g = 30 * s, t = 100 * s, r = 150 * s;
    const double fullW = w + 2 * r;

    QFont font(QStringLiteral("Times New Roman"));
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(70 * s))));
    p.setFont(font);
    p.setPen(Qt::black);
    const QString title = m_doc ? titleText() : windowTitle();
    p.drawText(QRectF(100 * s, 0, fullW, q), Qt::AlignCenter | Qt::TextSingleLine, title);
    p.drawLine(QPointF(100 * s, q), QPointF(100 * s + fullW, q));
    p.fillRect(QRectF(100 * s, g + q, fullW, h + 2 * t), colorFromRef(m_state.m_crBack));

    PlotMapping m;
    m.left = 250 * s;
    // The plot's bottom edge sits 230·s above the page bottom.
    m.top = pageH - 230 * s - h;
    m.width = w;
    m.height = h;
    m.range = static_cast<std::int64_t>(m_state.m_nXMax) - m_state.m_nXMin;
    m.yMax = m_state.m_nYMax;
    // The tick labels and the "keV" caption keep above the footer line, as they keep to
    // the bottom margin on the screen.
    const double footerY = pageH - 100 * s;
    PlotDrawOptions o;
    o.printing = true;
    o.fontPixels = 70 * s;
    // The margin between plot and footer is always 130·s, since the plot's bottom is at pageH −
    // 230·s and the footer at pageH − 100·s.
    o.bottomMarginPx = footerY - (m.top + m.height);
    drawPlot(p, m, o);

    p.setPen(Qt::black);
    p.setFont(font);
    p.drawText(QRectF(100 * s, footerY, fullW, q), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QString::fromStdString(formatText(msg::kPageOf, 1, 1)));
    char date[128] = {};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The date is the local time in the locale's own format; localtime_r is the POSIX call.
    std::strftime(date, sizeof date, "%c", &local);
    p.drawText(QRectF(100 * s, footerY, fullW, q), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
               QString::fromLocal8Bit(date));
    p.drawLine(QPointF(100 * s, footerY), QPointF(100 * s + fullW, footerY));
    // The result is the job's own success.
    return job.finish();
}

// The title names files by their paths, which are in the file system's encoding rather
// than in the 8-bit texts of the readings.
QString CPlotView::titleText() const
{
    return QFile::decodeName(m_doc->m_strTitle.c_str());
}

// The name of the reading file the title starts with. The whole title will not do: Qt's
// print dialog proposes a PDF file named after the job, and the path in front of the title
// would put it in a folder that does not exist.
QString CPlotView::printJobName() const
{
    return m_doc ? QFileInfo(QFile::decodeName(m_doc->GetTitleFilePath().c_str())).fileName() : QString();
}

void CPlotView::print(bool withDialog)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(printJobName());
    // A cancelled dialog prints nothing; without askPrinter the page goes straight to the printer.
    if (withDialog && askPrinter && !askPrinter(printer))
        return;
    printTo(printer);
}

void CPlotView::printPreview()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(printJobName());
    QPrintPreviewDialog preview(&printer, this);
    // The preview calls printTo each time it needs the pages drawn.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter *pr) { printTo(*pr); });
    preview.exec();
}

// --- events ---

void CPlotView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The state's client size decides the screen mapping, so the cache is rebuilt for it.
    m_state.SetClientSize(width(), height());
    m_cacheValid = false;
}

void CPlotView::invalidateOverlays(int oldCursorPx, int oldBandLeft, int oldBandRight)
{
    const int cursorX = cursorDeviceX();
    // Strips 3 pixels wide around the old and new cursor are repainted.
    if (oldCursorPx >= 0)
        update(QRect(oldCursorPx - 1, 0, 3, height()));
    if (cursorX >= 0)
        update(QRect(cursorX - 1, 0, 3, height()));
    const auto bandOf = [&](int a, int b) { return QRect(std::min(a, b) - 1, 0, std::abs(a - b) + 3, height()); };
    if (oldBandLeft != oldBandRight)
        update(bandOf(oldBandLeft, oldBandRight));
    // A band or selection may cover any part, so the whole widget is repainted.
    if (m_state.m_bBandShown || m_state.HasSelection())
        update(rect());
}

namespace {
struct Ranges {
    std::int32_t xMin, xMax, yMax;
    bool operator==(const Ranges &) const = default;
};
} // namespace

void CPlotView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // Starting the gesture first makes any Cursor Information show caused by this press wait
        // until release.
        if (m_bars)
            m_bars->beginPointerGesture();
        const bool hadSelection = m_state.HasSelection() || m_state.m_bBandShown;
        m_state.OnLButtonDown(event->position().toPoint().x(), event->position().toPoint().y());
        if (hadSelection)
            update();
    }
    QWidget::mousePressEvent(event);
}

void CPlotView::mouseMoveEvent(QMouseEvent *event)
{
    const int oldCursor = cursorDeviceX();
    const bool band = m_state.m_bBandShown;
    // The old band's edges are taken before the state moves them, so their strip can be repainted.
    const int a = band ? m_state.m_nDragStartX : 0, b = band ? m_state.m_nDragEndX : 0;
    const QPoint pt = event->position().toPoint();
    // It counts as a drag only while the left button alone is held.
    m_state.OnMouseMove(pt.x(), pt.y(), event->buttons() == Qt::LeftButton);
    if (oldCursor != cursorDeviceX() || m_state.m_bBandShown)
        invalidateOverlays(oldCursor, a, b);
    QWidget::mouseMoveEvent(event);
}

void CPlotView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        const int oldCursor = cursorDeviceX();
        const QPoint pt = event->position().toPoint();
        m_state.OnLButtonUp(pt.x(), pt.y());
        invalidateOverlays(oldCursor, 0, 0);
        // A release can turn the band into a selection, so everything is repainted.
        update();
        if (m_bars)
            m_bars->endPointerGesture();
    }
    QWidget::mouseReleaseEvent(event);
}

void CPlotView::keyPressEvent(QKeyEvent *event)
{
    PlotKey key = PlotKey::Other;
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Up: key = PlotKey::Up; break;
    case Qt::Key_Down: key = PlotKey::Down; break;
    case Qt::Key_Left: key = PlotKey::Left; break;
    case Qt::Key_Right: key = PlotKey::Right; break;
    // Only the keypad's plus and minus are taken.
    case Qt::Key_Plus: key = keypad ? PlotKey::Add : PlotKey::Other; break;
    case Qt::Key_Minus: key = keypad ? PlotKey::Subtract : PlotKey::Other; break;
    default: break;
    }
    // A change in range redraws the whole plot; otherwise only the cursor strips are repainted.
    const Ranges before{m_state.m_nXMin, m_state.m_nXMax, m_state.m_nYMax};
    const int oldCursor = cursorDeviceX();
    if (key != PlotKey::Other &&
        m_state.OnKeyDown(key, event->modifiers() & Qt::ShiftModifier, event->modifiers() & Qt::ControlModifier)) {
        if (Ranges{m_state.m_nXMin, m_state.m_nXMax, m_state.m_nYMax} != before)
            invalidate();
        else
            invalidateOverlays(oldCursor, 0, 0);
    }
    QWidget::keyPressEvent(event);
}

void CPlotView::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    if (!m_doc)
        m_prompter.show(PromptIcon::Error, msg::kDocumentCouldntBeOpened);
}

void CPlotView::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    if (m_bars)
        m_bars->endPointerGesture(false);
    // A menu opening over the plot (its right-button menu, the main menu) or a click into
    // the floating Cursor Information bar borrows the keyboard only: the read-out stays.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::MenuBarFocusReason)
        return;
    if (m_bars && m_bars->isCursorInfoWindow(QApplication::activeWindow()))
        return;
    // Any other focus loss lets the state clear its read-out.
    m_state.OnKillFocus();
}

void CPlotView::contextMenuEvent(QContextMenuEvent *event)
{
    // popup returns at once; actions run through runCommand when triggered.
    m_contextMenu->popup(event->globalPos());
}
