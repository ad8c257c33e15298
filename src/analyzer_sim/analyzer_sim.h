#pragma once
// The simulated analyzer: a pseudo-terminal in raw mode whose far end answers command
// frames as the instrument does, from a scenario. It is a test instrument: it keeps a
// log of every frame in and out, says in the log what it made of each request, and
// injects faults on request.
//
//     AnalyzerSim sim(*parseScenario(text, &error));
//     if (!sim.start(&error)) ...
//     port.open(sim.devicePath());
//     sim.injectFault({SimFaultKind::Fail, 2, 0, R_READ_MEMORY});
//     ...
//     sim.withState([](SimState &s) { return s.readings.size(); });

#include "analyzer_sim/sim_remote_faults.h"
#include "analyzer_sim/sim_scenario.h"
#include "analyzer_sim/sim_sequence_bytes.h"
#include "analyzer_sim/sim_state.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

enum class SimFaultKind {
    NoReply,      // the request is read and dropped; nothing is answered
    LateReply,    // answered after delayMs
    BadChecksum,  // the reply's checksum is off by one
    BadEndByte,   // the reply ends with another byte than 0x92 (value, default 0x93)
    Fail,         // R_FAIL instead of acting on the request, delayMs after it came
    FailStatus,   // the reply in its full length, acted on, but with the status R_FAIL
    WrongEcho,    // byte 0 of the reply is another code (value, default the request's + 1)
    OtherSequence, // byte 5 of the reply is another sequence byte than the request's (value,
                   // default the request's + 1)
    Truncated,    // only the first bytes of the reply are sent (value, default half)
    BadLength,    // the length field disagrees with the frame (value, default length + 1)
    Padded,       // the whole reply, followed by `value` bytes of 0x00 (default 1)
    Stalled,      // the first `value` bytes of the reply (default half), delayMs of silence,
                  // then the rest
    Repeated,     // the reply, and the same bytes again once the next request has come in,
                  // delayMs before that request's own reply
    HeldUntilNext, // the reply only once the next request has come in, delayMs before that
                   // request's own reply: a late answer sure to come after the frame was sent
                   // again
    Noise,        // the reply, and delayMs after it a well-formed R_SUCCESS reply of the same
                  // command that answers nothing: it carries the sequence byte `value`
                  // (default the request's + 0x80); the analyzer answers on meanwhile
    NoiseBefore,  // such a noise reply, then delayMs of silence, then the reply
    NoiseInPlace, // the request is dropped, not acted on, and delayMs after it came such a
                  // noise reply goes out in place of its answer
    LateTwice,    // answered after delayMs, and the same bytes again `value` ms later
                  // (default 50), before the analyzer answers anything else
    StrayBeforeFail, // refused with R_FAIL, not acted on; a noise reply (R_SUCCESS) goes out
                     // first, the R_FAIL delayMs after it
};

// A fault applies to the next `times` requests whose command is `command` (0 = any) and
// whose first parameter byte is `param` (-1 = any: R_REMOTE_CONTROL's '0' is the release),
// once `after` such requests have passed it untouched (a fault on the n-th frame of a
// command).
// Faults are used in the order they were injected; one request meets at most one fault.
// Every fault except BadChecksum keeps the checksum consistent with the bytes sent, so
// that each fault shows only itself.
struct SimFault {
    SimFaultKind kind = SimFaultKind::NoReply;
    int times = 1;
    int delayMs = 0;
    std::uint8_t command = 0;
    std::uint32_t value = 0;
    int after = 0;
    int param = -1;
};

struct SimLogEntry {
    enum class Kind {
        Request,      // a whole frame from the program
        Reply,        // a frame the analyzer wrote (as written, faults included)
        Unsolicited,  // a frame the analyzer sent unasked (screens, readings in remote operation)
        Garbage,      // bytes skipped while looking for the start of a frame
        Note,         // what the simulator made of a request, a fault applied, an I/O event
    };
    Kind kind = Kind::Note;
    std::uint64_t timeUs = 0;          // since start()
    std::uint8_t command = 0;          // byte 0 of the frame; 0 for garbage and notes
    std::vector<std::uint8_t> bytes;
    std::string note;
};

// One line of the frame log: time, direction, command and the bytes in hex.
std::string formatLogEntry(const SimLogEntry &entry);

struct SimOptions {
    std::string linkPath;              // symbolic link to the device, made by start()
    std::string logPath;               // the frame log as text, one line per entry
    int paceBaud = 0;                  // write replies no faster than this line rate (0 = at once)
    // With paceBaud: take the program's bytes no faster than that line carries them either,
    // so that what the program sends costs the line's time as the replies do.
    bool paceRequests = false;
    // A frame head whose rest does not arrive within this many ms of quiet is dropped
    // and the input searched again from the next byte.
    int frameGapMs = 300;
    // Called on the simulator's thread with what the analyzer tells its user (a firmware
    // part programmed, with what it received), once the reply is on the line.
    std::function<void(const std::string &)> announce;
};

class AnalyzerSim {
public:
    explicit AnalyzerSim(SimScenario scenario, SimOptions options = {});
    ~AnalyzerSim();
    AnalyzerSim(const AnalyzerSim &) = delete;
    AnalyzerSim &operator=(const AnalyzerSim &) = delete;

    // Opens the pseudo-terminal, makes the link and starts answering.
    bool start(std::string *error);
    // Stops answering, closes the pseudo-terminal and removes the link. Idempotent.
    void stop();
    bool running() const { return m_running; }
    // The slave side, for the program under test to open ("/dev/pts/7").
    const std::string &devicePath() const { return m_devicePath; }

    void injectFault(const SimFault &fault);
    // What every reply from now on carries as its sequence byte (see sim_sequence_bytes.h);
    // faults apply on top of it.
    void setSequenceMode(SimSequenceMode mode, std::uint8_t value = 0);
    // Every reply from now on goes out `copies` times in all, gapMs apart (a line that
    // repeats); the analyzer answers on meanwhile. Faults apply to the first copy and the
    // copies are the same bytes. 1: each reply once.
    void setReplyCopies(int copies, int gapMs);
    // Every reply from now on to a request of `command` (0 = any) goes out delayMs after the
    // request came (an analyzer that takes its time); the analyzer acts on one request at a
    // time, so requests that come meanwhile wait their turn. Faults apply after the delay.
    void setReplyDelay(std::uint8_t command, int delayMs);
    // Every firmware finish frame (R_REPROGRAM_FINISH) from now on is answered delayMs after
    // it came, in place of the reply delay: a flash commit slower than the erase and the
    // writes. 0: as any other frame of its command.
    void setFinishDelay(int delayMs);
    void clearFaults();
    std::size_t pendingFaults() const;

    std::vector<SimLogEntry> log() const;
    void clearLog();
    // Requests handled since start (answered, refused or dropped by a fault); a request
    // counts once its reply and the frames it caused are written.
    std::size_t requestCount() const;
    // Blocks until requestCount() reaches count or timeoutMs passes; no sleeping in tests.
    bool waitForRequests(std::size_t count, int timeoutMs) const;

    // The analyzer sends a frame unasked (remote operation: screens, finished readings).
    void sendUnsolicited(std::vector<std::uint8_t> frame);
    // Sends pieces one after the other, pausing pauseMs before each after the first (a frame
    // that reaches the line in parts).
    void sendUnsolicitedPieces(std::vector<std::vector<std::uint8_t>> pieces, int pauseMs);
    // Sends a frame of `type` unasked with the fault applied (see sim_remote_faults.h).
    void sendRemoteFault(SimRemoteFault fault, std::uint8_t type);
    // Bytes written unasked so far, pieces counted once their last byte is on the line.
    std::size_t unsolicitedSent() const;
    // Blocks until unsolicitedSent() reaches count or timeoutMs passes.
    bool waitForUnsolicited(std::size_t count, int timeoutMs) const;

    // The simulated state, under the simulator's lock. Keep f short: the analyzer does
    // not answer while it runs.
    template <class F>
    decltype(auto) withState(F &&f)
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        return f(m_state);
    }

private:
    struct Impl;
    void run();
    void addLog(SimLogEntry entry);

    SimState m_state;
    SimOptions m_options;
    mutable std::mutex m_stateMutex;   // the state and the faults

    std::unique_ptr<Impl> m_impl;
    std::string m_devicePath;
    std::atomic<bool> m_running{false};
};
