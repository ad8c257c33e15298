/*
 * Checks the shell's option readers and writers against a MemoryProfile. An empty profile yields
 * each option's default, and the export type maps between the string that is stored and an entry
 * of the list. Each write puts values under the section and key names the readers use, so a
 * written value reads back.
 */
#include "common/memory_profile.h"
#include "vdt/shell/options.h"

#include <gtest/gtest.h>

TEST(Options, DefaultsOfAnEmptyProfile)
{
    MemoryProfile profile;
    const GeneralOptions general = readGeneralOptions(profile);
    EXPECT_EQ(general.promptForHiddenColumns, 1);
    EXPECT_EQ(general.reportsInMultipleWindows, 0);
    EXPECT_EQ(general.exportType, "*.csv");
    const PaintColorOptions paint = readPaintColorOptions(profile);
    EXPECT_EQ(paint.positive, 0x0000FFu);
    EXPECT_EQ(paint.negative, 0xFF0000u);
    EXPECT_EQ(paint.null, 0u);
    // The page shows the grid set while the plot, reading the same value, draws none.
    const PlotOptions plot = readPlotOptions(profile);
    EXPECT_EQ(plot.showGrid, 1);
    EXPECT_EQ(plot.showLegend, 1);
    EXPECT_EQ(plot.multipleWindows, 0);
    EXPECT_EQ(plot.xrayLine, 0x0080FFu);
}

TEST(Options, ExportTypeEntriesAndWhatTheyStore)
{
    const struct {
        const char *stored;
        int entry;
    } lookups[] = {{"*.csv", 1}, {"*.XLS", 0}, {"*.txt", 2}, {"*.pdf", -1}, {"", 0}};
    for (const auto &c : lookups)
        EXPECT_EQ(exportTypeEntry(c.stored), c.entry) << c.stored;
    // The entry's text, with its description, turns into the lower-case pattern that is stored.
    EXPECT_EQ(exportTypeOfEntry("*.TXT (Text)"), "*.txt");
    EXPECT_EQ(exportTypeOfEntry("*.XLS (Excel)"), "*.xls");
}

TEST(Options, PagesWriteWhatTheyRead)
{
    MemoryProfile profile;
    GeneralOptions general;
    general.language = 1;
    general.showLOD = 1;
    general.exportType = "*.xls";
    writeGeneralOptions(profile, general);
    EXPECT_EQ(profile.getInt("General", "Language", 0), 1);
    EXPECT_EQ(profile.getInt("General", "ShowLOD", 0), 1);
    EXPECT_EQ(profile.getString("General", "ExportType", ""), "*.xls");

    PlotOptions plot;
    plot.multipleWindows = 1;
    plot.grid = 0x123456;
    writePlotOptions(profile, plot);
    EXPECT_EQ(profile.getInt("Plot", "GridColor", 0), 0x123456);
    // A default of -1 would show a missing key; 0 proves the axis colour is written even when it
    // is left at its default.
    EXPECT_EQ(profile.getInt("Plot", "Axis Color", -1), 0);
    EXPECT_EQ(readPlotOptions(profile).multipleWindows, 1);
    plot.restoreDefaultColors();
    EXPECT_EQ(plot.grid, 0xA3A3A3u);

    writePaintColorOptions(profile, {1, 2, 3});
    EXPECT_EQ(profile.getInt("PaintMachine", "Positve", 0), 1);
    EXPECT_EQ(profile.getInt("PaintMachine", "Null", 0), 3);
}
