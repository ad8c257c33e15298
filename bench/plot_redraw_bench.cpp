// Redraw speed of a plot window: a full redraw of a 1920 × 1080 plot with 8 spectra of
// 4000 channels, and a cursor move, under the offscreen platform. Targets: 16 ms and 2 ms.

#include "bench_support.h"
#include "common/memory_profile.h"
#include "common/scripted_prompter.h"
#include "vdt/plot/plot_commands.h"
#include "vdt/plot/plot_doc.h"
#include "vdt/plot/ui/plot_view.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {
// Energy is channel × 0.025, so the 4000 channels span 0 to 100. Peaks sit at 6.40, 7.47, 8.04 and
// 17.44 + reading, each 150 / reading high: 150 for reading 1, 18.75 for reading 8. The modulo
// term adds a fixed ripple of 0 to 0.6.
std::shared_ptr<PLOT_SPECTRUM> syntheticSpectrum(std::uint32_t reading, std::uint16_t index)
{
    auto s = std::make_shared<PLOT_SPECTRUM>();
    s->m_nChannels = 4000;
    s->values.resize(4000);
    for (int c = 0; c < 4000; ++c) {
        const double e = c * 0.025;
        // A falling background with a few peaks, different for each spectrum.
        double v = 20.0 * std::exp(-e / 15.0) + (c * 7919 + reading * 31) % 13 * 0.05;
        for (double peak : {6.40, 7.47, 8.04, 17.44 + reading})
            v += 150.0 / reading * std::exp(-(e - peak) * (e - peak) / 0.02);
        s->values[c] = static_cast<float>(v);
    }
    s->m_fStartEnergy = 0.0f;
    s->m_fEndEnergy = 100.0f;
    s->m_fChannelWidth = 25.0f;
    s->m_nReading = reading;
    s->m_id.number = reading;
    s->m_id.spectrumIndex = index;
    s->m_stamp = {0x10, 0x20, 0x11, 0x05, 0x03, 0x00, 0x24, 0x20};
    return s;
}

// Runs f rounds times with the round index and returns the middle time in milliseconds. For 30
// rounds that is the 16th fastest; for 2 rounds it is the slower one.
template <typename F>
double medianMs(int rounds, F &&f)
{
    std::vector<double> ms;
    for (int i = 0; i < rounds; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        f(i);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    ScriptedPrompter prompter;
    MemoryProfile profile;
    auto doc = std::make_unique<CPlotDoc>(prompter, 1000);
    for (std::uint32_t r = 1; r <= 8; ++r) {
        auto s = syntheticSpectrum(r, 0);
        s->m_color = kDefaultPlotPalette[(r - 1) % kPlotPaletteSize];
        doc->m_spectra.push_back(s);
        doc->m_nMaxY = std::max(doc->m_nMaxY, 2000000);
    }
    doc->m_fEndEnergy = 100.0f;
    doc->m_nChannels = 4000;
    doc->m_nMaxX = 100000;
    doc->m_strTitle = "bench.vdt: Reading No 1, 2, 3, 4, 5, 6, 7, 8";
    CPlotView view(std::move(doc), nullptr, profile, prompter);
    view.resize(1920, 1080);
    view.state().m_bShowGrid = true;
    view.OnInitialUpdate();
    view.show();
    // Waits until the window is exposed, since before that a repaint may draw nothing.
    if (!QTest::qWaitForWindowExposed(&view)) {
        std::puts("plot window not exposed");
        return 1;
    }
    // A first paint before timing keeps the setup of the first draw out of the figures.
    view.repaint();

    // Odd rounds zoom in and even rounds zoom out, so the view swings between two states and every
    // round is a full redraw.
    const double full = medianMs(bench::fullOrQuick(30, 2), [&](int i) {
        view.runCommand(i % 2 ? plotcmd::ID_ZOOM_IN : plotcmd::ID_ZOOM_OUT);
        view.repaint();
    });

    // Shows the full spectra and clicks to place the cursor, so that the arrow keys below have a
    // cursor to move.
    view.runCommand(plotcmd::ID_FULL_SPECTRA);
    view.repaint();
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(900, 500));
    view.repaint();
    const double cursor = medianMs(bench::fullOrQuick(200, 2), [&](int i) {
        // Right and Left alternate, so the cursor stays near the clicked point.
        QKeyEvent key(QEvent::KeyPress, i % 2 ? Qt::Key_Left : Qt::Key_Right, Qt::NoModifier);
        QApplication::sendEvent(&view, &key);
        view.repaint();
    });

    constexpr double kFullTargetMs = 16.0;
    constexpr double kCursorTargetMs = 2.0;
    std::printf("full redraw, 1920x1080, 8 spectra x 4000 channels: %.2f ms (target: under %.0f ms)%s\n", full,
                kFullTargetMs, bench::targetWord(full < kFullTargetMs));
    std::printf("cursor move: %.3f ms (target: under %.0f ms)%s\n", cursor, kCursorTargetMs,
                bench::targetWord(cursor < kCursorTargetMs));
    // Both targets are strict: a time equal to its target fails.
    return bench::verdict(full < kFullTargetMs && cursor < kCursorTargetMs);
}
