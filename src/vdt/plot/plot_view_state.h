#pragma once
// Everything a plot window knows besides its pixels: the visible ranges in logical
// units, the cursor and selection, curve style, colours, line labels and the spectral
// difference, and the read-outs of the mouse, keys and commands. The widget maps its
// events onto this class and draws what it holds.

#include "vdt/plot/plot_doc.h"
#include "vdt/plot/xray_line.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Profile;
class Prompter;
class PlotReadout;

// How logical plot units map onto a device rectangle: X from 0 (the visible minimum) to
// range at the rectangle's left and right, Y from 0 at its bottom to yMax at its top.
struct PlotMapping {
    double left = 0, top = 0, width = 0, height = 0;
    std::int64_t range = 0;
    std::int64_t yMax = 0;

    // Nothing is drawn on a mapping without area or range: it would divide by zero or
    // mirror the picture.
    bool valid() const { return width > 0 && height > 0 && range > 0 && yMax > 0; }
    double deviceX(double x) const { return left + x * width / static_cast<double>(range); }
    double deviceY(double y) const { return top + height - y * height / static_cast<double>(yMax); }
    double logicalX(double dx) const { return (dx - left) * static_cast<double>(range) / width; }
    double logicalY(double dy) const { return (top + height - dy) * static_cast<double>(yMax) / height; }
};

// Positions of grid lines and ticks: 0, extent/10, 2 × extent/10 ... while not above the
// extent. The step is at least 1, so the walk always ends; no positions for an extent
// of 0 or less.
std::vector<std::int64_t> gridPositions(std::int64_t extent);

struct PeakLabelEntry {
    std::string text;
    std::int32_t lineX = 0;     // absolute X; 0: the element has no such line
    std::int32_t lineTop = 0;
    std::int32_t textX = 0;
    std::int32_t textY = 0;
    bool present = false;
};
struct PEAK_LABEL {
    std::array<PeakLabelEntry, 4> entry;   // Ka, Kb, La, Lb
};

enum class PlotKey { Up, Down, Left, Right, Add, Subtract, Other };

class PlotViewState {
public:
    PlotViewState(PlotReadout &readout, Prompter &prompter);

    void SetDocument(CPlotDoc *doc);
    // Where the read-outs go from now on (the frame's bars, or nowhere once they are gone).
    void SetReadout(PlotReadout &readout) { m_readout = &readout; }
    CPlotDoc *Document() const { return m_pDoc; }

    // --- settings ---
    // Reads the colours and switches of section "Plot"; returns whether the legend shows.
    bool LoadSettings(const Profile &profile);
    void SaveColors(Profile &profile) const;

    // --- geometry and read-out ---
    void SetClientSize(int cx, int cy);
    PlotMapping ScreenMapping() const;
    std::int32_t UnitsPerKeV() const;
    std::int32_t UnitsPerCps() const;
    // X units per channel of the document; 0 when it has no channels.
    double ChannelWidth() const;
    // The energy of the channel under an absolute X, keV; 0 without channels.
    double ChannelEnergy(std::int64_t absoluteX) const;
    float PeakValue(std::int64_t a, std::int64_t b) const;
    float GetPeakAt(float absoluteX) const;
    bool IsInPlot(int x, int y) const;
    void FindNearestLines(double e1, double e2, double peak, int flag);
    void UpdateCursorInfo(double left, double right, double peak, const std::string &ka, const std::string &kb,
                          const std::string &la, const std::string &lb);

    // --- ranges and zoom ---
    void LowEnergy();
    void HighEnergy();
    void FullSpectra();
    void BestFit();
    // Resolution dialog values; false (after the message) when they are refused.
    bool ApplyResolution(const std::string &xText, const std::string &yText);
    void ZoomOut();
    void ZoomIn();
    void ZoomToSelection();

    // --- mouse and keys (device coordinates of the client area) ---
    void OnMouseMove(int x, int y, bool leftButtonAlone);
    void OnLButtonDown(int x, int y);
    void OnLButtonUp(int x, int y);
    // Returns true when the picture changed.
    bool OnKeyDown(PlotKey key, bool shift, bool control);
    void MoveCursor(int direction);
    void RedrawAfterScroll();
    void OnKillFocus();
    bool HasCapture() const { return m_bCapture; }

    // --- curve styles ---
    void ToggleLines();
    void TogglePoints();
    void SetStyle(int style);

    // --- line labels ---
    // textHeightPx: height of the label font's text in pixels.
    void OnXrayLineSelected(const XRayLineRecord &row, const Profile &profile, double textHeightPx);
    void OnClearLabels();
    void OnPreserveLabels();
    // Labels are drawn only while the X-ray line list is visible.
    bool LabelsVisible() const;

    // --- spectral difference ---
    void OnSpectralDifference();
    void OnUndoDifference();
    bool DifferenceItemEnabled() const;
    void RestoreSpectra();
    void RenewTitle();

    // --- spectrum properties ---
    void SetSpectrumColor(std::size_t index, PlotColor color);
    // Removes the spectra at the given indexes; the difference spectrum is refused.
    void RemoveSpectra(std::vector<std::size_t> indexes);

    // The view's state, named as the plot has always named it.
    std::int32_t m_nXMin = 0, m_nXMax = 1000, m_nYMin = 0, m_nYMax = 10000;
    std::int32_t m_nCursorX = -1;
    int m_nMarginX = 50, m_nMarginY = 30;
    int m_cxClient = 0, m_cyClient = 0;
    int m_nStyle = 1;
    bool m_bShowGrid = false;
    bool m_bShowLegend = true;
    bool m_bMultipleWindows = false;
    PlotColor m_crGrid = 0xA3A3A3, m_crPen = 0x00FFFF, m_crBack = 0xFFFFFF, m_crText = 0, m_crAxis = 0,
              m_crXrayLine = 0x0080FF;
    PlotPalette m_palette = kDefaultPlotPalette;

    // Drag: device x where it started and where it is now; a band is drawn between them.
    bool m_bDragInRange = false;
    int m_nDragStartX = 0;
    int m_nDragEndX = 0;
    bool m_bBandShown = false;
    // Selection after a drag ended, absolute X; empty when lo >= hi.
    std::int64_t m_nSelLo = 0, m_nSelHi = 0;
    bool HasSelection() const { return m_nSelHi > m_nSelLo; }

    std::vector<PEAK_LABEL> m_labels;
    std::vector<PEAK_LABEL> m_keptLabels;

    std::shared_ptr<PLOT_SPECTRUM> m_pDifference;
    std::shared_ptr<PLOT_SPECTRUM> m_pSaved0, m_pSaved1;
    bool m_bDifference = false;

    int m_nLastMouseX = -1, m_nLastMouseY = -1;

private:
    std::int64_t FullRange() const { return 100LL * UnitsPerKeV(); }
    double PixelsToUnits(int pixels) const;
    void RemoveCursor() { m_nCursorX = -1; }
    void ClearSelection();
    void ReadoutAtCursor();

    PlotReadout *m_readout;
    Prompter &m_prompter;
    CPlotDoc *m_pDoc = nullptr;
    bool m_bCapture = false;
};
