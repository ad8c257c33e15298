/*
 * Runs a simulated serial analyzer behind a pseudo-terminal: start() opens the pty, a wake pipe,
 * an optional symlink to the slave device and an optional text log, then run() takes over on its
 * own thread. run() reads request bytes, cuts them into frames with the scanner, answers each
 * through answerRequest and bends the reply by any queued fault before writing it, optionally at a
 * paced baud rate. Other threads set faults and reply timing under m_stateMutex, queue unsolicited
 * frames under outMutex and wake the loop through the pipe. Request and unsolicited counters under
 * countMutex let a test wait for the simulator, and stop() joins the thread before releasing every
 * resource.
 */
#include "analyzer_sim/analyzer_sim.h"

#include "analyzer_sim/sim_frame.h"
#include "analyzer_sim/sim_pty.h"
#include "analyzer_sim/sim_remote_screen.h"
#include "analyzer_sim/sim_responder.h"
#include "common/text.h"

#include <algorithm>
#include <map>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

using Clock = std::chrono::steady_clock;

namespace {

// Bytes taken from the pty master per read call; a larger burst is left for the next pass of the
// loop.
constexpr std::size_t kReadChunk = 65536;
// A byte on the line is 10 bits: start, 8 data, stop.
constexpr int kBitsPerByte = 10;

// Three-character tags, so the columns of the text log line up whatever the entry kind.
const char *kindName(SimLogEntry::Kind kind)
{
    switch (kind) {
    case SimLogEntry::Kind::Request:
        return "in ";
    case SimLogEntry::Kind::Reply:
        return "out";
    case SimLogEntry::Kind::Unsolicited:
        return "put";
    case SimLogEntry::Kind::Garbage:
        return "skp";
    case SimLogEntry::Kind::Note:
        return "---";
    }
    // Reached only for a value outside the enumerators.
    return "?";
}

// Readable name of each fault kind, used in log notes and by applyFault.
const char *faultName(SimFaultKind kind)
{
    switch (kind) {
    case SimFaultKind::NoReply:
        return "no reply";
    case SimFaultKind::LateReply:
        return "late reply";
    case SimFaultKind::BadChecksum:
        return "bad checksum";
    case SimFaultKind::BadEndByte:
        return "bad end byte";
    case SimFaultKind::Fail:
        return "R_FAIL";
    case SimFaultKind::FailStatus:
        return "R_FAIL status";
    case SimFaultKind::WrongEcho:
        return "wrong command echo";
    case SimFaultKind::OtherSequence:
        return "other sequence byte";
    case SimFaultKind::Truncated:
        return "truncated frame";
    case SimFaultKind::BadLength:
        return "bad length field";
    case SimFaultKind::Padded:
        return "padded reply";
    case SimFaultKind::Stalled:
        return "stalled reply";
    case SimFaultKind::Repeated:
        return "repeated reply";
    case SimFaultKind::HeldUntilNext:
        return "reply held until the next request";
    case SimFaultKind::Noise:
        return "noise reply";
    case SimFaultKind::NoiseBefore:
        return "noise reply first";
    case SimFaultKind::NoiseInPlace:
        return "noise reply in place of the answer";
    case SimFaultKind::LateTwice:
        return "late reply, twice";
    case SimFaultKind::StrayBeforeFail:
        return "stray reply, then R_FAIL";
    }
    return "?";
}

// Writes length little-endian into bytes 1 to 4, so 0x01020304 becomes 04 03 02 01; the frame must
// already hold at least five bytes.
void putLength(std::vector<std::uint8_t> &frame, std::uint32_t length)
{
    for (int i = 0; i < 4; ++i)
        frame[std::size_t(1 + i)] = std::uint8_t(length >> (8 * i));
}

// Alters a reply as the fault says. Returns the note for the log.
std::string applyFault(const SimFault &fault, std::vector<std::uint8_t> &reply)
{
    // The note names the fault even when the reply is too short to alter.
    std::string note = std::string("fault: ") + faultName(fault.kind);
    // Replies shorter than a minimal frame go out unchanged, so the fixed offsets below never
    // index past the end.
    if (reply.size() < kMinFrameLength)
        return note;
    switch (fault.kind) {
    case SimFaultKind::BadChecksum:
        // Flips the low bit of the byte three from the end and, unlike the other cases, does not
        // reseal, so that byte no longer agrees with the rest.
        reply[reply.size() - 3] ^= 0x01;
        break;
    case SimFaultKind::BadEndByte:
        // A fault value of 0 means the default: the byte one above R_END_COMMAND.
        reply.back() = fault.value ? std::uint8_t(fault.value) : std::uint8_t(R_END_COMMAND + 1);
        resealFrame(reply);
        break;
    case SimFaultKind::FailStatus:
        reply[6] = R_FAIL;
        resealFrame(reply);
        break;
    case SimFaultKind::WrongEcho:
        // The default echo is the reply's own command plus one, wrapping at 256.
        reply[0] = fault.value ? std::uint8_t(fault.value) : std::uint8_t(reply[0] + 1);
        resealFrame(reply);
        break;
    case SimFaultKind::OtherSequence:
        reply[kFrameSequenceOffset] = fault.value ? std::uint8_t(fault.value) : std::uint8_t(reply[kFrameSequenceOffset] + 1);
        resealFrame(reply);
        break;
    case SimFaultKind::BadLength:
        // With no value given, the field claims one byte more than the reply really has.
        putLength(reply, fault.value ? fault.value : std::uint32_t(reply.size() + 1));
        resealFrame(reply);
        break;
    case SimFaultKind::Padded: {
        // Zero bytes are appended after the sealed frame, so the frame itself stays intact and
        // only trailing extra bytes follow it.
        const std::size_t extra = fault.value ? fault.value : 1;
        reply.insert(reply.end(), extra, 0);
        note += formatText(" (%zu bytes more)", extra);
        break;
    }
    case SimFaultKind::Truncated: {
        // Example: a 20-byte reply keeps 10 bytes with no value, 19 with value 50 (capped at size
        // minus one) and 7 with value 7. At least one byte is always cut.
        const std::size_t keep = fault.value ? std::min<std::size_t>(fault.value, reply.size() - 1) : reply.size() / 2;
        reply.resize(keep);
        note += formatText(" (%zu bytes sent)", keep);
        break;
    }
    default:
        break;
    }
    return note;
}

} // namespace

// One log line: elapsed milliseconds, the kind tag, then for frames the code, name and length,
// then the bytes and any note.
std::string formatLogEntry(const SimLogEntry &entry)
{
    // timeUs 1234567 prints as "  1234.567", milliseconds with microsecond digits.
    std::string line = formatText("%10.3f %s", double(entry.timeUs) / 1000.0, kindName(entry.kind));
    if (entry.kind == SimLogEntry::Kind::Request || entry.kind == SimLogEntry::Kind::Reply ||
        entry.kind == SimLogEntry::Kind::Unsolicited)
    {
        // Unasked 0x81 and 0x82 frames are screens, not the memory commands of those codes.
        const bool screen = entry.kind == SimLogEntry::Kind::Unsolicited &&
                            (entry.command == kScreenCompressed || entry.command == kScreenPlain);
        // Frames the program sends or the simulator answers take their name from the command
        // table.
        const std::string_view name = screen ? (entry.command == kScreenCompressed ? "screen" : "plain screen")
                                             : commandName(entry.command);
        // The name is padded or cut to 21 characters so the length column lines up.
        line += formatText(" %02X %-21.*s len %zu", entry.command, int(name.size()), name.data(), entry.bytes.size());
    }
    else if (entry.kind == SimLogEntry::Kind::Garbage)
        line += formatText(" %zu bytes", entry.bytes.size());
    if (!entry.bytes.empty()) {
        line += " |";
        // Long frames are cut in the text log; the entry itself keeps every byte.
        const std::size_t shown = std::min<std::size_t>(entry.bytes.size(), 64);
        for (std::size_t i = 0; i < shown; ++i)
            line += formatText(" %02X", entry.bytes[i]);
        if (shown < entry.bytes.size())
            line += " ...";
    }
    if (!entry.note.empty())
        line += " ; " + entry.note;
    return line;
}

// Holds the simulator's working state. The fields marked under m_stateMutex are shared with the
// setters, the log with log() and clearLog(), the counters with the wait calls and the unsolicited
// queue with the send calls, while the rest belong to run() alone.
struct AnalyzerSim::Impl {
    SimPseudoTerminal pty;
    // Read end and write end of the wake pipe; -1 while closed, which makes wake() a no-op.
    int wakePipe[2] = {-1, -1};
    std::thread thread;
    Clock::time_point startTime;
    // Checked by waitFor on every wake so that each blocking wait in run() ends soon after stop()
    // sets it.
    std::atomic<bool> stopping{false};
    // The symlink this simulator created, removed again in stop(); empty when none was made.
    std::string linkMade;

    // Faults in the order injected; handleFrame uses the first one that matches a request and
    // drops it once its times run out.
    std::deque<SimFault> faults;                      // under m_stateMutex
    // Gives the sequence byte of each reply when the mode is not Echo.
    SimSequenceBytes sequenceBytes;                   // under m_stateMutex
    // A reply to go out (again) before the next request's reply, the pause after it and what
    // the log says of it (the simulator's thread only).
    std::vector<std::uint8_t> repeat;
    // Milliseconds of silence after the held or repeated reply is written, before the next answer.
    int repeatPauseMs = 0;
    std::string repeatNote;
    int replyCopies = 1;                              // under m_stateMutex
    int copyGapMs = 0;                                // under m_stateMutex
    std::uint8_t delayedCommand = 0;                  // under m_stateMutex
    int replyDelayMs = 0;                             // under m_stateMutex
    int finishDelayMs = 0;                            // under m_stateMutex
    // Frames that go out at their time while the analyzer answers on (copies of replies,
    // noise), in the order due (the simulator's thread only).
    struct Timed {
        std::vector<std::uint8_t> bytes;
        std::string note;
    };
    // Kept sorted by due time, so begin() is always the next frame to send; equal times keep their
    // insertion order.
    std::multimap<Clock::time_point, Timed> timed;

    mutable std::mutex logMutex;
    // Every entry since start or the last clearLog(), each with all of its bytes.
    std::vector<SimLogEntry> log;
    std::FILE *logFile = nullptr;

    mutable std::mutex countMutex;
    mutable std::condition_variable countChanged;
    // Requests fully handled so far, raised only after all their output is written.
    std::size_t requests = 0;

    // One piece of an unsolicited send; a frame split into pieces is counted once, at its last
    // piece.
    struct Outgoing {
        std::vector<std::uint8_t> bytes;
        int pauseMs = 0;    // before these bytes go out
        bool last = true;   // the last piece of what was queued: counted once written
    };
    std::mutex outMutex;
    // Filled by other threads and by handleFrame, drained in order by run() only.
    std::deque<Outgoing> unsolicited;
    std::size_t unsolicitedWritten = 0;   // under countMutex

    // Builds frames from the read bytes and keeps an incomplete head between reads.
    SimFrameScanner scanner;
    // Time of the last read that gave bytes; the frame gap for a partial head is measured from it.
    Clock::time_point lastInput;

    // A single byte on the pipe makes the poll in waitFor return; the byte's value is never read.
    void wake()
    {
        const char c = 1;
        if (wakePipe[1] >= 0) {
            // The pipe is non-blocking, so a full pipe just drops the byte; one already waiting is
            // enough to wake the loop.
            [[maybe_unused]] auto n = ::write(wakePipe[1], &c, 1);
        }
    }
};

// Only the scenario's state is kept; nothing is opened until start().
AnalyzerSim::AnalyzerSim(SimScenario scenario, SimOptions options)
    : m_state(std::move(scenario.state)), m_options(std::move(options)), m_impl(std::make_unique<Impl>())
{
}

AnalyzerSim::~AnalyzerSim()
{
    stop();
}

// Opens resources in order (pty, wake pipe, link, log) and starts the thread last. On any failure
// stop() undoes what was opened and the message goes to *error when it is given.
bool AnalyzerSim::start(std::string *error)
{
    // A second start while running is a no-op reporting success.
    if (m_running)
        return true;
    Impl &impl = *m_impl;
    if (!impl.pty.open(error))
        return false;
    // Non-blocking, so wake() never blocks and waitFor can drain the pipe until it is empty.
    if (pipe2(impl.wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        if (error)
            *error = std::string("pipe: ") + std::strerror(errno);
        impl.pty.close();
        return false;
    }
    // The slave path is what the program under test opens.
    m_devicePath = impl.pty.slavePath();
    if (!m_options.linkPath.empty()) {
        // Only a stale link is replaced, never a file someone else keeps there.
        struct stat st{};
        // A path that does not exist is simply created; only an existing non-link stops the start.
        if (lstat(m_options.linkPath.c_str(), &st) == 0) {
            if (!S_ISLNK(st.st_mode)) {
                if (error)
                    *error = m_options.linkPath + " exists and is not a symbolic link";
                stop();
                return false;
            }
            ::unlink(m_options.linkPath.c_str());
        }
        if (::symlink(m_devicePath.c_str(), m_options.linkPath.c_str()) != 0) {
            if (error)
                *error = "symlink " + m_options.linkPath + ": " + std::strerror(errno);
            stop();
            return false;
        }
        // Recorded only after the symlink succeeded, so stop() never removes a link it did not
        // make.
        impl.linkMade = m_options.linkPath;
    }
    if (!m_options.logPath.empty()) {
        impl.logFile = std::fopen(m_options.logPath.c_str(), "w");
        if (!impl.logFile) {
            if (error)
                *error = "cannot write the log " + m_options.logPath + ": " + std::strerror(errno);
            stop();
            return false;
        }
    }
    // Log times count from here; entries before the thread starts have no base.
    impl.startTime = Clock::now();
    impl.stopping = false;
    m_running = true;
    // m_running is set before the thread starts, so the wait calls see a running simulator from
    // the first request on.
    impl.thread = std::thread([this] { run(); });
    return true;
}

// Safe to call more than once and after a failed start: each resource is released only if open and
// then marked closed.
void AnalyzerSim::stop()
{
    Impl &impl = *m_impl;
    // Set and signalled before the join, so the thread leaves whatever wait it is in.
    impl.stopping = true;
    impl.wake();
    // Joined before the pty and pipe close, so run() never touches a closed descriptor.
    if (impl.thread.joinable())
        impl.thread.join();
    m_running = false;
    // Only the link made by start() is removed.
    if (!impl.linkMade.empty()) {
        ::unlink(impl.linkMade.c_str());
        impl.linkMade.clear();
    }
    // Closing both ends and resetting them to -1 keeps later wake() calls harmless.
    for (int &fd : impl.wakePipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    // After this the slave path no longer exists for the program under test.
    impl.pty.close();
    {
        std::lock_guard lock(impl.logMutex);
        if (impl.logFile)
            std::fclose(impl.logFile);
        impl.logFile = nullptr;
    }
    // Wake anyone waiting for requests that will not come now.
    impl.countChanged.notify_all();
}

// Queues a fault for coming requests; it takes effect with the next frame that matches it.
void AnalyzerSim::injectFault(const SimFault &fault)
{
    // A fault that would apply zero times is never queued.
    if (fault.times <= 0)
        return;
    std::lock_guard lock(m_stateMutex);
    m_impl->faults.push_back(fault);
}

void AnalyzerSim::setSequenceMode(SimSequenceMode mode, std::uint8_t value)
{
    std::lock_guard lock(m_stateMutex);
    m_impl->sequenceBytes.set(mode, value);
}

// Copies below 1 count as 1 (just the reply) and negative gaps as 0.
void AnalyzerSim::setReplyCopies(int copies, int gapMs)
{
    std::lock_guard lock(m_stateMutex);
    m_impl->replyCopies = std::max(1, copies);
    m_impl->copyGapMs = std::max(0, gapMs);
}

// Command 0 delays the replies to every command; a later call replaces the earlier setting.
void AnalyzerSim::setReplyDelay(std::uint8_t command, int delayMs)
{
    std::lock_guard lock(m_stateMutex);
    m_impl->delayedCommand = command;
    m_impl->replyDelayMs = std::max(0, delayMs);
}

void AnalyzerSim::setFinishDelay(int delayMs)
{
    std::lock_guard lock(m_stateMutex);
    m_impl->finishDelayMs = std::max(0, delayMs);
}

void AnalyzerSim::clearFaults()
{
    std::lock_guard lock(m_stateMutex);
    m_impl->faults.clear();
}

// Faults still queued, counting ones that are partly used or still waiting out their after count.
std::size_t AnalyzerSim::pendingFaults() const
{
    std::lock_guard lock(m_stateMutex);
    return m_impl->faults.size();
}

// Returns a copy, so the caller may read it while the thread goes on logging.
std::vector<SimLogEntry> AnalyzerSim::log() const
{
    std::lock_guard lock(m_impl->logMutex);
    return m_impl->log;
}

void AnalyzerSim::clearLog()
{
    std::lock_guard lock(m_impl->logMutex);
    m_impl->log.clear();
}

std::size_t AnalyzerSim::requestCount() const
{
    std::lock_guard lock(m_impl->countMutex);
    return m_impl->requests;
}

// True only when count requests have been handled; false on timeout or when the simulator has
// stopped first.
bool AnalyzerSim::waitForRequests(std::size_t count, int timeoutMs) const
{
    std::unique_lock lock(m_impl->countMutex);
    // The predicate also ends the wait on stop, which notifies; the check after it then reports
    // whether the count was really reached.
    return m_impl->countChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                         [&] { return m_impl->requests >= count || !m_running; }) &&
           m_impl->requests >= count;
}

void AnalyzerSim::sendUnsolicited(std::vector<std::uint8_t> frame)
{
    sendUnsolicitedPieces({std::move(frame)}, 0);
}

// Queues pieces for the thread to write in order. The first goes at once, each later one after
// pauseMs. Example: three pieces with 20 ms give pauses 0, 20 and 20, and only the third counts
// toward unsolicitedSent().
void AnalyzerSim::sendUnsolicitedPieces(std::vector<std::vector<std::uint8_t>> pieces, int pauseMs)
{
    {
        std::lock_guard lock(m_impl->outMutex);
        // An empty list queues nothing, yet still wakes the thread.
        for (std::size_t i = 0; i < pieces.size(); ++i)
            m_impl->unsolicited.push_back({std::move(pieces[i]), i == 0 ? 0 : pauseMs, i + 1 == pieces.size()});
    }
    m_impl->wake();
}

// The fault frames are built from the shared state under withState, then queued like any other
// unsolicited send.
void AnalyzerSim::sendRemoteFault(SimRemoteFault fault, std::uint8_t type)
{
    SimFaultFrames frames = withState([&](SimState &s) { return buildRemoteFault(fault, type, s); });
    sendUnsolicitedPieces(std::move(frames.pieces), frames.pauseMs);
}

std::size_t AnalyzerSim::unsolicitedSent() const
{
    std::lock_guard lock(m_impl->countMutex);
    return m_impl->unsolicitedWritten;
}

// Same rules as waitForRequests, on the count of finished unsolicited sends.
bool AnalyzerSim::waitForUnsolicited(std::size_t count, int timeoutMs) const
{
    std::unique_lock lock(m_impl->countMutex);
    return m_impl->countChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                         [&] { return m_impl->unsolicitedWritten >= count || !m_running; }) &&
           m_impl->unsolicitedWritten >= count;
}

// Stamps the entry with microseconds since start and appends it; when a log file is open the
// formatted line is written and flushed, so the file is current even if the process dies.
void AnalyzerSim::addLog(SimLogEntry entry)
{
    Impl &impl = *m_impl;
    // Every caller passes 0 as the time; the real stamp is set here.
    entry.timeUs = std::uint64_t(
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - impl.startTime).count());
    std::lock_guard lock(impl.logMutex);
    if (impl.logFile) {
        std::fputs(formatLogEntry(entry).c_str(), impl.logFile);
        std::fputc('\n', impl.logFile);
        std::fflush(impl.logFile);
    }
    impl.log.push_back(std::move(entry));
}

namespace {

// Waits up to timeoutMs for the descriptor or the wake pipe. Returns false when the
// simulator is being stopped.
bool waitFor(int fd, short events, int wakeFd, const std::atomic<bool> &stopping, int timeoutMs, bool *ready)
{
    // A negative fd is ignored by poll, so waitFor(-1, ...) is a sleep that the wake pipe can cut
    // short.
    pollfd fds[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
    *ready = false;
    for (;;) {
        // Checked before each poll, so a stop that came before the call ends it without waiting.
        if (stopping)
            return false;
        // A timeout of -1 waits without limit until input or a wake.
        const int n = ::poll(fds, 2, timeoutMs);
        if (n < 0 && errno == EINTR)
            continue;
        // A timeout reports true with *ready false; a poll error other than EINTR is treated the
        // same way.
        if (n <= 0)
            return !stopping;
        // Every queued wake byte is read out, so one wake does not turn into many empty returns
        // later.
        if (fds[1].revents & POLLIN) {
            char drain[64];
            // Ends when read gives EAGAIN on the non-blocking pipe or 0.
            while (::read(wakeFd, drain, sizeof drain) > 0) {
            }
            if (stopping)
                return false;
        }
        *ready = (fds[0].revents & (events | POLLERR | POLLHUP)) != 0;
        // Returning true on a plain wake lets the caller look at its queues again.
        return true;
    }
}

} // namespace

// The simulator's thread: loops until stopping, sending queued and timed frames, reading input and
// handling each complete frame, and leaves the loop when any step reports a stop or a read fails.
void AnalyzerSim::run()
{
    Impl &impl = *m_impl;
    const int master = impl.pty.masterFd();
    const int wakeFd = impl.wakePipe[0];
    // The paced line's bytes a millisecond; 0 when replies go as fast as they can.
    const double bytesPerMs = m_options.paceBaud > 0 ? double(m_options.paceBaud) / kBitsPerByte / 1000.0 : 0;

    // Writes all of bytes, at the paced line rate when one is set. False when stopped.
    auto writeAll = [&](const std::vector<std::uint8_t> &bytes) {
        // Pacing is measured from the start of this call, not from the end of the previous write.
        const auto begin = Clock::now();
        std::size_t done = 0;
        while (done < bytes.size()) {
            std::size_t chunk = bytes.size() - done;
            if (bytesPerMs > 0) {
                // Send what the line has carried by now, at least one byte, then wait.
                const double elapsedMs =
                    std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
                // Example at 9600 baud (0.96 bytes/ms): at 0 ms one byte is due; at 5.3 ms, 6 are
                // due; so bytes go out in step with the line.
                const auto due = std::size_t(elapsedMs * bytesPerMs) + 1;
                if (due <= done) {
                    // The time until the next byte is due; with one byte sent at 9600 baud that is
                    // about 1.04 ms, never waited less than 1 ms.
                    const double waitMs = double(done + 1) / bytesPerMs - elapsedMs;
                    bool ready = false;
                    // A wake here (for example a newly queued unsolicited frame) only cuts the
                    // wait short; the loop then checks the time again.
                    if (!waitFor(-1, 0, wakeFd, impl.stopping, std::max(1, int(waitMs)), &ready))
                        return false;
                    continue;
                }
                chunk = std::min(chunk, due - done);
            }
            // Writes never block: the master is polled for room on EAGAIN.
            const ssize_t n = ::write(master, bytes.data() + done, chunk);
            if (n > 0) {
                done += std::size_t(n);
                continue;
            }
            // Any other error is logged and the rest of these bytes is given up, but the simulator
            // keeps running.
            if (n < 0 && errno != EAGAIN && errno != EINTR) {
                addLog({SimLogEntry::Kind::Note, 0, 0, {}, std::string("write failed: ") + std::strerror(errno)});
                return true;
            }
            bool ready = false;
            // Waits at most 100 ms for room, then tries the write again.
            if (!waitFor(master, POLLOUT, wakeFd, impl.stopping, 100, &ready))
                return false;
        }
        return true;
    };

    // Sends the timed frames that are due. False when stopped.
    auto sendDueTimed = [&] {
        // Several frames due at once go out one after another in due order.
        while (!impl.timed.empty() && impl.timed.begin()->first <= Clock::now()) {
            auto due = std::move(impl.timed.begin()->second);
            impl.timed.erase(impl.timed.begin());
            // Timed frames are logged as replies, with the note made when they were scheduled.
            addLog({SimLogEntry::Kind::Reply, 0, due.bytes[0], due.bytes, due.note});
            if (!writeAll(due.bytes))
                return false;
        }
        return true;
    };

    // Waits ms unless the simulator is being stopped; the timed frames that fall due meanwhile
    // go out at their time, unless a frame is half written. False when stopped.
    auto pause = [&](int ms, bool midFrame = false) {
        // With midFrame set, timed frames wait until after the pause so that they never split the
        // bytes of a frame already being written.
        bool ready = false;
        const auto until = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            if (!midFrame && !sendDueTimed())
                return false;
            const auto now = Clock::now();
            if (now >= until)
                return true;
            // Sleeps until the earlier of the end of the pause and the next timed frame's due
            // time.
            const auto wake = impl.timed.empty() || midFrame ? until : std::min(until, impl.timed.begin()->first);
            // Rounded up, so a pause does not wake a fraction of a millisecond early and spin.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(wake - now).count();
            if (!waitFor(-1, 0, wakeFd, impl.stopping, int(std::max<long long>(1, left)), &ready))
                return false;
        }
    };

    // Writes every queued unsolicited piece, taking them one at a time; false when stopped.
    auto sendUnsolicitedQueue = [&] {
        for (;;) {
            // The lock is held only to take the piece, so other threads can queue more while it is
            // written.
            Impl::Outgoing out;
            {
                std::lock_guard lock(impl.outMutex);
                if (impl.unsolicited.empty())
                    return true;
                // Moving the piece out before the write means a stop midway loses it rather than
                // sending it twice.
                out = std::move(impl.unsolicited.front());
                impl.unsolicited.pop_front();
            }
            // The pieces may be parts of one frame: nothing goes out between them.
            if (out.pauseMs > 0 && !pause(out.pauseMs, true))
                return false;
            if (!out.bytes.empty()) {
                // Logged before it is written, so a reader who has the bytes finds the entry.
                addLog({SimLogEntry::Kind::Unsolicited, 0, out.bytes[0], out.bytes, out.last ? "" : "first part"});
                if (!writeAll(out.bytes))
                    return false;
            }
            // One count per send call, however many pieces it had.
            if (out.last) {
                {
                    std::lock_guard lock(impl.countMutex);
                    ++impl.unsolicitedWritten;
                }
                impl.countChanged.notify_all();
            }
        }
    };

    // Wakes every waiter; each checks its own target.
    auto countRequest = [&] {
        {
            std::lock_guard lock(impl.countMutex);
            ++impl.requests;
        }
        impl.countChanged.notify_all();
    };

    // Answers one complete request frame: picks its fault and timing under m_stateMutex, then
    // writes, delays, splits or holds the reply as the fault says. Returns false only when
    // stopping cut a wait or write short.
    auto handleFrame = [&](std::vector<std::uint8_t> frame) {
        const std::uint8_t code = frame[0];
        addLog({SimLogEntry::Kind::Request, 0, code, frame, {}});

        // The settings are copied under the lock, so setters called while the reply is being
        // written affect only later requests.
        std::optional<SimFault> fault;
        SimAnswer answer;
        int copies = 1;
        int copyGapMs = 0;
        int replyDelayMs = 0;
        {
            std::lock_guard lock(m_stateMutex);
            copies = impl.replyCopies;
            copyGapMs = impl.copyGapMs;
            // A delayedCommand of 0 applies the delay to every command.
            if (impl.delayedCommand == 0 || impl.delayedCommand == code)
                replyDelayMs = impl.replyDelayMs;
            // A reprogram finish request takes the finish delay in place of the general one.
            if (impl.finishDelayMs > 0 && code == R_REPROGRAM && frame.size() > kFrameBodyOffset &&
                frame[kFrameBodyOffset] == R_REPROGRAM_FINISH)
                replyDelayMs = impl.finishDelayMs;
            // Only the first matching fault in queue order is used per request; later ones wait
            // for later requests.
            for (auto it = impl.faults.begin(); it != impl.faults.end(); ++it) {
                // Command 0 matches any command.
                if (it->command != 0 && it->command != code)
                    continue;
                // A param of 0 or more must equal the first body byte; a frame without a body
                // never matches.
                if (it->param >= 0 && (frame.size() <= kFrameBodyOffset || frame[kFrameBodyOffset] != it->param))
                    continue;
                // Each skipped match counts after down. Example: after 2 on command 0x10 lets two
                // 0x10 requests pass, and the third gets the fault.
                if (it->after > 0) {
                    --it->after;
                    continue;
                }
                // A copy is taken before times is lowered, so the erase below leaves the copy
                // intact.
                fault = *it;
                // A fault with times 3 serves three matching requests and is then removed.
                if (--it->times <= 0)
                    impl.faults.erase(it);
                break;
            }
            // With NoReply, NoiseInPlace, Fail and StrayBeforeFail the request never reaches
            // answerRequest, so the simulated state does not change.
            if (fault && fault->kind == SimFaultKind::NoReply) {
                answer.note = "fault: no reply (request dropped)";
            } else if (fault && fault->kind == SimFaultKind::NoiseInPlace) {
                // The reply here only sets the reply's shape; noiseFor later replaces it.
                answer.reply = buildStatusReply(code, frame[5], R_SUCCESS);
                answer.note = "fault: request dropped, a noise reply in place of its answer";
            } else if (fault && (fault->kind == SimFaultKind::Fail || fault->kind == SimFaultKind::StrayBeforeFail)) {
                answer.reply = buildStatusReply(code, frame[5], R_FAIL);
                answer.note = "fault: R_FAIL (request not acted on)";
            } else {
                answer = answerRequest(m_state, frame);
            }
            // Echo mode keeps the sequence byte the responder chose; other modes overwrite it and
            // reseal the frame.
            if (answer.reply.size() >= kMinFrameLength && impl.sequenceBytes.mode() != SimSequenceMode::Echo) {
                answer.reply[kFrameSequenceOffset] = impl.sequenceBytes.next(frame[kFrameSequenceOffset]);
                resealFrame(answer.reply);
            }
        }

        // A well-formed R_SUCCESS reply of the request's command that answers nothing: the
        // reply's own shape, or a bare status reply when it has none.
        const auto noiseFor = [&](const SimFault &f) {
            // The answer's own frame is used only when it exists and carries the request's code.
            const bool shaped = answer.reply.size() >= kMinFrameLength && answer.reply[0] == code;
            auto noise = shaped ? answer.reply : buildStatusReply(code, 0, R_SUCCESS);
            // The default sequence byte is the request's plus 0x80, wrapping: 0x10 gives 0x90,
            // 0x90 gives 0x10.
            noise[kFrameSequenceOffset] =
                f.value ? std::uint8_t(f.value) : std::uint8_t(frame[kFrameSequenceOffset] + 0x80);
            noise[6] = R_SUCCESS;
            resealFrame(noise);
            return noise;
        };

        // A reply held or repeated from the previous request goes out first, before this request's
        // own answer.
        if (!impl.repeat.empty()) {
            addLog({SimLogEntry::Kind::Reply, 0, impl.repeat[0], impl.repeat,
                    formatText("fault: %s, then %d ms of silence", impl.repeatNote.c_str(), impl.repeatPauseMs)});
            // Cleared before the write, so a stop midway does not send it again.
            const auto repeat = std::exchange(impl.repeat, {});
            if (!writeAll(repeat) || !pause(impl.repeatPauseMs))
                return false;
        }

        // A request with no reply waits nothing.
        if (replyDelayMs > 0 && !answer.reply.empty()) {
            addLog({SimLogEntry::Kind::Note, 0, 0, {}, formatText("taking %d ms to answer", replyDelayMs)});
            if (!pause(replyDelayMs))
                return false;
        }
        // NoiseInPlace: the real answer is dropped and the noise frame alone is sent after
        // delayMs.
        if (!answer.reply.empty() && fault && fault->kind == SimFaultKind::NoiseInPlace) {
            // The answer is the noise alone, once its time has come.
            if (!pause(fault->delayMs))
                return false;
            answer.reply = noiseFor(*fault);
        } else if (!answer.reply.empty() && fault &&
                   (fault->kind == SimFaultKind::NoiseBefore || fault->kind == SimFaultKind::StrayBeforeFail)) {
            const auto noise = noiseFor(*fault);
            addLog({SimLogEntry::Kind::Reply, 0, noise[0], noise,
                    formatText("fault: %s, answering nothing", faultName(fault->kind))});
            if (!writeAll(noise) || !pause(fault->delayMs))
                return false;
        }
        // Stalled: the first part goes out, then silence with timed frames held back, then the
        // rest is sent as the reply below. A one-byte reply cannot be split and goes out whole.
        if (!answer.reply.empty() && fault && fault->kind == SimFaultKind::Stalled && answer.reply.size() > 1) {
            // Example: a 20-byte reply splits 10 + 10 with no value; with value 25 it splits 19 +
            // 1.
            const std::size_t first =
                fault->value ? std::min<std::size_t>(fault->value, answer.reply.size() - 1) : answer.reply.size() / 2;
            std::vector<std::uint8_t> rest(answer.reply.begin() + std::ptrdiff_t(first), answer.reply.end());
            answer.reply.resize(first);
            addLog({SimLogEntry::Kind::Reply, 0, answer.reply[0], answer.reply,
                    formatText("fault: stalled reply, %zu bytes, then %d ms of silence", first, fault->delayMs)});
            if (!writeAll(answer.reply) || !pause(fault->delayMs, true))
                return false;
            answer.reply = std::move(rest);
            answer.note = "the rest of the stalled reply";
        } else if (!answer.reply.empty() && fault) {
            // Both late kinds only wait here; LateTwice sends the reply a second time further
            // down.
            if (fault->kind == SimFaultKind::LateReply || fault->kind == SimFaultKind::LateTwice) {
                addLog({SimLogEntry::Kind::Note, 0, 0, {}, formatText("fault: late reply, waiting %d ms", fault->delayMs)});
                if (!pause(fault->delayMs))
                    return false;
            } else if (fault->kind == SimFaultKind::Fail) {
                // With no delay an R_FAIL reply goes out at once.
                if (fault->delayMs > 0) {
                    addLog({SimLogEntry::Kind::Note, 0, 0, {}, formatText("fault: R_FAIL held back %d ms", fault->delayMs)});
                    if (!pause(fault->delayMs))
                        return false;
                }
            } else {
                // The remaining kinds change the reply bytes; HeldUntilNext, Repeated and Noise
                // pass through applyFault unchanged and are handled below.
                const std::string faultNote = applyFault(*fault, answer.reply);
                answer.note = answer.note.empty() ? faultNote : answer.note + "; " + faultNote;
            }
        }
        // HeldUntilNext stores the reply instead of sending it; the next request's handling writes
        // it first.
        if (!answer.reply.empty() && fault && fault->kind == SimFaultKind::HeldUntilNext) {
            addLog({SimLogEntry::Kind::Note, 0, code, {}, "fault: reply held until the next request"});
            impl.repeat = std::exchange(answer.reply, {});
            impl.repeatPauseMs = fault->delayMs;
            impl.repeatNote = "reply held until this request";
        } else if (answer.reply.empty()) {
            addLog({SimLogEntry::Kind::Note, 0, code, {}, answer.note});
        } else {
            addLog({SimLogEntry::Kind::Reply, 0, answer.reply[0], answer.reply, answer.note});
            if (!writeAll(answer.reply))
                return false;
            // The reply already sent is stored so that it goes out again before the next request's
            // answer.
            if (fault && fault->kind == SimFaultKind::Repeated) {
                impl.repeat = answer.reply;
                impl.repeatPauseMs = fault->delayMs;
                impl.repeatNote = "repeated reply";
            }
            // LateTwice: the same reply goes out a second time after a gap, 50 ms unless the fault
            // gives one.
            if (fault && fault->kind == SimFaultKind::LateTwice) {
                const int gapMs = fault->value ? int(fault->value) : 50;
                if (!pause(gapMs))
                    return false;
                addLog({SimLogEntry::Kind::Reply, 0, answer.reply[0], answer.reply, "fault: the late reply again"});
                if (!writeAll(answer.reply))
                    return false;
            }
            // Copies and noise are timed from the end of the write, not from the request.
            const auto sent = Clock::now();
            // Example: copies 3 with a 40 ms gap schedule copies at +40 ms and +80 ms; copies 1
            // schedules none.
            for (int i = 1; i < copies; ++i)
                impl.timed.emplace(sent + std::chrono::milliseconds(i * copyGapMs),
                                   Impl::Timed{answer.reply, formatText("copy %d of the reply", i + 1)});
            // The noise goes out delayMs after the reply, between later requests if need be.
            if (fault && fault->kind == SimFaultKind::Noise && answer.reply.size() >= kMinFrameLength) {
                auto noise = answer.reply;
                noise[kFrameSequenceOffset] =
                    fault->value ? std::uint8_t(fault->value) : std::uint8_t(frame[kFrameSequenceOffset] + 0x80);
                noise[6] = R_SUCCESS;
                resealFrame(noise);
                impl.timed.emplace(sent + std::chrono::milliseconds(fault->delayMs),
                                   Impl::Timed{std::move(noise), "fault: noise reply, answering nothing"});
            }
        }
        // An announcement is logged even when no announce callback is set.
        if (!answer.announcement.empty()) {
            addLog({SimLogEntry::Kind::Note, 0, code, {}, answer.announcement});
            if (m_options.announce)
                m_options.announce(answer.announcement);
        }
        // Frames the request caused are written now, after its reply, along with anything queued
        // before them.
        if (!answer.unsolicited.empty()) {
            {
                std::lock_guard lock(impl.outMutex);
                for (auto &f : answer.unsolicited)
                    impl.unsolicited.push_back({std::move(f), 0, true});
            }
            if (!sendUnsolicitedQueue())
                return false;
        }
        // Counted once everything it caused is on the line, so a waiting test reads it all.
        countRequest();
        return true;
    };

    // In remote operation the screen goes out again every refreshMs, as the instrument
    // streams it.
    auto nextRefresh = Clock::time_point::max();
    // Queues the remote screen frames when a refresh is due. The first refresh after remote
    // operation starts only schedules itself, so frames come refreshMs later.
    auto refresh = [&] {
        std::vector<std::vector<std::uint8_t>> frames;
        int refreshMs = 0;
        {
            std::lock_guard lock(m_stateMutex);
            // Remote off or a refresh time of 0 stops the refreshes.
            refreshMs = m_state.remote.remoteOn ? m_state.remote.refreshMs : 0;
            // The frames are built under the lock, so they match the state as it is now.
            if (refreshMs > 0 && Clock::now() >= nextRefresh)
                frames = remoteRefresh(m_state);
        }
        // Turning remote off cancels the schedule, so turning it on again starts a new period.
        if (refreshMs <= 0) {
            nextRefresh = Clock::time_point::max();
        } else if (nextRefresh == Clock::time_point::max() || Clock::now() >= nextRefresh) {
            nextRefresh = Clock::now() + std::chrono::milliseconds(refreshMs);
        }
        // Queued here and written by the sendUnsolicitedQueue call that follows in the loop.
        if (!frames.empty()) {
            std::lock_guard lock(impl.outMutex);
            for (auto &f : frames)
                impl.unsolicited.push_back({std::move(f), 0, true});
        }
    };

    // When the program's bytes take the line's time: when the line is free again.
    auto requestLineFree = Clock::now();
    // Allocated once and reused for every read.
    std::vector<std::uint8_t> buffer(kReadChunk);
    // Each pass: refresh, send what is queued and due, wait for input or the next deadline, read,
    // then handle every item the scanner can give.
    while (!impl.stopping) {
        // Called on every pass, including passes woken early, so a refresh never runs late by more
        // than one wait.
        refresh();
        // A frame queued while a reply was being written found the wake pipe drained by
        // that write's wait; send it before blocking.
        if (!sendUnsolicitedQueue() || !sendDueTimed())
            break;
        // -1 blocks until input or a wake when no deadline is pending.
        int timeoutMs = -1;
        // Example: frameGapMs 30 with 12 ms of quiet since the last bytes gives a wait of 18 ms,
        // then the head may be dropped.
        if (impl.scanner.hasPartial()) {
            const auto quiet = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - impl.lastInput).count();
            // Never negative: a gap already over gives 0, an immediate check.
            timeoutMs = int(std::max<long long>(0, m_options.frameGapMs - quiet));
        }
        // The wait also ends by the next refresh, capped at a minute.
        if (nextRefresh != Clock::time_point::max()) {
            const auto untilRefresh =
                std::chrono::duration_cast<std::chrono::milliseconds>(nextRefresh - Clock::now()).count();
            // A refresh that is overdue gives 0, so it runs on the next pass.
            const int refreshWait = int(std::clamp<long long>(untilRefresh, 0, 60000));
            timeoutMs = timeoutMs < 0 ? refreshWait : std::min(timeoutMs, refreshWait);
        }
        // The wait also ends by the next timed frame.
        if (!impl.timed.empty()) {
            const auto untilDue = std::chrono::ceil<std::chrono::milliseconds>(impl.timed.begin()->first - Clock::now()).count();
            const int dueWait = int(std::clamp<long long>(untilDue, 0, 60000));
            timeoutMs = timeoutMs < 0 ? dueWait : std::min(timeoutMs, dueWait);
        }
        bool readable = false;
        // Wakes on input, on the wake pipe or at the earliest deadline found above.
        if (!waitFor(master, POLLIN, wakeFd, impl.stopping, timeoutMs, &readable))
            break;
        // Whatever woke the wait may have queued frames or made some due; they go out before the
        // input is looked at.
        if (!sendUnsolicitedQueue() || !sendDueTimed())
            break;
        bool stalled = false;
        // A read gives whatever bytes are there, possibly parts of several frames.
        if (readable) {
            const ssize_t n = ::read(master, buffer.data(), buffer.size());
            // Only with request pacing on: the read bytes are held back until the paced line could
            // have carried them.
            if (n > 0 && m_options.paceRequests && m_options.paceBaud > 0) {
                // The bytes come in no earlier than the line would have carried them.
                requestLineFree = std::max(requestLineFree, Clock::now()) +
                    std::chrono::microseconds(static_cast<long long>(double(n) * 1000.0 / bytesPerMs));
                // Example at 9600 baud: 96 bytes take 100 ms of line time, added after any time
                // still owed for earlier input.
                const auto wait = std::chrono::ceil<std::chrono::milliseconds>(requestLineFree - Clock::now()).count();
                if (wait > 0 && !pause(int(wait)))
                    break;
            }
            // A read of 0, or an EAGAIN, EINTR or EIO, feeds nothing and the loop goes on; any
            // other error ends the simulator.
            if (n > 0) {
                impl.scanner.feed(std::span(buffer.data(), std::size_t(n)));
                impl.lastInput = Clock::now();
            } else if (n < 0 && errno != EAGAIN && errno != EINTR && errno != EIO) {
                addLog({SimLogEntry::Kind::Note, 0, 0, {}, std::string("read failed: ") + std::strerror(errno)});
                break;
            }
        } else if (timeoutMs >= 0) {
            // Woken without input: only a head that has waited the whole gap is dropped.
            stalled = impl.scanner.hasPartial() &&
                      Clock::now() - impl.lastInput >= std::chrono::milliseconds(m_options.frameGapMs);
        }

        SimFrameScanner::Item item;
        // A stalled head is dropped first and logged as skipped bytes; the frames after it are
        // taken normally.
        bool more = stalled ? impl.scanner.dropStalledHead(item) : impl.scanner.next(item);
        bool ok = true;
        // Handles every complete item the buffer holds before waiting again.
        while (more && ok) {
            if (item.kind == SimFrameScanner::Item::Kind::Garbage) {
                addLog({SimLogEntry::Kind::Garbage, 0, 0, std::move(item.bytes),
                        stalled ? "incomplete frame or stray bytes skipped" : "bytes outside any frame skipped"});
                // Only the first item came from the dropped head; the rest get the normal note.
                stalled = false;
            } else {
                ok = handleFrame(std::move(item.bytes));
            }
            // A stop during a reply leaves the rest of the scanner's items unhandled.
            more = ok && impl.scanner.next(item);
        }
        if (!ok)
            break;
    }
}
