#pragma once
// The remote control's window against the simulated analyzer, for the window's GUI tests:
// the simulator, both programs' settings (the download folder a fresh folder of the test's
// own), scripted message boxes and file dialogs, and the window.

#include "analyzer_sim/analyzer_sim.h"
#include "analyzer_sim/sim_remote_screen.h"
#include "common/memory_profile.h"
#include "common/scripted_prompter.h"
#include "support/temp_dir.h"
#include "support/ui/scripted_file_chooser.h"
#include "vdtr/ui/screen_wnd.h"
#include "vdtr/ui/vdtr_dlg.h"

#include <QToolBar>
#include <QtTest>

#include <memory>
#include <utility>
#include <vector>

inline constexpr int kWaitMs = 10000;

inline const char *const kScenario = R"({"serialNumber": "XR-5021", "readings": [
    {"id": 1, "number": 11, "mode": 13}, {"id": 2, "number": 12, "mode": 13}]})";
// The same analyzer refusing every key and measurement outside remote operation, as the
// instrument does: a stop sent after the release is refused.
inline const char *const kRefusingScenario = R"({"serialNumber": "XR-5021", "readings": [
    {"id": 1, "number": 11, "mode": 13}], "remote": {"refuseOutsideRemote": true}})";

// What the analyzer takes, as Rig::framesTaken lists it.
inline const std::pair<int, int> kStopTaken{R_STOP_MEASUREMENT, 0};
inline const std::pair<int, int> kReleaseTaken{R_REMOTE_CONTROL, '0'};
inline const std::pair<int, int> kRequestTaken{R_REMOTE_CONTROL, '%'};

// A fault of the analyzer's on its next `times` remote-control frames that ask for `what`
// ('%' the request, '0' the release).
inline SimFault remoteControlFault(SimFaultKind kind, char what, int times = 1, int delayMs = 0)
{
    SimFault fault;
    fault.kind = kind;
    fault.times = times;
    fault.delayMs = delayMs;
    fault.command = R_REMOTE_CONTROL;
    fault.param = what;
    return fault;
}

// The frames the analyzer took from its log's entry `from` on, in order: each one's
// command, and for a remote-control frame what it asks for ('%' or '0').
inline std::vector<std::pair<int, int>> framesTakenBy(const AnalyzerSim &sim, std::size_t from = 0)
{
    std::vector<std::pair<int, int>> frames;
    const auto entries = sim.log();
    for (std::size_t i = from; i < entries.size(); ++i) {
        if (entries[i].kind == SimLogEntry::Kind::Request)
            frames.emplace_back(entries[i].command, entries[i].command == R_REMOTE_CONTROL ? entries[i].bytes.at(6) : 0);
    }
    return frames;
}

struct Rig {
    // `options` of the simulator: with a link path, the window opens the link, which a
    // simulator started again (the analyzer switched on again) points at its new device.
    explicit Rig(const char *scenario = kScenario, SimOptions options = {})
        : sim(*parseScenario(scenario, nullptr), options), port(options.linkPath)
    {
        sim.start(nullptr);
        vdtProfile.setString("Settings", "DownloadFolder", dir.path().string());
        makeDialog();
    }
    ~Rig()
    {
        dialog.reset();
        sim.stop();
    }
    // A new window on the settings as they stand (the one before it goes after it read them);
    // its messages go to `shown` (real boxes, say) instead of the scripted prompter.
    void makeDialog(Prompter *shown = nullptr)
    {
        dialog = std::make_unique<CVDTrDlg>(profile, vdtProfile, shown ? *shown : prompter);
        dialog->listPorts = [] { return std::vector<std::string>{"/dev/ttyS0"}; };
        dialog->fileChooser = &chooser;
        dialog->vdtServerName = QString::fromStdString(dir.file("vdt.socket").string());
    }
    // Starts on the simulator's device and waits for the analyzer to accept remote operation.
    bool start(bool waitForAcceptance = true)
    {
        if (!dialog->OnInitDialog(port.empty() ? sim.devicePath() : port))
            return false;
        dialog->show();
        if (!QTest::qWaitForWindowExposed(dialog.get()))
            return false;
        return !waitForAcceptance || QTest::qWaitFor([&] { return dialog->remoteAccepted(); }, kWaitMs);
    }
    // The tool-bar button of a command, and a click on it as the user makes it.
    QWidget *toolButton(CVDTrDlg::Command command)
    {
        return dialog->toolBar()->widgetForAction(dialog->action(command));
    }
    void clickTool(CVDTrDlg::Command command)
    {
        QTest::mouseClick(toolButton(command), Qt::LeftButton);
    }
    template <class F>
    auto state(F f)
    {
        return sim.withState([&](SimState &s) { return f(s); });
    }
    std::string line(std::size_t i)
    {
        return state([i](SimState &s) { return remoteScreenLines(s)[i]; });
    }
    bool waitForLine(std::size_t i, const std::string &text)
    {
        return QTest::qWaitFor([&] { return line(i) == text; }, kWaitMs);
    }
    // The simulator's screen as the user should see it, against the window's pixels.
    bool mirrors(CScreenWnd *window)
    {
        const SimCanvas canvas = state([](SimState &s) { return renderRemoteCanvas(s); });
        const QImage shown = window->grab().toImage();
        if (shown.width() != canvas.width || shown.height() != canvas.height)
            return false;
        for (int y = 0; y < canvas.height; y += 3) {
            for (int x = 0; x < canvas.width; x += 3) {
                if ((qGray(shown.pixel(x, y)) < 128) != canvas.dark(x, y))
                    return false;
            }
        }
        return true;
    }
    std::vector<std::pair<int, int>> framesTaken(std::size_t from = 0) { return framesTakenBy(sim, from); }
    std::size_t logMark() { return sim.log().size(); }
    int requestsOf(std::uint8_t command)
    {
        int count = 0;
        for (const auto &entry : sim.log())
            count += entry.kind == SimLogEntry::Kind::Request && entry.command == command;
        return count;
    }

    AnalyzerSim sim;
    std::string port;
    TempDir dir;
    MemoryProfile profile;
    MemoryProfile vdtProfile;
    ScriptedPrompter prompter;
    ScriptedFileChooser chooser;
    std::unique_ptr<CVDTrDlg> dialog;
};
