#pragma once
// The document of a plot window: the spectra of one or more readings, read from reading
// files of any version, with the extents and scales the view draws by.

#include "common/watched_file.h"
#include "readings/spectrum_codec.h"
#include "vdt/framework/plot_request.h"
#include "vdt/plot/plot_spectrum.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

class Prompter;

inline constexpr std::size_t kPlotPaletteSize = 11;
using PlotPalette = std::array<PlotColor, kPlotPaletteSize>;
extern const PlotPalette kDefaultPlotPalette;

// Results of the loaders.
enum PlotLoadResult : int {
    PLOT_LOAD_OK = 0,
    PLOT_LOAD_BAD_DATA = 104,    // channel data outside the body
    PLOT_LOAD_TOO_LARGE = 200,   // body larger than the read buffer
    PLOT_LOAD_NOT_FOUND = 201,   // reading not found, previous version, no spectrum
};

// A version-1.0 body must stay below this length. Bodies of version 4.0/5.0 files are
// bounded by the format's kMaxReadingBodyLength.
inline constexpr std::uint32_t kPlotMaxBodyLengthV1 = 20000;

class CPlotDoc {
public:
    // activeSpectra: the main frame's spectrum choice (0, 1, 2 or 1000 for all).
    // osCode: the operating-system code the scales depend on.
    CPlotDoc(Prompter &prompter, int activeSpectra, int osCode = 0);

    // Opens the plot for a request. False only for reading number 0 and for a file that
    // cannot be opened; a reading that is not found gives an open, empty plot.
    bool OnOpenDocument(const PLOT_REQUEST &request);

    // Adds a reading of the same or another file to the open plot. Returns 0 when the
    // reading is already shown, or is not added because its file changed since the plot
    // read it, is empty or is no reading file; else 1.
    int AddReading(const PLOT_READING_ID &id, const std::string &path);

    // The plot shows readings of the file the path names now as an older version of it
    // held them: the file was written or replaced since the plot read it.
    bool ShowsOlderVersionOf(const std::string &path) const;

    int LoadReading(PLOT_READING_ID &id);       // version 4.0/5.0 files
    int LoadReadingV1(PLOT_READING_ID id);      // version-1.0 files
    // One spectrum of a version 4.0/5.0 body.
    int LoadSpectrum(std::span<const std::uint8_t> body, std::uint8_t index, std::uint16_t compressed,
                     PLOT_READING_ID &id);

    std::string GetFilePath() const { return m_strPath; }
    // The file the title names first: that of the first spectrum, or the document's path
    // while no spectrum is loaded.
    std::string GetTitleFilePath() const;

    // "%s: Reading No %s": the path and the readings shown, each listed once, as long as
    // the list stays within 100 characters. Readings of several files name each file with
    // its own readings, the parts joined by "; "; everything after the first path's
    // "Reading No " counts as the list.
    std::string BuildTitle() const;

    const PlotPalette *m_palette = &kDefaultPlotPalette;   // the view's palette
    int m_nActiveSpectra = 0;
    std::vector<std::shared_ptr<PLOT_SPECTRUM>> m_spectra;
    PLOT_READING_ID m_id{};
    std::int32_t m_nChannels = 0;
    std::int32_t m_nMaxX = 0;
    std::int32_t m_nMaxY = 0;
    float m_fStartEnergy = 0.0f;
    float m_fEndEnergy = 0.0f;
    std::string m_strPath;
    std::string m_strTitle;
    PlotScales m_scales;           // set again by every loaded spectrum

    // Whether spectrum s is shown under the active-spectra choice.
    bool IsActive(const PLOT_SPECTRUM &s) const
    {
        return m_nActiveSpectra == 1000 || s.m_id.spectrumIndex == m_nActiveSpectra;
    }

private:
    // Empty: too short to hold a version.
    enum class FileVersion { Unreadable, Empty, V1, V4or5, Other };
    // The file's version. A file read for the first time is watched from here on, so that
    // later readings come from the version the plot shows or not at all.
    FileVersion ReadFileVersion(const std::string &path);
    // The watch on a file the plot has read from; null when it has read nothing of it.
    const WatchedFile *WatchOf(const std::string &path) const;
    int LoadByVersion(PLOT_READING_ID &id, FileVersion version);
    std::shared_ptr<PLOT_SPECTRUM> NewSpectrum() const;
    // Every spectrum of the body of the requested reading, in directory order.
    int LoadSpectra(std::span<const std::uint8_t> body, std::uint16_t compressed, PLOT_READING_ID &id);
    void FinishExtents(PLOT_SPECTRUM &s, double channelWidth);
    // The channels of a spectrum whose header was read: decoded when the file holds
    // compressed spectra, else raw floats from rawDataAt. Then its extents.
    int FillChannels(PLOT_SPECTRUM &s, std::span<const std::uint8_t> body, bool compressed, std::size_t rawDataAt,
                     double channelWidth, const std::function<SpectrumStatus(SpectrumRates &)> &decode);
    int ReportNotFound(std::uint32_t number);

    Prompter &m_prompter;
    int m_osCode;
    // One for each file readings were read from, as the plot first read it. Shared with
    // the other windows of the file, so that a save of VDT's own is no change.
    std::vector<std::unique_ptr<WatchedFile>> m_files;
};
