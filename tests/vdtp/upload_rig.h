#pragma once
// The programmer's port on the simulated analyzer, the test's event loop, and images made
// by the simulator's maker code in a fresh folder; an upload on it, with what its dialog
// would be told.

#include "analyzer_sim/analyzer_sim.h"
#include "analyzer_sim/sim_firmware_image.h"
#include "common/text.h"
#include "vdtp/firmware_upload.h"
#include "support/temp_dir.h"
#include "vdtp/programmer_port.h"

#include "event_loop.h"
#include "sim_requests.h"
#include "link/link_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// The rig's prompter; `whileShown`, when set, runs while a message is up, as the event loop
// goes on under a message box.
struct RigPrompter : RestoringPrompter {
    using Prompter::ask;
    PromptAnswer ask(const Prompt &prompt) override
    {
        const auto answer = RestoringPrompter::ask(prompt);
        if (whileShown)
            whileShown(prompt);
        return answer;
    }
    std::function<void(const Prompt &)> whileShown;
};

struct SimRig {
    explicit SimRig(SimScenario scenario = defaultScenario(AnalyzerGeneration::V5_0), SimOptions options = {})
        : sim(std::move(scenario), std::move(options))
    {
        std::string error;
        EXPECT_TRUE(sim.start(&error)) << error;
        port.setPortName(sim.devicePath());
        EXPECT_EQ(port.port().Open(prompter), 1);
        prompter.port = &port.port();
    }

    std::string writeImage(const std::string &name, const SimFirmwareImageSpec &spec)
    {
        return writeFile(name, buildFirmwareImage(spec));
    }
    std::string writeFile(const std::string &name, const Bytes &bytes)
    {
        writeFileBytes(dir.file(name), bytes);
        return dir.file(name).string();
    }

    std::vector<Bytes> requests(std::uint8_t command = 0) const { return receivedFrames(sim, command); }
    std::vector<std::uint8_t> reprogramSteps() const { return ::reprogramSteps(sim); }
    SimFirmwarePart part(const std::string &name) { return firmwarePart(sim, name); }

    // The next time-out runs out in a small part of its time; a prompt restores it.
    void shortenTimeOuts(double scale) { port.port().timing().timeoutScale = scale; }

    AnalyzerSim sim;
    RigPrompter prompter;
    CProgrammerPort port;
    TestEventLoop loop{port.port()};
    TempDir dir;
};

class RecordingObserver : public UploadObserver {
public:
    void partChosen(const FIRMWARE_PART &part, std::uint64_t barMaximum) override
    {
        events.push_back(formatText("bar %s 0..%llu", part.name, static_cast<unsigned long long>(barMaximum)));
    }
    void partLabelChanged(const FIRMWARE_PART &part, const char *label) override
    {
        events.push_back(formatText("label %s %s", part.name, label));
    }
    void progressed(const FIRMWARE_PART &, std::uint64_t count) override
    {
        events.push_back(formatText("%llu", static_cast<unsigned long long>(count)));
    }
    void finished(int result) override { events.push_back(formatText("finished %d", result)); }
    void settling(int waitMs) override { events.push_back(formatText("settling %d", waitMs)); }

    std::vector<std::string> events;
};

struct UploadRig : SimRig {
    using SimRig::SimRig;

    CFirmwareUpload &fresh()
    {
        observer.events.clear();
        upload = std::make_unique<CFirmwareUpload>(port, prompter, loop, observer);
        return *upload;
    }
    void start(const std::string &path, int timeoutMs = 50000)
    {
        fresh().Start(path, timeoutMs);
    }
    int run(const std::string &path, int timeoutMs = 50000)
    {
        start(path, timeoutMs);
        return finish();
    }
    int finish()
    {
        loop.runUntil(*upload, [this] { return upload->finished(); });
        return upload->result();
    }
    // Events until `done` holds.
    void runUntil(const std::function<bool()> &done) { loop.runUntil(*upload, done); }

    RecordingObserver observer;
    std::unique_ptr<CFirmwareUpload> upload;
};
