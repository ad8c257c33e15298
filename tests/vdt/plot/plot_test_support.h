#pragma once
// Plot fixtures built in code: spectra given as arrays, and a read-out that records what
// the plot wrote into the main frame.

#include "vdt/plot/plot_doc.h"
#include "vdt/plot/plot_readout.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class RecordingReadout : public PlotReadout {
public:
    void setStatusPane(int pane, const std::string &text) override { panes[pane] = text; }
    void setCursorInfo(int line, const std::string &text) override { cursor[line] = text; }
    bool cursorInfoVisible() const override { return visible; }
    void showCursorInfo(bool show) override { visible = show; }
    void selectElement(const std::string &symbol) override { selected.push_back(symbol); }
    bool xrayBarVisible() const override { return xrayVisible; }

    std::map<int, std::string> panes;
    std::map<int, std::string> cursor;
    std::vector<std::string> selected;
    bool visible = false;
    bool xrayVisible = true;
};

// A spectrum of the given rates on channels of 25 X units (0.025 keV at 1000 units/keV).
inline std::shared_ptr<PLOT_SPECTRUM> makeSpectrum(std::uint32_t reading, std::vector<float> rates,
                                                   std::uint16_t spectrumIndex = 0)
{
    auto s = std::make_shared<PLOT_SPECTRUM>();
    s->m_nChannels = static_cast<std::int32_t>(rates.size());
    s->values = std::move(rates);
    s->m_fStartEnergy = 0.0f;
    s->m_fEndEnergy = 0.025f * static_cast<float>(s->m_nChannels);
    s->m_fChannelWidth = 25.0f;
    s->m_nReading = reading;
    s->m_stamp = {0x10, 0x20, 0x11, 0x05, 0x03, 0x00, 0x24, 0x20};
    s->m_stamp[0] = static_cast<std::uint8_t>(reading);
    s->m_id.number = reading;
    s->m_id.stamp = s->m_stamp;
    s->m_id.spectrumIndex = spectrumIndex;
    s->m_bShown = true;
    return s;
}

// Adds a spectrum to a document the way the loader does: its colour from the palette and
// the document's energies, channels and extents.
inline void addSpectrum(CPlotDoc &doc, std::shared_ptr<PLOT_SPECTRUM> s)
{
    s->m_color = (*doc.m_palette)[doc.m_spectra.size() % kPlotPaletteSize];
    doc.m_fStartEnergy = s->m_fStartEnergy;
    doc.m_fEndEnergy = s->m_fEndEnergy;
    doc.m_nChannels = s->m_nChannels;
    const SpectrumExtents e = measureSpectrum(s->values, 0.0, s->m_fChannelWidth);
    s->m_nMaxX = e.maxX;
    s->m_nMaxY = yExtentOf(e.largestRate, doc.m_scales.unitsPerCps);
    doc.m_nMaxX = std::max(doc.m_nMaxX, s->m_nMaxX);
    doc.m_nMaxY = std::max(doc.m_nMaxY, s->m_nMaxY);
    doc.m_spectra.push_back(std::move(s));
}
