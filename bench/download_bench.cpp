// Downloads 200 readings with spectra from the simulated analyzer, which writes its
// replies and takes the program's requests no faster than a 115200-baud line carries them
// (11520 bytes a second with a start and a stop bit), and prints the reading bytes received per second as a share of
// the line's capacity. Target: at least 0.9 (the program's own turnaround between
// readings costs less than a tenth of the line's time).

#include "analyzer_sim/reading_synthesis.h"
#include "bench_line.h"
#include "common/memory_profile.h"
#include "common/scripted_prompter.h"
#include "link/serial_port.h"
#include "support/temp_dir.h"
#include "vdt/transfer/reading_download.h"

#include <cstdio>
#include <random>

namespace {

constexpr std::size_t kChannels = 2048;

// The readings downloaded; a few on a quick run.
int readingCount()
{
    return bench::fullOrQuick(200, 4);
}

SimScenario benchScenario()
{
    const int readings = readingCount();
    std::mt19937 rng(20240314);
    SimScenario scenario = defaultScenario(AnalyzerGeneration::V5_0);
    const std::int32_t modes[] = {ALLOY_MODE, BULK_MODE, STD_PAINT_MODE, FILTER_37_MODE, USER_MODE1};
    for (int i = 0; i < readings; ++i) {
        SyntheticReading r;
        r.number = static_cast<std::uint32_t>(i + 1);
        r.modeId = modes[i % 5];
        r.stamp = encodeReadingStamp({2024, 3, 1 + i % 28, 8 + i % 10, i % 60, 0});
        r.dataFields[0] = {"Sample", "S-" + std::to_string(i), 0.0f};
        r.results = {{"Fe", 60.0f, 0.3f, 3.0f}, {"Cr", 18.0f, 0.2f, 3.0f}, {"Ni", 9.0f, 0.1f, 3.0f},
                     {"Mo", 2.1f, 0.05f, 3.0f}, {"Mn", 1.4f, 0.05f, 3.0f}};
        r.userFields = {{"Operator", "Bench"}, {"Lot", std::to_string(i / 10)}};
        const int spectra = 1 + i % 2;
        for (int s = 0; s < spectra; ++s) {
            SyntheticSpectrum spectrum;
            spectrum.channels = bench::alloySpectrum(rng, kChannels);
            r.spectra.push_back(std::move(spectrum));
        }
        SimReading reading;
        reading.identifier = static_cast<std::uint16_t>(i + 1);
        reading.number = static_cast<std::uint16_t>(r.number);
        reading.modeId = static_cast<std::uint16_t>(r.modeId);
        reading.stamp = r.stamp;
        reading.body = buildReadingBody(r);
        scenario.state.readings.push_back(std::move(reading));
    }
    return scenario;
}

} // namespace

int main()
{
    const int readings = readingCount();
    SimScenario scenario = benchScenario();
    std::size_t payloadBytes = 0;
    for (const auto &r : scenario.state.readings)
        payloadBytes += r.body.size();

    const auto sim = bench::startAnalyzerOnTheLine(std::move(scenario));
    if (!sim)
        return 1;

    ScriptedPrompter prompter;
    MemoryProfile profile;
    CSerialPort port;
    port.SetPortName(sim->devicePath());
    port.setBaudRate(bench::kLineBaud);
    CReadingDownload download(port, profile, prompter);
    if (!download.OnConnect() || !download.OnQueryReadings({}))
        return bench::transferFailed("the reading list", prompter);
    std::vector<std::uint16_t> ids;
    for (const auto &item : download.Items())
        ids.push_back(item.identifier);

    TempDir dir;
    const auto start = bench::Clock::now();
    const DownloadResult result = download.OnDownload({dir.path().string(), "bench", ids}, {});
    const double seconds = bench::seconds(bench::Clock::now() - start);
    port.Close(prompter);
    sim->stop();

    if (!result.complete || result.written != static_cast<std::uint32_t>(readings) || !prompter.prompts().empty()) {
        std::fprintf(stderr, "download incomplete: %u of %d readings\n", result.written, readings);
        return bench::transferFailed("the download", prompter);
    }
    std::printf("%d readings with their spectra\n", readings);
    return bench::verdict(bench::reportLineShare("reading download", payloadBytes, seconds, 0.9));
}
