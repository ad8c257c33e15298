// VDTp's upload of an SH4 image of 340,000 bytes (ten write frames of 34,000) against the
// simulated analyzer on a line of 115200 baud both ways, driven as the programmer's window
// drives it: by the port's reply notifications and the reply timer. Prints the image
// bytes sent per second as a share of the line. Target: at least 0.95.

#include "analyzer_sim/sim_firmware_image.h"
#include "bench_line.h"
#include "support/temp_dir.h"
#include "vdtp/event_loop.h"
#include "vdtp/firmware_upload.h"
#include "vdtp/programmer_port.h"

namespace {


class Silent : public UploadObserver {
public:
    void partChosen(const FIRMWARE_PART &, std::uint64_t) override {}
    void partLabelChanged(const FIRMWARE_PART &, const char *) override {}
    void progressed(const FIRMWARE_PART &, std::uint64_t) override {}
    void finished(int) override {}
};

} // namespace

int main()
{
    const auto sim = bench::startAnalyzerOnTheLine(defaultScenario(AnalyzerGeneration::V5_0));
    if (!sim)
        return 1;
    // Ten write frames of 34,000 bytes; one short one on a quick run.
    const std::uint32_t imageBytes = bench::fullOrQuick<std::uint32_t>(340000, 5000);
    TempDir dir;
    const auto image = dir.file("sh4.tvl");
    writeFileBytes(image, buildFirmwareImage({"SH4V", "5.01", 0x00200000, imageBytes, 0x00200000, 7}));

    ScriptedPrompter prompter;
    CProgrammerPort port;
    port.setPortName(sim->devicePath());
    bool ok = port.Connect(prompter) == 1;
    // The programmer's events (replies, port reports, the reply timer) handed to the
    // upload on this thread, as its window's event loop does.
    TestEventLoop loop(port.port());
    Silent silent;
    CFirmwareUpload upload(port, prompter, loop, silent);
    const auto start = bench::Clock::now();
    upload.Start(image.string(), 60000);
    ok = ok && loop.runUntil(upload, [&upload] { return upload.finished(); }, std::chrono::minutes(5)) &&
        upload.result() == UPLOAD_DONE;
    const double seconds = bench::seconds(bench::Clock::now() - start);
    port.Disconnect(prompter);
    sim->stop();
    if (!ok || !prompter.prompts().empty())
        return bench::transferFailed("the SH4 upload", prompter);
    return bench::verdict(bench::reportLineShare("SH4 image upload", imageBytes, seconds, 0.95));
}
