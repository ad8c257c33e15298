#pragma once
// The settings of the options sheet, page by page, with the defaults the sheet shows:
// read when a page is first shown, written when the sheet is applied.

#include "vdt/report/report_settings.h"

#include <cstdint>
#include <string>

class Profile;

// --- "General": reports and export (section General) ---
struct GeneralOptions {
    int loadHiddenReadings = 0;      // LoadHiddenRxs
    int language = 0;                // Language: 0 English, 1 Other
    int reportsInMultipleWindows = 0; // LoadRptInMultiWnds
    int showLOD = 0;                 // ShowLOD
    int promptForHiddenColumns = 1;  // PromptForHiddenCols
    std::string exportType = "*.csv";
};
GeneralOptions readGeneralOptions(const Profile &profile);
void writeGeneralOptions(Profile &profile, const GeneralOptions &options);

// The "Export File Type" box: kExportTypeEntries, exportTypeEntry and exportTypeOfEntry.

// --- "Report  ": colours of paint readings (section PaintMachine) ---
struct PaintColorOptions {
    std::uint32_t positive = 0x0000FF;
    std::uint32_t negative = 0xFF0000;
    std::uint32_t null = 0x000000;
};
PaintColorOptions readPaintColorOptions(const Profile &profile);
void writePaintColorOptions(Profile &profile, const PaintColorOptions &colors);

// --- "Spectra ": plot windows (section Plot) ---
struct PlotOptions {
    int showGrid = 1; // the plot itself draws no grid until the setting is stored
    int multipleWindows = 0;
    int showLegend = 1;
    int autoPeakLabels = 1;
    int persistPeakLabels = 0;
    std::uint32_t background = 0xFFFFFF;
    std::uint32_t pen = 0x00FFFF;
    std::uint32_t text = 0x000000;
    std::uint32_t grid = 0xA3A3A3;
    std::uint32_t axis = 0x000000;
    std::uint32_t xrayLine = 0x0080FF;

    // The six colours back to their defaults.
    void restoreDefaultColors();
};
PlotOptions readPlotOptions(const Profile &profile);
void writePlotOptions(Profile &profile, const PlotOptions &options);
