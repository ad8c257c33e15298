/*
 * Checks the plot view state without a window, using a fixed 1100 × 660 client, a peak spectrum
 * added through the test-support loader, a recording read-out and a scripted prompter that
 * collects messages. Free functions for grid steps, scales, extents and legend dates are tested
 * directly. The fixture then drives zoom, keys, mouse, labels, spectral difference, colours, curve
 * styles and settings through the state's public methods and checks the fields and read-out lines
 * they leave. The constructor gives the state its document and size before any test runs, because
 * every screen mapping depends on both.
 */
#include "vdt/plot/plot_view_state.h"

#include "common/memory_profile.h"
#include "common/scripted_prompter.h"
#include "vdt/plot/messages.h"
#include "vdt/plot/plot_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// A plot area of 1000 × 600 pixels: at the full 100 keV one pixel is 100 X units.
class PlotViewStateTest : public ::testing::Test {
protected:
    // The document's Y scale here is 10000 units per count per second, which turns the 50 cps peak
    // into the 500000 Y units that FullSpectra checks.
    PlotViewStateTest() : doc(prompter, 0), view(readout, prompter)
    {
        view.SetDocument(&doc);
        // The client is 100 pixels wider and 60 taller than the 1000 × 600 plot area, and that
        // plot area is what the pixel counts in the cases refer to.
        view.SetClientSize(1100, 660);
    }

    // Spectrum of 4000 channels with a peak of 50 cps at 6.40 keV (channel 256).
    void loadPeakSpectrum(std::uint32_t reading = 7)
    {
        // Every other channel is 1 cps, so best fit reaches the last channel at 3999 × 25 units,
        // and channel 256 × 25 = 6400 units lies on the Fe Ka line.
        std::vector<float> rates(4000, 1.0f);
        rates[256] = 50.0f;
        addSpectrum(doc, makeSpectrum(reading, rates));
    }

    // The mapping works on X relative to the view's left end, so the current m_nXMin is subtracted
    // before the result is rounded to a pixel column.
    int deviceX(double absoluteX) const
    {
        return static_cast<int>(std::lround(view.ScreenMapping().deviceX(absoluteX - view.m_nXMin)));
    }

    // Members are built in declaration order, so the prompter and read-out exist before the
    // document and state that take references to them.
    ScriptedPrompter prompter;
    RecordingReadout readout;
    CPlotDoc doc;
    PlotViewState view;
};

// A range of 100000 gives 11 marks 10000 apart that end exactly at the range. Zero or a negative
// range gives none, and the int32 maximum still gives 11, so the step arithmetic stays in range.
TEST(PlotGrid, EveryWalkEndsAndNeverMirrors)
{
    EXPECT_EQ(gridPositions(100000).size(), 11u);
    EXPECT_EQ(gridPositions(100000).back(), 100000);
    // Below ten units the step would be 0; it is held at 1.
    EXPECT_EQ(gridPositions(5), (std::vector<std::int64_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(gridPositions(0).empty());
    EXPECT_TRUE(gridPositions(-40000).empty());
    EXPECT_EQ(gridPositions(std::numeric_limits<std::int32_t>::max()).size(), 11u);
}

TEST(PlotSpectrumScales, ExtentsAndSaturation)
{
    // NaN maps to 0, values out of range clamp to the int32 limits, and -2.7 truncates toward zero
    // to -2.
    EXPECT_EQ(saturateToInt(std::nan("")), 0);
    EXPECT_EQ(saturateToInt(1e30), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(saturateToInt(-1e30), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(saturateToInt(-2.7), -2);

    // Largest rate 1.5: old systems scale it to 30000 with 20000 units, others to 15000.
    EXPECT_EQ(plotScalesFor(1, 1.5f).unitsPerCps, 20000);
    EXPECT_EQ(yExtentOf(1.5f, 20000), 30000);
    EXPECT_EQ(plotScalesFor(0, 1.5f).unitsPerCps, 10000);
    EXPECT_EQ(yExtentOf(1.5f, 10000), 15000);
    // 1.2345 cps × 10000 is 12345 units, which the extent rounds up to 12350.
    EXPECT_EQ(yExtentOf(1.2345f, 10000), 12350);
    EXPECT_EQ(plotScalesFor(2, 0.0f).unitsPerCps, 30000);

    // The NaN channel is skipped and 0.00005 is below the threshold, so channel 3 is the last
    // counted one: 3 × 25 = 75 units.
    const SpectrumExtents e = measureSpectrum({0.0f, 3.0f, 0.00005f, 0.0002f, std::nanf(""), 0.0f}, 0.0, 25.0);
    EXPECT_EQ(e.maxX, 75);   // channel 3: the last at or above 0.0001
    EXPECT_FLOAT_EQ(e.largestRate, 3.0f);
}

// Zoom in keeps the centre and takes three quarters of the range, so 0..100000 becomes
// 12500..87500. Zoom out widens by four thirds, so 20000 around 50000 becomes 36667..63333. A
// result under 1 keV is refused.
TEST_F(PlotViewStateTest, ZoomStepsAndFixedRanges)
{
    struct Case {
        std::int32_t lo, hi;
        bool zoomIn;
        std::int32_t wantLo, wantHi;
    } cases[] = {
        {0, 100000, false, 0, 100000},      // out from the full range: unchanged
        {40000, 60000, false, 36667, 63333},
        {95000, 99000, false, 94334, 99666},
        {0, 100000, true, 12500, 87500},
        {0, 1200, true, 0, 1200},           // in to 1 keV or less: refused
        {10000, 12000, true, 10250, 11750},
    };
    for (const Case &c : cases) {
        view.m_nXMin = c.lo;
        view.m_nXMax = c.hi;
        c.zoomIn ? view.ZoomIn() : view.ZoomOut();
        EXPECT_EQ(view.m_nXMin, c.wantLo) << c.lo << ".." << c.hi;
        EXPECT_EQ(view.m_nXMax, c.wantHi) << c.lo << ".." << c.hi;
    }
    // High energy shows 40..100 keV, and low energy ends the view at 40 keV, whatever the range
    // was before.
    view.HighEnergy();
    EXPECT_EQ(view.m_nXMin, 40000);
    EXPECT_EQ(view.m_nXMax, 100000);
    view.LowEnergy();
    EXPECT_EQ(view.m_nXMax, 40000);

    loadPeakSpectrum();
    view.m_nCursorX = 5000;
    // FullSpectra drops the cursor to -1 and sets the Y top to the document's largest extent.
    // BestFit ends X at the last channel whose rate is at or above the threshold.
    view.FullSpectra();
    EXPECT_EQ(view.m_nCursorX, -1);
    EXPECT_EQ(view.m_nYMax, 500000);
    view.BestFit();
    EXPECT_EQ(view.m_nXMin, 0);
    EXPECT_EQ(view.m_nXMax, 3999 * 25);
}

// ApplyResolution takes keV and cps as text. Accepted X lies in 1..100 keV and accepted Y in
// 1..300 cps, and NaN or huge text is refused like any other out-of-range value. Each refusal
// posts exactly one message and leaves the range as it was.
TEST_F(PlotViewStateTest, ResolutionKeepsItsStatedRanges)
{
    struct Case {
        const char *x, *y;
        const char *message;   // null: accepted
    } cases[] = {
        {"50", "0.00001", msg::kInvalidYLimit},
        {"50", "300.5", msg::kInvalidYLimit},
        {"50", "0.5", msg::kInvalidYLimit},
        {"100.01", "10", msg::kInvalidXLimit},
        {"0.5", "10", msg::kInvalidXLimit},
        {"nan", "10", msg::kInvalidXLimit},
        {"1e300", "10", msg::kInvalidXLimit},
        {"100", "300", nullptr},
        {"1", "1", nullptr},
    };
    for (const Case &c : cases) {
        // Messages accumulate in the prompter, so each case starts from an empty list.
        prompter.clear();
        view.m_nXMin = 0;
        view.m_nXMax = 70000;
        view.m_nYMax = 20000;
        const bool taken = view.ApplyResolution(c.x, c.y);
        EXPECT_EQ(taken, c.message == nullptr) << c.x << " " << c.y;
        if (c.message) {
            ASSERT_EQ(prompter.texts().size(), 1u);
            EXPECT_EQ(prompter.texts()[0], c.message);
            EXPECT_EQ(view.m_nXMax, 70000);
        } else {
            EXPECT_TRUE(prompter.texts().empty());
        }
    }
    // A high end that would leave less than 1 keV above the low end moves the low end.
    view.m_nXMin = 40000;
    view.m_nXMax = 100000;
    // 20 keV is below the old low end of 40 keV, so the low end drops to 20000 − 1000 = 19000. 5
    // cps gives a Y top of 5 × 10000 = 50000.
    ASSERT_TRUE(view.ApplyResolution("20", "5"));
    EXPECT_EQ(view.m_nXMax, 20000);
    EXPECT_EQ(view.m_nXMin, 19000);
    EXPECT_EQ(view.m_nYMax, 50000);
}

TEST_F(PlotViewStateTest, KeysClampAndAlwaysMove)
{
    view.m_nYMax = 10000;   // one count per second: Up refused
    EXPECT_FALSE(view.OnKeyDown(PlotKey::Up, false, false));
    view.m_nYMax = 15000;   // 1.5 counts per second: Up still zooms
    EXPECT_TRUE(view.OnKeyDown(PlotKey::Up, false, false));
    // Up takes three quarters of the Y top: 15000 × 0.75 = 11250, then 8437 after truncation. Once
    // the top is below 10000, Up is refused.
    EXPECT_EQ(view.m_nYMax, 11250);
    EXPECT_TRUE(view.OnKeyDown(PlotKey::Up, false, false));
    EXPECT_EQ(view.m_nYMax, 8437);
    EXPECT_FALSE(view.OnKeyDown(PlotKey::Up, false, false));
    view.m_nYMax = 10000000;   // 1000 counts per second: Down refused
    EXPECT_FALSE(view.OnKeyDown(PlotKey::Down, false, false));
    // Up from 10000000 still gives 7500000, even though Down was refused at that value.
    EXPECT_TRUE(view.OnKeyDown(PlotKey::Up, false, false));
    EXPECT_EQ(view.m_nYMax, 7500000);

    view.m_nXMin = 0;
    view.m_nXMax = 100000;
    EXPECT_FALSE(view.OnKeyDown(PlotKey::Left, false, true));    // already at 0
    EXPECT_FALSE(view.OnKeyDown(PlotKey::Right, false, true));   // already at 100 keV
    view.m_nXMin = 300;
    view.m_nXMax = 50300;   // 50 units per pixel: 7 pixels are 350 units
    // Left with the third argument set moves by seven pixels, here 350 units. It stops at 0 and
    // keeps the 50000-unit width.
    EXPECT_TRUE(view.OnKeyDown(PlotKey::Left, false, true));
    EXPECT_EQ(view.m_nXMin, 0);
    EXPECT_EQ(view.m_nXMax, 50000);

    // Numeric-pad plus narrows by five pixels at each end while more than 1 keV is left.
    view.m_nXMin = 0;
    view.m_nXMax = 1010;   // five pixels are five units: 1000 would be left
    // Add returns true even when it leaves the range unchanged.
    EXPECT_TRUE(view.OnKeyDown(PlotKey::Add, false, false));
    EXPECT_EQ(view.m_nXMax - view.m_nXMin, 1010);
    // A range of a few units still moves by whole units.
    view.m_nXMin = 2000;
    view.m_nXMax = 3500;
    EXPECT_TRUE(view.OnKeyDown(PlotKey::Add, false, false));
    const std::int32_t narrowed = view.m_nXMax - view.m_nXMin;
    EXPECT_LT(narrowed, 1500);
    EXPECT_TRUE(view.OnKeyDown(PlotKey::Subtract, false, false));
    EXPECT_GT(view.m_nXMax - view.m_nXMin, narrowed);
    view.m_nXMin = 1000;   // minus works only above 1000 units
    EXPECT_FALSE(view.OnKeyDown(PlotKey::Subtract, false, false));
}

// A mouse move at the Fe Ka position writes the nearest element to pane 1 and the energy to pane
// 5. A click then sets the cursor at 6400, fills the cursor lines, shows them and selects Fe in
// the X-ray bar.
TEST_F(PlotViewStateTest, MouseReadoutAndCursor)
{
    loadPeakSpectrum();
    view.BestFit();
    view.FullSpectra();
    const int x = deviceX(6400);
    // 330 is the vertical middle of the 660-pixel client.
    const int y = 330;
    view.OnMouseMove(x, y, false);
    EXPECT_EQ(readout.panes[1], "Fe (6.40 kev)");
    EXPECT_EQ(readout.panes[5].substr(0, 9), "keV 6.40,");

    view.OnLButtonDown(x, y);
    view.OnLButtonUp(x, y);
    EXPECT_EQ(view.m_nCursorX, 6400);
    EXPECT_EQ(readout.cursor[0], "Left   = 6.40 kev");
    EXPECT_EQ(readout.cursor[2], "Peak = 50.00");
    EXPECT_EQ(readout.cursor[3], "Ka  = Fe (6.40 kev)");
    EXPECT_TRUE(readout.visible);
    ASSERT_FALSE(readout.selected.empty());
    EXPECT_EQ(readout.selected.back(), "Fe");

    // The cursor moves one pixel and always at least one unit.
    view.MoveCursor(0);
    EXPECT_GT(view.m_nCursorX, 6400);

    // A click at the exact left edge sets no cursor (the test is strict).
    view.FullSpectra();
    // Pixel 50 is the plot area's left edge.
    view.OnLButtonDown(50, y);
    view.OnLButtonUp(50, y);
    EXPECT_EQ(view.m_nCursorX, -1);

    // Losing focus hides the cursor lines and resets the energy pane and pane 3.
    view.OnKillFocus();
    EXPECT_FALSE(readout.visible);
    EXPECT_EQ(readout.panes[5], "keV 0.00, Cts 0.00");
    EXPECT_EQ(readout.panes[3], "La");
}

TEST_F(PlotViewStateTest, DragSelectsAndZoomsToTheSelection)
{
    loadPeakSpectrum();
    view.FullSpectra();
    // Pressing at 5000 and moving with the button held shows the band. The right end and the peak
    // inside the band go to the cursor lines.
    view.OnLButtonDown(deviceX(5000), 300);
    view.OnMouseMove(deviceX(8000), 300, true);
    EXPECT_TRUE(view.m_bBandShown);
    EXPECT_EQ(readout.cursor[1], "Right = 8.00 kev");
    EXPECT_EQ(readout.cursor[2], "Peak = 50.00");
    // Beyond the right end the drag is held at it.
    view.OnMouseMove(5000, 300, true);
    view.OnMouseMove(deviceX(8000), 300, true);
    // The release point at 9000 is not used: the selection ends where the last move left it, at
    // 8000.
    view.OnLButtonUp(deviceX(9000), 300);
    EXPECT_TRUE(view.HasSelection());
    EXPECT_EQ(view.m_nSelLo, 5000);
    EXPECT_EQ(view.m_nSelHi, 8000);
    // The selection's ends become the new range, and then the selection is cleared and the cursor
    // lines are hidden.
    view.ZoomToSelection();
    EXPECT_EQ(view.m_nXMin, 5000);
    EXPECT_EQ(view.m_nXMax, 8000);
    EXPECT_FALSE(view.HasSelection());
    EXPECT_FALSE(readout.visible);
}

TEST_F(PlotViewStateTest, NoChannelsOrZeroWidthReadsOutZero)
{
    // No spectrum at all.
    view.FullSpectra();
    EXPECT_EQ(view.ChannelEnergy(6400), 0.0);
    EXPECT_EQ(view.PeakValue(0, 100000), 0.0f);

    // With channel width 0 in both the spectrum and the document's energies, both the energy and
    // the peak read 0.
    auto s = makeSpectrum(3, std::vector<float>(100, 5.0f));
    s->m_fChannelWidth = 0.0f;
    addSpectrum(doc, s);
    doc.m_fEndEnergy = doc.m_fStartEnergy;   // channel width 0 as well
    EXPECT_EQ(view.ChannelEnergy(6400), 0.0);
    EXPECT_EQ(view.PeakValue(0, 100000), 0.0f);

    // A NaN or enormous rate reads out through a saturated conversion.
    auto bad = makeSpectrum(4, {std::nanf(""), 1e30f, 2.0f});
    // This spectrum is pushed without addSpectrum, so its colour and extents are never set.
    doc.m_spectra.push_back(bad);
    EXPECT_EQ(view.PeakValue(0, 25), 0.0f);
    // Channel 1 holds 1e30 and is read within 25..26 units. A range of a billion units finds the
    // same saturated peak, so the NaN never wins the maximum.
    EXPECT_GT(view.PeakValue(25, 26), 1e5f);
    EXPECT_EQ(view.PeakValue(0, 1000000000), view.PeakValue(25, 26));
}

TEST_F(PlotViewStateTest, LineLabelGeometry)
{
    loadPeakSpectrum();
    view.FullSpectra();   // 500000 Y units over 600 pixels
    // OnXrayLineSelected adds one label per element, and its third argument (12 here) scales the
    // text offset. With 500000 Y units over 600 pixels, one pixel is about 833 units.
    MemoryProfile profile;
    const auto list = buildXRayLineList();
    auto row = [&](const char *symbol) {
        return *std::find_if(list.begin(), list.end(), [&](const auto &r) { return r.symbol == symbol; });
    };
    view.OnXrayLineSelected(row("Fe"), profile, 12.0);
    ASSERT_EQ(view.m_labels.size(), 1u);
    const PEAK_LABEL &fe = view.m_labels[0];
    const double unitsPerPixel = 500000.0 / 600.0;
    EXPECT_EQ(fe.entry[XRAY_KA].text, "Fe-Ka");
    EXPECT_EQ(fe.entry[XRAY_KA].lineX, 6400);
    // Ka's line top is the peak (50 cps × 10000) plus 20 pixels in Y units. Kb's top is a fifth of
    // that, and Kb's text sits at least 1.25 × 12 pixels up.
    EXPECT_EQ(fe.entry[XRAY_KA].lineTop, static_cast<int>(50.0 * 10000 + 20 * unitsPerPixel));
    EXPECT_EQ(fe.entry[XRAY_KB].lineTop, static_cast<int>(0.2 * fe.entry[XRAY_KA].lineTop));
    EXPECT_EQ(fe.entry[XRAY_KB].textY, std::max(fe.entry[XRAY_KB].lineTop, static_cast<int>(1.25 * 12 * unitsPerPixel)));
    EXPECT_FALSE(fe.entry[XRAY_LA].present);

    // Only L lines for thorium; with PersistPeakLabels 0 the earlier label goes.
    view.OnXrayLineSelected(row("Th"), profile, 12.0);
    ASSERT_EQ(view.m_labels.size(), 1u);
    EXPECT_FALSE(view.m_labels[0].entry[XRAY_KA].present);
    EXPECT_EQ(view.m_labels[0].entry[XRAY_LA].text, "Th-La");
    EXPECT_EQ(view.m_labels[0].entry[XRAY_LB].lineTop, view.m_labels[0].entry[XRAY_LA].lineTop);

    // With PersistPeakLabels 1, labels add up instead of replacing each other. Preserve moves them
    // to the kept list, and clear empties that list.
    profile.setInt("Plot", "PersistPeakLabels", 1);
    view.OnXrayLineSelected(row("Fe"), profile, 12.0);
    EXPECT_EQ(view.m_labels.size(), 2u);
    view.OnPreserveLabels();
    EXPECT_TRUE(view.m_labels.empty());
    EXPECT_EQ(view.m_keptLabels.size(), 2u);
    view.OnClearLabels();
    EXPECT_TRUE(view.m_keptLabels.empty());

    // With AutoPeakLabels 0, selecting an element adds no label at all.
    profile.setInt("Plot", "AutoPeakLabels", 0);
    view.OnXrayLineSelected(row("Fe"), profile, 12.0);
    EXPECT_TRUE(view.m_labels.empty());
}

TEST_F(PlotViewStateTest, SpectralDifferenceAndUndo)
{
    // A difference needs two spectra and undo needs a difference; each refusal posts its own
    // message.
    view.OnSpectralDifference();
    EXPECT_EQ(prompter.texts().back(), msg::kDifferenceNeedsTwo);
    addSpectrum(doc, makeSpectrum(1, {0.0f, 5.0f, 2.0f, 7.0f}));
    addSpectrum(doc, makeSpectrum(2, {0.0f, 3.0f, 4.0f, 7.0f}));
    const auto first = doc.m_spectra[0], second = doc.m_spectra[1];
    view.OnUndoDifference();
    EXPECT_EQ(prompter.texts().back(), msg::kNotReadyToUndo);

    // The difference replaces both spectra with one spectrum of absolute channel differences: 5 −
    // 3 = 2, 2 − 4 gives 2, and 7 − 7 = 0. It has reading 0, a stamp the legend shows as
    // Difference Spectra, and a curve colour that contrasts with the background.
    view.OnSpectralDifference();
    ASSERT_TRUE(view.m_bDifference);
    ASSERT_EQ(doc.m_spectra.size(), 1u);
    const PLOT_SPECTRUM &d = *doc.m_spectra[0];
    EXPECT_EQ(d.m_nReading, 0u);
    EXPECT_EQ(d.values, (std::vector<float>{0.0f, 2.0f, 2.0f, 0.0f}));
    EXPECT_EQ(d.m_color, 0x000000u);   // white background: a black curve
    EXPECT_EQ(stampDateText(d.m_stamp), "Difference Spectra");

    // While the difference is shown, a second difference and deleting it are both refused, and the
    // difference stays.
    view.OnSpectralDifference();
    EXPECT_EQ(prompter.texts().back(), msg::kDifferenceAlreadyShown);
    view.RemoveSpectra({0});
    EXPECT_EQ(prompter.texts().back(), msg::kCantDeleteDifference);
    EXPECT_EQ(doc.m_spectra.size(), 1u);

    // Undo brings back the same two spectrum objects, in their original order.
    view.OnUndoDifference();
    EXPECT_FALSE(view.m_bDifference);
    ASSERT_EQ(doc.m_spectra.size(), 2u);
    EXPECT_EQ(doc.m_spectra[0], first);
    EXPECT_EQ(doc.m_spectra[1], second);

    // A black background gives a white curve.
    view.m_crBack = 0;
    view.OnSpectralDifference();
    EXPECT_EQ(doc.m_spectra[0]->m_color, 0xFFFFFFu);
    view.OnUndoDifference();
}

// Spectra of 2048 and 4000 channels are refused with a message. The document list stays the same
// and the stored difference stays empty.
TEST_F(PlotViewStateTest, DifferenceOfUnequalChannelCountsIsRefused)
{
    addSpectrum(doc, makeSpectrum(1, std::vector<float>(2048, 1.0f)));
    addSpectrum(doc, makeSpectrum(2, std::vector<float>(4000, 1.0f)));
    const auto before = doc.m_spectra;
    view.OnSpectralDifference();
    EXPECT_EQ(prompter.texts().back(), msg::kDifferenceChannelCounts);
    EXPECT_FALSE(view.m_bDifference);
    EXPECT_EQ(doc.m_spectra, before);
    EXPECT_TRUE(view.m_pDifference->values.empty());
}

TEST_F(PlotViewStateTest, ColoursStayInsideThePalette)
{
    for (std::uint32_t n = 1; n <= 13; ++n)
        addSpectrum(doc, makeSpectrum(n, {1.0f, 2.0f}));
    // The palette repeats after 11 colours, so spectrum 11 takes colour 0 and spectrum 12 takes
    // colour 1.
    EXPECT_EQ(doc.m_spectra[11]->m_color, kDefaultPlotPalette[0]);
    EXPECT_EQ(doc.m_spectra[12]->m_color, kDefaultPlotPalette[1]);

    const PlotPalette before = view.m_palette;
    // For a spectrum beyond the palette, setting its colour changes only that spectrum. For an
    // index inside the palette, the palette entry is updated too.
    view.SetSpectrumColor(12, 0x123456);
    EXPECT_EQ(doc.m_spectra[12]->m_color, 0x123456u);
    EXPECT_EQ(view.m_palette, before);
    view.SetSpectrumColor(2, 0x654321);
    EXPECT_EQ(view.m_palette[2], 0x654321u);

    // Removing one of three leaves the others with their colours.
    doc.m_spectra.resize(3);
    const PlotColor c0 = doc.m_spectra[0]->m_color, c2 = doc.m_spectra[2]->m_color;
    view.RemoveSpectra({1});
    ASSERT_EQ(doc.m_spectra.size(), 2u);
    EXPECT_EQ(doc.m_spectra[0]->m_color, c0);
    EXPECT_EQ(doc.m_spectra[1]->m_color, c2);
}

TEST_F(PlotViewStateTest, CurveStylesNeverBothOff)
{
    // m_nStyle holds lines as 1 and points as 2. It starts at lines only, so turning lines off is
    // refused with a message. Each refusal posts once, for two messages in all.
    view.ToggleLines();
    EXPECT_EQ(prompter.texts().back(), msg::kBothStylesDeselected);
    EXPECT_EQ(view.m_nStyle, 1);
    view.TogglePoints();
    EXPECT_EQ(view.m_nStyle, 3);
    view.ToggleLines();
    EXPECT_EQ(view.m_nStyle, 2);
    view.TogglePoints();
    EXPECT_EQ(view.m_nStyle, 2);
    EXPECT_EQ(prompter.texts().size(), 2u);
}

TEST_F(PlotViewStateTest, SettingsDefaultsAndColoursRoundTrip)
{
    MemoryProfile profile;
    // An empty profile loads with the grid off and a white background. Saved colours load back
    // into a fresh state, and an X-ray line colour that was never saved keeps its default.
    EXPECT_TRUE(view.LoadSettings(profile));
    EXPECT_FALSE(view.m_bShowGrid);
    EXPECT_EQ(view.m_crBack, 0xFFFFFFu);
    view.m_crBack = 0x102030;
    view.SaveColors(profile);
    PlotViewState next(readout, prompter);
    next.LoadSettings(profile);
    EXPECT_EQ(next.m_crBack, 0x102030u);
    EXPECT_EQ(next.m_crXrayLine, 0x0080FFu);
}

TEST(PlotStamp, LegendDateTexts)
{
    // Each byte holds two decimal digits. The expected text takes minutes from byte 1, hour from
    // byte 2, day from byte 3, month from byte 4, and the year from bytes 7 and 6. An all-zero
    // stamp or an impossible calendar date reads as Difference Spectra, while digits out of range
    // read as Invalid.
    EXPECT_EQ(stampDateText({0x30, 0x45, 0x13, 0x21, 0x06, 0x00, 0x24, 0x20}), "2024-06-21 13:45");
    EXPECT_EQ(stampDateText({0, 0, 0, 0, 0, 0, 0, 0}), "Difference Spectra");
    EXPECT_EQ(stampDateText({0x30, 0, 0, 0x99, 0x99, 0, 0x24, 0x20}), "Invalid");
    EXPECT_EQ(stampDateText({0, 0, 0, 0x30, 0x02, 0, 0x24, 0x20}), "Difference Spectra");   // 30 February
    // A half byte that is no digit spoils the date even where its value would pass.
    EXPECT_EQ(stampDateText({0x30, 0x45, 0x0F, 0x21, 0x06, 0x00, 0x24, 0x20}), "Invalid");
    EXPECT_EQ(stampDateText({0x30, 0x45, 0x13, 0x21, 0x06, 0xFF, 0x24, 0x20}), "2024-06-21 13:45"); // byte 5 unused
}

} // namespace
