/*
 * Reads and writes the options-sheet settings of options.h in three profile sections, General,
 * PaintMachine and Plot, with one key per field. Each read falls back to the value a
 * default-constructed struct holds, so a key that was never stored comes back as the default the
 * sheet shows. Each write stores every field of its struct at once.
 */
#include "vdt/shell/options.h"

#include "common/profile.h"

namespace {
constexpr const char *kGeneral = "General";
constexpr const char *kPaint = "PaintMachine";
constexpr const char *kPlot = "Plot";

// Colours travel through the profile's int values. A 24-bit RGB value fits in an int, so the casts
// go both ways without loss: 0xA3A3A3, for example, is stored as 10724259 and read back as the
// same colour.
std::uint32_t colorAt(const Profile &profile, const char *section, const char *name, std::uint32_t def)
{
    return static_cast<std::uint32_t>(profile.getInt(section, name, static_cast<int>(def)));
}

void setColor(Profile &profile, const char *section, const char *name, std::uint32_t color)
{
    profile.setInt(section, name, static_cast<int>(color));
}
} // namespace

GeneralOptions readGeneralOptions(const Profile &profile)
{
    // The defaults come from a struct built for the purpose, so the default values live only in
    // the member initialisers of options.h.
    const GeneralOptions defaults;
    GeneralOptions o;
    o.loadHiddenReadings = profile.getInt(kGeneral, "LoadHiddenRxs", defaults.loadHiddenReadings);
    o.language = profile.getInt(kGeneral, "Language", defaults.language);
    o.reportsInMultipleWindows = profile.getInt(kGeneral, "LoadRptInMultiWnds", defaults.reportsInMultipleWindows);
    o.showLOD = profile.getInt(kGeneral, "ShowLOD", defaults.showLOD);
    o.promptForHiddenColumns = profile.getInt(kGeneral, "PromptForHiddenCols", defaults.promptForHiddenColumns);
    o.exportType = profile.getString(kGeneral, "ExportType", defaults.exportType);
    return o;
}

void writeGeneralOptions(Profile &profile, const GeneralOptions &o)
{
    profile.setInt(kGeneral, "LoadHiddenRxs", o.loadHiddenReadings);
    profile.setInt(kGeneral, "Language", o.language);
    profile.setInt(kGeneral, "LoadRptInMultiWnds", o.reportsInMultipleWindows);
    profile.setInt(kGeneral, "ShowLOD", o.showLOD);
    profile.setInt(kGeneral, "PromptForHiddenCols", o.promptForHiddenColumns);
    profile.setString(kGeneral, "ExportType", o.exportType);
}

PaintColorOptions readPaintColorOptions(const Profile &profile)
{
    const PaintColorOptions defaults;
    // The braced values go to positive, negative and null in declaration order. The keys must keep
    // their spellings, Positve included, or colours already stored are no longer found.
    return {colorAt(profile, kPaint, "Positve", defaults.positive), colorAt(profile, kPaint, "Negative", defaults.negative),
            colorAt(profile, kPaint, "Null", defaults.null)};
}

void writePaintColorOptions(Profile &profile, const PaintColorOptions &colors)
{
    setColor(profile, kPaint, "Positve", colors.positive);
    setColor(profile, kPaint, "Negative", colors.negative);
    setColor(profile, kPaint, "Null", colors.null);
}

// Only the six colours are reset; the five switches of the Spectra page keep their values.
void PlotOptions::restoreDefaultColors()
{
    const PlotOptions defaults;
    background = defaults.background;
    pen = defaults.pen;
    text = defaults.text;
    grid = defaults.grid;
    axis = defaults.axis;
    xrayLine = defaults.xrayLine;
}

PlotOptions readPlotOptions(const Profile &profile)
{
    const PlotOptions d;
    PlotOptions o;
    o.showGrid = profile.getInt(kPlot, "ShowGrid", d.showGrid);
    o.multipleWindows = profile.getInt(kPlot, "MultipleWindows", d.multipleWindows);
    o.autoPeakLabels = profile.getInt(kPlot, "AutoPeakLabels", d.autoPeakLabels);
    o.persistPeakLabels = profile.getInt(kPlot, "PersistPeakLabels", d.persistPeakLabels);
    o.showLegend = profile.getInt(kPlot, "ShowLegend", d.showLegend);
    o.background = colorAt(profile, kPlot, "BkColor", d.background);
    o.pen = colorAt(profile, kPlot, "PenColor", d.pen);
    o.text = colorAt(profile, kPlot, "TextColor", d.text);
    o.grid = colorAt(profile, kPlot, "GridColor", d.grid);
    o.axis = colorAt(profile, kPlot, "Axis Color", d.axis);
    o.xrayLine = colorAt(profile, kPlot, "Xrayline Color", d.xrayLine);
    return o;
}

// Writes the same eleven keys that readPlotOptions reads, with the same spellings, including the
// blanks in Axis Color and Xrayline Color.
void writePlotOptions(Profile &profile, const PlotOptions &o)
{
    setColor(profile, kPlot, "BkColor", o.background);
    setColor(profile, kPlot, "PenColor", o.pen);
    setColor(profile, kPlot, "TextColor", o.text);
    setColor(profile, kPlot, "GridColor", o.grid);
    setColor(profile, kPlot, "Axis Color", o.axis);
    setColor(profile, kPlot, "Xrayline Color", o.xrayLine);
    profile.setInt(kPlot, "ShowLegend", o.showLegend);
    profile.setInt(kPlot, "MultipleWindows", o.multipleWindows);
    profile.setInt(kPlot, "ShowGrid", o.showGrid);
    profile.setInt(kPlot, "AutoPeakLabels", o.autoPeakLabels);
    profile.setInt(kPlot, "PersistPeakLabels", o.persistPeakLabels);
}
