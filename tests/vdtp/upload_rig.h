#pragma once
// The programmer's port on the simulated analyzer, the test's event loop, and images made
// by the simulator's maker code in a fresh folder.

#include "analyzer_sim/analyzer_sim.h"
#include "analyzer_sim/sim_firmware_image.h"
#include "support/temp_dir.h"
#include "vdtp/programmer_port.h"

#include "event_loop.h"
#include "sim_requests.h"
#include "link/link_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

struct SimRig {
    explicit SimRig(SimScenario scenario = defaultScenario(AnalyzerGeneration::V5_0))
        : sim(std::move(scenario))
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
    RestoringPrompter prompter;
    CProgrammerPort port;
    TestEventLoop loop{port.port()};
    TempDir dir;
};
