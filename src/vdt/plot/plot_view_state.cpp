/*
 * Implements the state behind a plot window, turning settings, mouse, key and menu events into
 * changes of the visible ranges, the cursor and drag selection, the curve style, the X-ray line
 * labels and the spectral difference. Device pixels become logical units through ScreenMapping,
 * which needs SetClientSize first; until then the mapping is invalid and the mouse read-outs fall
 * back to zero. Unit scales come from the document set by SetDocument, or default to 1000 per keV
 * and 10000 per count per second. Read-outs pass through FindNearestLines and UpdateCursorInfo to
 * the readout. The difference swaps the document's two spectra for one kept in m_pDifference until
 * RestoreSpectra puts them back.
 */
#include "vdt/plot/plot_view_state.h"

#include "common/profile.h"
#include "common/prompter.h"
#include "common/text.h"
#include "vdt/plot/messages.h"
#include "vdt/plot/plot_readout.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr const char *kSection = "Plot";

// Returns lo when lo exceeds hi, so the lower bound wins.
std::int64_t clamp64(std::int64_t v, std::int64_t lo, std::int64_t hi)
{
    return std::max(lo, std::min(v, hi));
}
} // namespace

// For an extent of 25 the step is 2, giving 0, 2, ... 24 (13 positions); for 100000 it is 10000,
// giving 11.
std::vector<std::int64_t> gridPositions(std::int64_t extent)
{
    std::vector<std::int64_t> out;
    if (extent <= 0)
        return out;
    const std::int64_t step = std::max<std::int64_t>(1, extent / 10);
    for (std::int64_t v = 0; v <= extent; v += step)
        out.push_back(v);
    return out;
}

// The difference spectrum is allocated once here and refilled by each OnSpectralDifference.
PlotViewState::PlotViewState(PlotReadout &readout, Prompter &prompter)
    : m_pDifference(std::make_shared<PLOT_SPECTRUM>()), m_readout(&readout), m_prompter(prompter)
{
}

void PlotViewState::SetDocument(CPlotDoc *doc)
{
    m_pDoc = doc;
    // The document keeps a pointer to this object's palette, so SetSpectrumColor and the document
    // see the same colours.
    if (m_pDoc)
        m_pDoc->m_palette = &m_palette;
}

// --- settings ---

bool PlotViewState::LoadSettings(const Profile &profile)
{
    // The default goes to getInt as its fallback; the mask drops any byte above the low 24 bits of
    // a stored value.
    auto colour = [&](const char *name, PlotColor def) {
        return static_cast<PlotColor>(profile.getInt(kSection, name, static_cast<int>(def))) & 0xFFFFFF;
    };
    m_crBack = colour("BkColor", 0xFFFFFF);
    m_crPen = colour("PenColor", 0x00FFFF);
    m_crText = colour("TextColor", 0);
    m_crGrid = colour("GridColor", 0xA3A3A3);
    m_crAxis = colour("Axis Color", 0);
    m_crXrayLine = colour("Xrayline Color", 0x0080FF);
    m_bShowGrid = profile.getInt(kSection, "ShowGrid", 0) != 0;
    m_bMultipleWindows = profile.getInt(kSection, "MultipleWindows", 0) != 0;
    m_bShowLegend = profile.getInt(kSection, "ShowLegend", 1) != 0;
    // The legend shows unless ShowLegend is stored as 0.
    return m_bShowLegend;
}

// Only the six colours are written; the grid, window and legend switches are left as stored.
void PlotViewState::SaveColors(Profile &profile) const
{
    profile.setInt(kSection, "BkColor", static_cast<int>(m_crBack));
    profile.setInt(kSection, "PenColor", static_cast<int>(m_crPen));
    profile.setInt(kSection, "TextColor", static_cast<int>(m_crText));
    profile.setInt(kSection, "GridColor", static_cast<int>(m_crGrid));
    profile.setInt(kSection, "Axis Color", static_cast<int>(m_crAxis));
    profile.setInt(kSection, "Xrayline Color", static_cast<int>(m_crXrayLine));
}

// --- geometry and read-out ---

void PlotViewState::SetClientSize(int cx, int cy)
{
    m_cxClient = cx;
    m_cyClient = cy;
}

// Margins are taken off both sides; a 600 × 400 client with margins 50 and 30 gives a 500 × 340
// rectangle. A client narrower than two margins gives a width of 0 or less, which valid() refuses.
PlotMapping PlotViewState::ScreenMapping() const
{
    PlotMapping m;
    m.left = m_nMarginX;
    m.top = m_nMarginY;
    m.width = m_cxClient - 2 * m_nMarginX;
    m.height = m_cyClient - 2 * m_nMarginY;
    // Widened to 64 bits before subtracting so that extreme limits cannot overflow.
    m.range = static_cast<std::int64_t>(m_nXMax) - m_nXMin;
    m.yMax = m_nYMax;
    return m;
}

std::int32_t PlotViewState::UnitsPerKeV() const
{
    // Without a document the PlotScales defaults apply.
    return m_pDoc ? m_pDoc->m_scales.unitsPerKeV : PlotScales{}.unitsPerKeV;
}

std::int32_t PlotViewState::UnitsPerCps() const
{
    return m_pDoc ? m_pDoc->m_scales.unitsPerCps : PlotScales{}.unitsPerCps;
}

double PlotViewState::ChannelWidth() const
{
    if (!m_pDoc || m_pDoc->m_nChannels <= 0)
        return 0.0;
    // From 0 to 40.96 keV over 4096 channels at 1000 units per keV: 40960 / 4096 = 10 units per
    // channel.
    const double w = (static_cast<double>(m_pDoc->m_fEndEnergy) - m_pDoc->m_fStartEnergy) * UnitsPerKeV() /
                     m_pDoc->m_nChannels;
    // An end energy at or below the start, or a non-finite width, gives 0 and every caller then
    // treats the document as having no channels.
    return (w > 0 && std::isfinite(w)) ? w : 0.0;
}

double PlotViewState::ChannelEnergy(std::int64_t absoluteX) const
{
    const double w = ChannelWidth();
    if (w <= 0)
        return 0.0;
    // Going through the channel index and back makes the result a whole multiple of the channel
    // width, so read-outs show the channel's energy, not the pointer's.
    const std::int32_t channel = saturateToInt(static_cast<double>(absoluteX) / w);
    return channel * w / UnitsPerKeV();
}

// Takes the largest rate under X range a..b across the spectra shown by the last drawing, each
// read with its own channel width. Rates are compared in Y units as integers and divided back, so
// the result moves in steps of 1 / UnitsPerCps.
float PlotViewState::PeakValue(std::int64_t a, std::int64_t b) const
{
    if (!m_pDoc || m_pDoc->m_spectra.empty())
        return 0.0f;
    const std::int64_t lo = std::min(a, b), hi = std::max(a, b);
    const std::int32_t upc = UnitsPerCps();
    // Starting at 0 means negative rates never count and an empty range reads 0.
    std::int32_t best = 0;
    for (const auto &s : m_pDoc->m_spectra) {
        if (!s || !s->m_bShown)
            continue;
        const double w = s->m_fChannelWidth;
        if (!(w > 0) || !std::isfinite(w))
            continue;
        const std::int64_t c1 = saturateToInt(static_cast<double>(lo) / w);
        const std::int64_t c2 = saturateToInt(static_cast<double>(hi) / w);
        const std::int64_t count = static_cast<std::int64_t>(s->values.size());
        const std::int64_t first = std::max<std::int64_t>(c1, 0);
        // Both ends in one channel read that channel alone; otherwise channels c1 to c2 − 1. With
        // lo 100, hi 300 and width 10 that is channels 10 to 29. Indexes are held to 0 and the
        // channel count.
        const std::int64_t last = c1 == c2 ? std::min(c1 + 1, count) : std::min(c2, count);
        for (std::int64_t c = first; c < last; ++c)
            best = std::max(best, saturateToInt(static_cast<double>(s->values[static_cast<std::size_t>(c)]) * upc));
    }
    return static_cast<float>(static_cast<double>(best) / upc);
}

float PlotViewState::GetPeakAt(float absoluteX) const
{
    const std::int32_t x = saturateToInt(absoluteX);
    return PeakValue(x, x);
}

// X is shifted by the visible minimum to get an absolute X; both tests include the low end and
// exclude the high one. Without a valid mapping nothing is inside.
bool PlotViewState::IsInPlot(int x, int y) const
{
    const PlotMapping m = ScreenMapping();
    if (!m.valid())
        return false;
    const double lx = m.logicalX(x) + m_nXMin;
    const double ly = m.logicalY(y);
    return lx >= m_nXMin && lx < m_nXMax && ly >= m_nYMin && ly < m_nYMax;
}

// Only e1 is looked up. Flag 1 (hover) writes the non-empty line texts to status panes 1 to 4 and
// stops; otherwise the cursor panel is filled and, for a single point, the element list changes
// only when the symbol differs from the last one selected.
void PlotViewState::FindNearestLines(double e1, double e2, double peak, int flag)
{
    const NearestLines lines = findNearestLines(e1);
    if (flag == 1) {
        for (int k = 0; k < 4; ++k)
            if (!lines.text[k].empty())
                m_readout->setStatusPane(k + 1, lines.text[k]);
        return;
    }
    UpdateCursorInfo(e1, e2, peak, lines.text[XRAY_KA], lines.text[XRAY_KB], lines.text[XRAY_LA],
                     lines.text[XRAY_LB]);
    if (e1 == e2) {
        const std::string &symbol = lines.elementToSelect();
        if (symbol != m_readout->lastSelectedSymbol) {
            m_readout->selectElement(symbol);
            m_readout->lastSelectedSymbol = symbol;
        }
    }
}

// Entries 0 to 2 are rewritten every time; entries 3 to 6 only when their text differs from the
// copy in lastLineTexts, which is updated after each write.
void PlotViewState::UpdateCursorInfo(double left, double right, double peak, const std::string &ka,
                                     const std::string &kb, const std::string &la, const std::string &lb)
{
    m_readout->setCursorInfo(0, formatText(msg::kCursorLeft, left));
    m_readout->setCursorInfo(1, formatText(msg::kCursorRight, right));
    m_readout->setCursorInfo(2, formatText(msg::kCursorPeak, peak));
    static constexpr const char *kFormats[4] = {msg::kCursorKa, msg::kCursorKb, msg::kCursorLa, msg::kCursorLb};
    const std::string *texts[4] = {&ka, &kb, &la, &lb};
    for (int i = 0; i < 4; ++i) {
        if (*texts[i] == m_readout->lastLineTexts[i])
            continue;
        m_readout->setCursorInfo(3 + i, formatText(kFormats[i], texts[i]->c_str()));
        m_readout->lastLineTexts[i] = *texts[i];
    }
    if (!m_readout->cursorInfoVisible())
        m_readout->showCursorInfo(true);
}

// --- ranges and zoom ---

void PlotViewState::LowEnergy()
{
    // At 1000 units per keV this is 0 to 40000; Y and the cursor are not touched.
    m_nXMin = 0;
    m_nXMax = 40 * UnitsPerKeV();
}

void PlotViewState::HighEnergy()
{
    // At 1000 units per keV this is 40000 to 100000.
    m_nXMin = 40 * UnitsPerKeV();
    m_nXMax = 100 * UnitsPerKeV();
}

// Unlike BestFit this drops the cursor; Y follows the document only when its extent is positive.
void PlotViewState::FullSpectra()
{
    m_nXMin = 0;
    RemoveCursor();
    if (m_pDoc && m_pDoc->m_nMaxY > 0)
        m_nYMax = m_pDoc->m_nMaxY;
    m_nXMax = 100 * UnitsPerKeV();
}

void PlotViewState::BestFit()
{
    // The cursor is kept here.
    m_nXMin = 0;
    if (m_pDoc && m_pDoc->m_nMaxY > 0)
        m_nYMax = m_pDoc->m_nMaxY;
    // An extent beyond the full 100 keV (a damaged channel width) is held at it.
    if (m_pDoc && m_pDoc->m_nMaxX > 0)
        m_nXMax = static_cast<std::int32_t>(std::min<std::int64_t>(m_pDoc->m_nMaxX, FullRange()));
    else
        m_nXMax = 100 * UnitsPerKeV();
}

// Y must lie from 1 to 300 cps and X from 1 to 100 keV, both compared after scaling to units; Y is
// checked first, so with both bad only the Y message shows. "0.5" for X gives 500 units and is
// refused.
bool PlotViewState::ApplyResolution(const std::string &xText, const std::string &yText)
{
    const std::int64_t upk = UnitsPerKeV(), upc = UnitsPerCps();
    const std::int32_t x = saturateToInt(textToDouble(xText) * static_cast<double>(upk));
    const std::int32_t y = saturateToInt(textToDouble(yText) * static_cast<double>(upc));
    if (y > 300 * upc || y < upc) {
        m_prompter.show(PromptIcon::Warning, msg::kInvalidYLimit);
        return false;
    }
    if (x > 100 * upk || x < upk) {
        m_prompter.show(PromptIcon::Warning, msg::kInvalidXLimit);
        return false;
    }
    m_nXMax = x;
    // The low end follows when the new high end would leave less than 1 keV.
    if (static_cast<std::int64_t>(m_nXMax) - m_nXMin < upk)
        m_nXMin = static_cast<std::int32_t>(std::max<std::int64_t>(0, m_nXMax - upk));
    m_nYMax = y;
    return true;
}

// Widens by a third split over both sides: a range of 10000–40000 (r 30000, c 40000, d 5000)
// becomes 5000–45000. Clamping at 0 or the full range leaves less widening at the edges.
void PlotViewState::ZoomOut()
{
    const std::int64_t r = static_cast<std::int64_t>(m_nXMax) - m_nXMin;
    const std::int64_t c = 4 * r / 3;
    const std::int64_t d = (c - r) / 2;
    m_nXMin = static_cast<std::int32_t>(std::max<std::int64_t>(0, m_nXMin - d));
    m_nXMax = static_cast<std::int32_t>(std::min<std::int64_t>(m_nXMax + d, FullRange()));
}

// Narrows to three quarters: 5000–45000 (r 40000, c 30000, d 5000) becomes 10000–40000. Nothing
// changes when the result would span 1 keV or less.
void PlotViewState::ZoomIn()
{
    const std::int64_t r = static_cast<std::int64_t>(m_nXMax) - m_nXMin;
    const std::int64_t c = 3 * r / 4;
    const std::int64_t d = (r - c) / 2;
    const std::int64_t lo = m_nXMin + d;
    const std::int64_t hi = std::min<std::int64_t>(m_nXMax - d, FullRange());
    if (hi - lo > UnitsPerKeV()) {
        m_nXMin = static_cast<std::int32_t>(lo);
        m_nXMax = static_cast<std::int32_t>(hi);
    }
}

void PlotViewState::ZoomToSelection()
{
    // A selection of 1 keV or less is left standing and the range unchanged.
    if (!HasSelection() || m_nSelHi - m_nSelLo <= UnitsPerKeV())
        return;
    m_nXMin = static_cast<std::int32_t>(m_nSelLo);
    m_nXMax = static_cast<std::int32_t>(m_nSelHi);
    ClearSelection();
    // Zeroed entries and a hidden panel, since the read-out described the selection just consumed.
    UpdateCursorInfo(0, 0, 0, "0", "0", "0", "0");
    m_readout->showCursorInfo(false);
}

// --- mouse and keys ---

void PlotViewState::ClearSelection()
{
    // Also forgets that a band is drawn, so a later button release does not turn it into a
    // selection.
    m_nSelLo = m_nSelHi = 0;
    m_bBandShown = false;
}

double PlotViewState::PixelsToUnits(int pixels) const
{
    const PlotMapping m = ScreenMapping();
    if (!m.valid())
        return 0.0;
    // With a range of 40000 over 500 pixels one pixel is 80 units, so 7 pixels are 560.
    return pixels * static_cast<double>(m.range) / m.width;
}

void PlotViewState::OnMouseMove(int x, int y, bool leftButtonAlone)
{
    m_nLastMouseX = x;
    m_nLastMouseY = y;
    const PlotMapping m = ScreenMapping();
    const std::int32_t upk = UnitsPerKeV(), upc = UnitsPerCps();
    // Rounded to whole units before adding the visible minimum; 0 without a valid mapping.
    const std::int64_t absX = m.valid() ? std::llround(m.logicalX(x)) + m_nXMin : 0;
    // Status pane 5 gets the pointer's raw keV and cps, not snapped to a channel, and hover line
    // texts follow it.
    if (IsInPlot(x, y))
        m_readout->setStatusPane(5, formatText(msg::kStatusKevCts, static_cast<double>(absX) / upk,
                                              std::round(m.logicalY(y)) / upc));
    else
        m_readout->setStatusPane(5, formatText(msg::kStatusKevCts, 0.0, 0.0));
    FindNearestLines(static_cast<double>(absX) / upk, static_cast<double>(absX) / upk, 0, 1);

    // The band is only tracked while the left button alone is held after a press strictly inside
    // the visible range.
    if (!leftButtonAlone || !m_bDragInRange || !m.valid())
        return;
    RemoveCursor();
    // The band's end is held to the plot rectangle so it cannot run into the margins.
    m_nDragEndX = static_cast<int>(std::clamp<double>(x, m.left, m.left + m.width));
    const std::int64_t a = std::llround(m.logicalX(m_nDragStartX)) + m_nXMin;
    const std::int64_t b = std::llround(m.logicalX(m_nDragEndX)) + m_nXMin;
    const double ea = ChannelEnergy(a), eb = ChannelEnergy(b);
    const double peak = PeakValue(a, b);
    // A band over more than one channel reports its two energies with blank line texts; within one
    // channel the lines near it are looked up.
    if (ea != eb)
        UpdateCursorInfo(ea, eb, peak, "0", "0", "0", "0");
    else
        FindNearestLines(ea, eb, peak, 0);
    m_bBandShown = true;
}

// Capture is taken and dropped again for a press outside the plot, so the matching release is
// ignored.
void PlotViewState::OnLButtonDown(int x, int y)
{
    m_bCapture = true;
    if (!IsInPlot(x, y)) {
        m_bCapture = false;
        return;
    }
    const PlotMapping m = ScreenMapping();
    const std::int64_t absX = std::llround(m.logicalX(x)) + m_nXMin;
    const double e = static_cast<double>(absX) / UnitsPerKeV();
    // In multiple-window mode the peak is reported as 0.
    const double peak = m_bMultipleWindows ? 0.0 : PeakValue(absX, absX);
    FindNearestLines(e, e, peak, 0);
    ClearSelection();
    // Ends of the visible range are excluded, so a press exactly on an edge starts no band.
    m_bDragInRange = m_nXMin < absX && absX < m_nXMax;
    m_nDragStartX = x;
    // End equals start, so a release without movement counts as a click.
    m_nDragEndX = x;
}

void PlotViewState::OnLButtonUp(int x, int)
{
    if (!m_bCapture)
        return;
    m_bCapture = false;
    const PlotMapping m = ScreenMapping();
    if (!m.valid()) {
        m_bDragInRange = false;
        return;
    }
    // The selection is built from the band's last tracked end, not from the release point.
    if (x != m_nDragStartX) {
        if (m_bBandShown) {
            const std::int64_t a = std::llround(m.logicalX(m_nDragStartX)) + m_nXMin;
            const std::int64_t b = std::llround(m.logicalX(m_nDragEndX)) + m_nXMin;
            m_bBandShown = false;
            m_nSelLo = std::min(a, b);
            m_nSelHi = std::max(a, b);
            UpdateCursorInfo(ChannelEnergy(a), ChannelEnergy(b), PeakValue(a, b), "0", "0", "0", "0");
        } else {
            // Moved without a band ever being drawn (the press was on an edge of the range): no
            // selection.
            ClearSelection();
        }
    } else {
        const std::int64_t absX = std::llround(m.logicalX(x)) + m_nXMin;
        // A click sets the cursor only strictly inside the visible range.
        if (m_nXMin < absX && absX < m_nXMax) {
            m_nCursorX = static_cast<std::int32_t>(absX);
            ClearSelection();
        }
    }
    m_bDragInRange = false;
}

bool PlotViewState::OnKeyDown(PlotKey key, bool shift, bool control)
{
    const std::int64_t upk = UnitsPerKeV(), upc = UnitsPerCps();
    const std::int64_t full = FullRange();
    switch (key) {
    case PlotKey::Up:
        // Refused at one count per second or less; whole-number division would refuse
        // everything below two.
        if (m_nYMax > upc) {
            // Y 40000 becomes 30000: the curves grow taller.
            m_nYMax = static_cast<std::int32_t>(static_cast<std::int64_t>(m_nYMax) * 3 / 4);
            return true;
        }
        return false;
    case PlotKey::Down:
        // Stretching Y by 4/3 stops once the top reaches 1000 cps.
        if (m_nYMax / upc < 1000) {
            m_nYMax = static_cast<std::int32_t>(static_cast<std::int64_t>(m_nYMax) * 4 / 3);
            return true;
        }
        return false;
    case PlotKey::Left:
    case PlotKey::Right: {
        if (control) {
            // Seven pixels, and at least one unit so that the range always moves.
            const std::int64_t step = std::max<std::int64_t>(1, std::llround(PixelsToUnits(7)));
            // The step is cut to what remains before 0 or the full range, so the range keeps its
            // width while it slides.
            if (key == PlotKey::Left && m_nXMin > 0) {
                const std::int64_t d = std::min<std::int64_t>(step, m_nXMin);
                m_nXMin = static_cast<std::int32_t>(m_nXMin - d);
                m_nXMax = static_cast<std::int32_t>(m_nXMax - d);
                RedrawAfterScroll();
                return true;
            }
            if (key == PlotKey::Right && m_nXMax < full) {
                const std::int64_t d = std::min<std::int64_t>(step, full - m_nXMax);
                m_nXMin = static_cast<std::int32_t>(m_nXMin + d);
                m_nXMax = static_cast<std::int32_t>(m_nXMax + d);
                RedrawAfterScroll();
                return true;
            }
            return false;
        }
        // Plain arrows move an existing cursor one pixel; Left means direction 1.
        if (!shift && m_nCursorX > 0) {
            MoveCursor(key == PlotKey::Left ? 1 : 0);
            return true;
        }
        return false;
    }
    case PlotKey::Add: {
        const std::int64_t r = static_cast<std::int64_t>(m_nXMax) - m_nXMin;
        if (r <= upk)
            return false;
        const std::int64_t d = std::max<std::int64_t>(1, std::llround(PixelsToUnits(5)));
        // Five pixels come off each side only if more than 1 keV would remain, yet the picture is
        // redrawn and true returned either way.
        if (r - 2 * d > upk) {
            m_nXMin = static_cast<std::int32_t>(m_nXMin + d);
            m_nXMax = static_cast<std::int32_t>(m_nXMax - d);
        }
        RedrawAfterScroll();
        return true;
    }
    case PlotKey::Subtract: {
        // Widening stops once the low end is 1000 units or below; both ends are then held within 0
        // and the full range.
        if (m_nXMin <= 1000)
            return false;
        const std::int64_t d = std::max<std::int64_t>(1, std::llround(PixelsToUnits(5)));
        m_nXMin = static_cast<std::int32_t>(clamp64(m_nXMin - d, 0, full));
        m_nXMax = static_cast<std::int32_t>(clamp64(m_nXMax + d, 0, full));
        RedrawAfterScroll();
        return true;
    }
    case PlotKey::Other:
        return false;
    }
    return false;
}

// Moves the cursor one device pixel: direction 1 to the left, 0 to the right, stopping at the
// rectangle's edges, then converts back to units.
void PlotViewState::MoveCursor(int direction)
{
    const PlotMapping m = ScreenMapping();
    if (m_nCursorX <= 0 || !m.valid())
        return;
    long dx = std::lround(m.deviceX(static_cast<double>(m_nCursorX) - m_nXMin));
    if (direction == 1 && dx > m.left)
        --dx;
    else if (direction == 0 && dx < m.left + m.width)
        ++dx;
    std::int64_t x = std::llround(m.logicalX(static_cast<double>(dx))) + m_nXMin;
    // Where a pixel is narrower than a unit, rounding could leave the cursor in place.
    if (x == m_nCursorX)
        x += direction == 1 ? -1 : 1;
    // The floor is at least 1 because a cursor X of 0 or less means no cursor.
    x = clamp64(x, std::max<std::int64_t>(1, m_nXMin), m_nXMax);
    m_nCursorX = static_cast<std::int32_t>(x);
    FindNearestLines(static_cast<double>(x) / UnitsPerKeV(), static_cast<double>(x) / UnitsPerKeV(),
                     PeakValue(x, x), 0);
}

// The cursor read-out is refreshed first, then the hover lines under the last mouse position,
// which is -1 until the first move.
void PlotViewState::RedrawAfterScroll()
{
    ReadoutAtCursor();
    const PlotMapping m = ScreenMapping();
    if (m_nLastMouseX >= 0 && m.valid()) {
        const std::int64_t absX = std::llround(m.logicalX(m_nLastMouseX)) + m_nXMin;
        const double e = ChannelEnergy(absX);
        FindNearestLines(e, e, 0, 1);
    }
}

void PlotViewState::ReadoutAtCursor()
{
    // Nothing is shown without a cursor.
    if (m_nCursorX <= 0)
        return;
    const double e = ChannelEnergy(m_nCursorX);
    FindNearestLines(e, e, PeakValue(m_nCursorX, m_nCursorX), 0);
}

// Panes 1 to 4 go back to their line names and pane 5 to zero keV and cps.
void PlotViewState::OnKillFocus()
{
    m_readout->showCursorInfo(false);
    m_readout->setStatusPane(5, formatText(msg::kStatusKevCts, 0.0, 0.0));
    static constexpr const char *kNames[4] = {"Ka", "Kb", "La", "Lb"};
    for (int k = 0; k < 4; ++k)
        m_readout->setStatusPane(k + 1, kNames[k]);
}

// --- curve styles ---

void PlotViewState::ToggleLines()
{
    // Bit 1 is the lines and bit 2 the points; the last one set cannot be cleared, so starting
    // from 1, 2 or 3 the style stays among them.
    if (!(m_nStyle & 1))
        m_nStyle |= 1;
    else if (m_nStyle & 2)
        m_nStyle &= ~1;
    else
        m_prompter.show(PromptIcon::Warning, msg::kBothStylesDeselected);
}

void PlotViewState::TogglePoints()
{
    if (!(m_nStyle & 2))
        m_nStyle |= 2;
    else if (m_nStyle & 1)
        m_nStyle &= ~2;
    else
        m_prompter.show(PromptIcon::Warning, msg::kBothStylesDeselected);
}

// Any other value is ignored.
void PlotViewState::SetStyle(int style)
{
    if (style >= 1 && style <= 3)
        m_nStyle = style;
}

// --- line labels ---

void PlotViewState::OnXrayLineSelected(const XRayLineRecord &row, const Profile &profile, double textHeightPx)
{
    // The list shows each energy with two decimals; the label stands where that text says.
    std::array<std::int32_t, 4> lineX{};
    // A negative energy marks a missing line and gives X 0. 8.0478 keV becomes "8.05" and then
    // 8050 units at 1000 per keV.
    for (int k = 0; k < 4; ++k)
        lineX[k] = row.energy[k] < 0
                       ? 0
                       : saturateToInt(UnitsPerKeV() *
                                       textToDouble(formatText("%.2f", static_cast<double>(row.energy[k]))));
    // With automatic labels off nothing is stored.
    if (profile.getInt(kSection, "AutoPeakLabels", 1) == 0)
        return;
    // Unless labels persist, earlier labels of m_labels go; preserved ones in m_keptLabels stay.
    if (profile.getInt(kSection, "PersistPeakLabels", 0) == 0)
        m_labels.clear();

    const PlotMapping m = ScreenMapping();
    // Y units per pixel; 0 without a valid mapping, which makes both offsets 0.
    const double unitsPerPixel = m.valid() ? static_cast<double>(m.yMax) / m.height : 0.0;
    // With Y max 10000 over 400 pixels (25 units per pixel) and 12-pixel text, j is 375 and d is
    // 500.
    const std::int32_t j = saturateToInt(1.25 * textHeightPx * unitsPerPixel);
    const double d = 20.0 * unitsPerPixel;
    const std::int32_t upc = UnitsPerCps();

    PEAK_LABEL label;
    static constexpr const char *kSuffix[4] = {"-Ka", "-Kb", "-La", "-Lb"};
    for (int k = 0; k < 4; ++k) {
        if (lineX[k] == 0)
            continue;
        PeakLabelEntry &e = label.entry[k];
        double top = 0;
        // Ka and La stand 20 pixels above the peak at their X; Kb takes a fifth of Ka's top and Lb
        // La's top, both 0 when that line is absent.
        if (k == XRAY_KA || k == XRAY_LA)
            top = static_cast<double>(GetPeakAt(static_cast<float>(lineX[k]))) * upc + d;
        else if (k == XRAY_KB)
            top = 0.2 * label.entry[XRAY_KA].lineTop;
        else
            top = label.entry[XRAY_LA].lineTop;
        e.lineX = lineX[k];
        e.lineTop = saturateToInt(top);
        e.textX = lineX[k];
        // The text is never placed lower than j.
        e.textY = saturateToInt(std::max(top, static_cast<double>(j)));
        e.text = row.symbol + kSuffix[k];
        e.present = true;
    }
    // One label per selection, pushed even when the element has none of the four lines.
    m_labels.push_back(label);
}

void PlotViewState::OnClearLabels()
{
    // Unlike OnPreserveLabels this also drops the kept labels.
    m_labels.clear();
    m_keptLabels.clear();
}

void PlotViewState::OnPreserveLabels()
{
    // Moves the current labels aside so the next selection's clearing cannot remove them.
    m_keptLabels.insert(m_keptLabels.end(), m_labels.begin(), m_labels.end());
    m_labels.clear();
}

bool PlotViewState::LabelsVisible() const
{
    return m_readout->xrayBarVisible();
}

// --- spectral difference ---

void PlotViewState::OnSpectralDifference()
{
    // Needs exactly two non-null spectra with equal channel counts and value sizes; each refusal
    // shows its own message and changes nothing.
    if (m_bDifference) {
        m_prompter.show(PromptIcon::Warning, msg::kDifferenceAlreadyShown);
        return;
    }
    if (!m_pDoc || m_pDoc->m_spectra.size() != 2) {
        m_prompter.show(PromptIcon::Warning, msg::kDifferenceNeedsTwo);
        return;
    }
    const auto s0 = m_pDoc->m_spectra[0], s1 = m_pDoc->m_spectra[1];
    if (!s0 || !s1) {
        m_prompter.show(PromptIcon::Error, msg::kDifferenceUnexpected);
        return;
    }
    if (s0->m_nChannels != s1->m_nChannels || s0->values.size() != s1->values.size()) {
        m_prompter.show(PromptIcon::Warning, msg::kDifferenceChannelCounts);
        return;
    }
    PLOT_SPECTRUM &d = *m_pDifference;
    d.m_nReading = 0;
    d.m_strPath = s0->m_strPath;
    d.m_fChannelWidth = s0->m_fChannelWidth;
    d.m_fStartEnergy = s0->m_fStartEnergy;
    d.m_fEndEnergy = s0->m_fEndEnergy;
    d.m_nChannels = s0->m_nChannels;
    d.m_nMaxX = s0->m_nMaxX;
    d.m_nMaxY = s0->m_nMaxY;
    // The inverse of the background, so a white background draws the difference in black.
    d.m_color = ~m_crBack & 0xFFFFFF;
    d.m_stamp = {};
    d.m_szSource.clear();
    // Shown under the same spectrum choice as the first of the two it replaces.
    d.m_id = PLOT_READING_ID{};
    d.m_id.spectrumIndex = s0->m_id.spectrumIndex;
    d.values.resize(s0->values.size());
    for (std::size_t i = 0; i < d.values.size(); ++i)
        d.values[i] = std::fabs(s0->values[i] - s1->values[i]);

    m_pSaved0 = s0;
    m_pSaved1 = s1;
    // The second spectrum goes first and the first slot is overwritten, leaving the difference
    // alone at index 0; the originals stay in m_pSaved0 and m_pSaved1.
    m_pDoc->m_spectra.erase(m_pDoc->m_spectra.begin() + 1);
    m_pDoc->m_spectra[0] = m_pDifference;
    RenewTitle();
    m_bDifference = true;
}

// Refuses when no difference is shown or either saved spectrum is missing.
void PlotViewState::OnUndoDifference()
{
    if (!m_bDifference) {
        m_prompter.show(PromptIcon::Warning, msg::kNotReadyToUndo);
        return;
    }
    if (!m_pSaved0 || !m_pSaved1) {
        m_prompter.show(PromptIcon::Warning, msg::kNotReadyToSplit);
        return;
    }
    RestoreSpectra();
    RenewTitle();
    m_bDifference = false;
}

void PlotViewState::RestoreSpectra()
{
    // Index 0 is taken to hold the difference; spectra added after it are kept behind the two
    // restored ones.
    if (!m_pSaved0 || !m_pSaved1 || !m_pDoc)
        return;
    auto &spectra = m_pDoc->m_spectra;
    if (spectra.empty())
        m_prompter.show(PromptIcon::Warning, msg::kPtrArrayMissing);
    else
        spectra.erase(spectra.begin());
    spectra.insert(spectra.begin(), m_pSaved0);
    spectra.insert(spectra.begin() + 1, m_pSaved1);
    // Dropping the saved pointers makes a second call do nothing.
    m_pSaved0.reset();
    m_pSaved1.reset();
}

// Rebuilds the title and refreshes the cursor read-out, since the shown spectra just changed.
void PlotViewState::RenewTitle()
{
    if (m_pDoc)
        m_pDoc->m_strTitle = m_pDoc->BuildTitle();
    if (m_nCursorX > 0) {
        const double e = static_cast<double>(m_nCursorX) / UnitsPerKeV();
        const double peak = m_bMultipleWindows ? 0.0 : PeakValue(m_nCursorX, m_nCursorX);
        FindNearestLines(e, e, peak, 0);
    }
}

// Enabled to undo a shown difference or when exactly two spectra are loaded; never in
// multiple-window mode.
bool PlotViewState::DifferenceItemEnabled() const
{
    if (m_bMultipleWindows)
        return false;
    return m_bDifference || (m_pDoc && m_pDoc->m_spectra.size() == 2);
}

// --- spectrum properties ---

void PlotViewState::SetSpectrumColor(std::size_t index, PlotColor color)
{
    if (!m_pDoc || index >= m_pDoc->m_spectra.size() || !m_pDoc->m_spectra[index])
        return;
    m_pDoc->m_spectra[index]->m_color = color;
    // Spectra beyond the palette's size change colour without a palette entry.
    if (index < m_palette.size())
        m_palette[index] = color;
}

void PlotViewState::RemoveSpectra(std::vector<std::size_t> indexes)
{
    if (!m_pDoc)
        return;
    // Sorting downward and dropping duplicates lets each erase leave the remaining indexes valid:
    // {1, 3, 1} becomes {3, 1}.
    std::sort(indexes.begin(), indexes.end(), std::greater<>());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    auto &spectra = m_pDoc->m_spectra;
    for (std::size_t i : indexes) {
        if (i >= spectra.size())
            continue;
        // A null entry is erased; the difference (reading 0) is kept with a warning for each
        // request.
        if (spectra[i] && spectra[i]->m_nReading == 0) {
            m_prompter.show(PromptIcon::Warning, msg::kCantDeleteDifference);
            continue;
        }
        spectra.erase(spectra.begin() + static_cast<std::ptrdiff_t>(i));
    }
    m_pDoc->m_strTitle = m_pDoc->BuildTitle();
}
