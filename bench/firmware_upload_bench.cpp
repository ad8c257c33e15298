// VDTp's upload of an SH4 image of 340,000 bytes (ten write frames of 34,000) against the
// simulated analyzer on a line of 115200 baud both ways, driven as the programmer's window
// drives it: by the port's reply notifications and the reply timer. Prints the image
// bytes sent per second as a share of the line. Target: at least 0.95.

#include "analyzer_sim/analyzer_sim.h"
#include "analyzer_sim/sim_firmware_image.h"
#include "bench_support.h"
#include "common/scripted_prompter.h"
#include "support/temp_dir.h"
#include "vdtp/firmware_upload.h"
#include "vdtp/programmer_port.h"
#include "vdtp/reply_timer.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>

namespace {

constexpr std::uint32_t kImageBytes = 340000;

// The programmer's event loop, as its window runs it: replies, port reports and the reply
// timer, each handed to the upload on this thread.
class EventLoop : public ReplyTimer {
public:
    using Clock = std::chrono::steady_clock;

    explicit EventLoop(CSerialPort &port) : m_port(port)
    {
        m_port.setReplyNotifier([this] { post(m_replies); });
        m_port.setReportNotifier([this] { post(m_reports); });
    }
    ~EventLoop() override
    {
        m_port.setReplyNotifier({});
        m_port.setReportNotifier({});
    }
    void start(int ms) override
    {
        m_armed = true;
        m_deadline = Clock::now() + std::chrono::milliseconds(ms);
    }
    void stop() override { m_armed = false; }

    // Hands events to the upload until it has finished; false when none comes for a minute.
    bool runUntilFinished(CFirmwareUpload &upload)
    {
        std::unique_lock lock(m_mutex);
        while (!upload.finished()) {
            if (m_reports > 0) {
                --m_reports;
                lock.unlock();
                m_port.takeReports();
                upload.OnPortReport();
                lock.lock();
            } else if (m_replies > 0) {
                --m_replies;
                lock.unlock();
                upload.OnReplyReady();
                lock.lock();
            } else if (m_armed && Clock::now() >= m_deadline) {
                m_armed = false;
                lock.unlock();
                upload.OnTimeout();
                lock.lock();
            } else if (m_posted.wait_for(lock, std::chrono::minutes(1)) == std::cv_status::timeout) {
                return false;
            }
        }
        return true;
    }

private:
    void post(int &counter)
    {
        {
            std::lock_guard lock(m_mutex);
            ++counter;
        }
        m_posted.notify_all();
    }

    CSerialPort &m_port;
    std::mutex m_mutex;
    std::condition_variable m_posted;
    int m_replies = 0;
    int m_reports = 0;
    bool m_armed = false;
    Clock::time_point m_deadline;
};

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
    SimOptions options;
    options.paceBaud = bench::kLineBaud;
    options.paceRequests = true;
    AnalyzerSim sim(defaultScenario(AnalyzerGeneration::V5_0), options);
    std::string error;
    if (!sim.start(&error)) {
        std::fprintf(stderr, "analyzer-sim did not start: %s\n", error.c_str());
        return 1;
    }
    TempDir dir;
    const auto image = dir.file("sh4.tvl");
    writeFileBytes(image, buildFirmwareImage({"SH4V", "5.01", 0x00200000, kImageBytes, 0x00200000, 7}));

    ScriptedPrompter prompter;
    CProgrammerPort port;
    port.setPortName(sim.devicePath());
    bool ok = port.Connect(prompter) == 1;
    EventLoop loop(port.port());
    Silent silent;
    CFirmwareUpload upload(port.port(), prompter, loop, silent);
    const auto start = bench::Clock::now();
    upload.Start(image.string(), 60000);
    ok = ok && loop.runUntilFinished(upload) && upload.result() == UPLOAD_DONE;
    const double seconds = bench::seconds(bench::Clock::now() - start);
    port.Disconnect(prompter);
    sim.stop();

    if (!ok || !prompter.prompts().empty()) {
        std::fprintf(stderr, "the upload failed (%d)\n", upload.result());
        for (const auto &text : prompter.texts())
            std::fprintf(stderr, "  %s\n", text.c_str());
        return 1;
    }
    return bench::reportLineShare("SH4 image upload", kImageBytes, seconds, 0.95) ? 0 : 2;
}
