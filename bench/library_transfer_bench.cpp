// VDTl's library transfer against the simulated analyzer on a line of 115200 baud both
// ways: the upload of a normal library of 250 alloys (54,000 bytes of records), then its
// download back. Each prints the record bytes moved per second as a share of the line.
// Target: at least 0.95.

#include "bench_line.h"
#include "common/memory_profile.h"
#include "common/text.h"
#include "vdtl/alloy_library.h"
#include "vdtl/comm_mgr.h"
#include "vdtl/library_records.h"

#include <string>

int main()
{
    // A library of 250 alloys; of ten on a quick run (an upload takes four or more).
    const int alloys = bench::fullOrQuick(250, 10);
    const auto sim = bench::startAnalyzerOnTheLine(defaultScenario(AnalyzerGeneration::V5_0));
    if (!sim)
        return 1;

    MemoryProfile profile;
    ScriptedPrompter prompter;
    CVDTlAlloyLibrary set(prompter);
    set.SetKind(LibraryKind::Normal);
    set.NewLibrary("Bench.alb");
    for (int i = 0; i < alloys; ++i) {
        ALLOY_RECORD alloy = makeAlloy(formatText("Alloy %03d", i));
        alloy.elements[2] = {static_cast<std::int16_t>(i), static_cast<std::int16_t>(100 + i), 0};
        set.AddAlloy(alloy);
    }
    CCommMgr link(profile, prompter);
    link.SetPortChoice(sim->devicePath(), std::to_string(bench::kLineBaud));
    link.SetLibrary(&set);
    bool ok = link.Connect();

    auto start = bench::Clock::now();
    ok = ok && link.UploadLibrary({}) == CCommMgr::kTransferDone;
    const double up = bench::seconds(bench::Clock::now() - start);
    start = bench::Clock::now();
    ok = ok && link.DownloadLibrary({}) == CCommMgr::kTransferDone;
    const double down = bench::seconds(bench::Clock::now() - start);
    link.Disconnect();
    sim->stop();
    if (!ok || !prompter.prompts().empty())
        return bench::transferFailed("the library transfer", prompter);
    const std::size_t bytes = std::size_t(alloys) * ALLOY_RECORD_SIZE;
    bool within = bench::reportLineShare("library upload", bytes, up, 0.95);
    within &= bench::reportLineShare("library download", bytes, down, 0.95);
    return bench::verdict(within);
}
