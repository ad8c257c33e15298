#include "link/serial_port.h"

#include "common/byte_reader.h"
#include "common/profile.h"
#include "common/prompter.h"
#include "common/text.h"
#include "link/messages.h"
#include "link/port_error_reason.h"
#include "link/reply_time.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

namespace {

// Reply time-out by baud rate: 5000 ms at 115200, 12000 ms at 19200, and the slower
// line's value for the rates in between.
int replyTimeoutFor(int baudRate)
{
    return baudRate >= 115200 ? 5000 : 12000;
}

// The slice the GUI waits between two runs of its pump.
constexpr std::chrono::milliseconds kPumpSlice{10};

} // namespace

bool ReplyAcceptance::accepts(std::uint8_t command, std::size_t length) const
{
    if (length < minLength || length > maxLength || length <= kFrameHeadSize || length > kMaxFrameLength)
        return false;
    return commands.empty() || std::find(commands.begin(), commands.end(), command) != commands.end();
}

bool isAcceptedBaudRate(int baudRate)
{
    return baudRate == 115200 || baudRate == 57600 || baudRate == 56000 || baudRate == 38400 || baudRate == 19200;
}

std::string devicePathOfPort(std::string_view name)
{
    if (!name.empty() && name.front() == '/')
        return std::string(name);
    if (name.size() > 3 && equalsNoCase(name.substr(0, 3), "COM")
        && std::all_of(name.begin() + 3, name.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
        const int number = textToInt(name.substr(3));
        if (number >= 1)
            return "/dev/ttyS" + std::to_string(number - 1);
    }
    return "/dev/" + std::string(name);
}

int LinkTiming::scaled(int ms) const
{
    return static_cast<int>(std::lround(ms * timeoutScale));
}

CSerialPort::CSerialPort()
    : m_portName(kDefaultPort), m_readBuffer(kMaxFrameLength), m_writeBuffer(kMaxFrameLength),
      m_failureTexts{msg::kWaitCommEventFailed, msg::kGetOverlappedResultFailed}
{
}

CSerialPort::~CSerialPort()
{
    stopThreads();
    if (m_transport)
        m_transport->close();
}

void CSerialPort::LoadSettings(const Profile &profile)
{
    SetPortName(profile.getString(kSettingsSection, kPortValue, kDefaultPort));
    m_baudRate = profile.getInt(kSettingsSection, kBaudRateValue, kDefaultBaudRate);
}

void CSerialPort::SetPortName(std::string_view name)
{
    std::string stored(name);
    if (!stored.empty() && stored.front() != '/')
        std::erase(stored, ':');
    m_portName = std::move(stored);
}

std::string CSerialPort::devicePath() const
{
    return devicePathOfPort(m_portName);
}

void CSerialPort::pump() const
{
    if (m_pump)
        m_pump();
}

bool CSerialPort::lostDevice()
{
    if (!m_open)
        return false;
    if (!m_hungUp && m_transport && m_transport->hungUp())
        m_hungUp = true;
    return m_hungUp;
}

void CSerialPort::tellDeviceGone() const
{
    // The reader notes the loss first (the port shows closed from then on) and queues its
    // report right after: the report is waited for that moment, then the pump hands it on.
    const Deadline until = LinkClock::now() + std::chrono::milliseconds(100);
    while (deviceGone() && !m_hangUpReported && LinkClock::now() < until)
        std::this_thread::yield();
    pump();
}

std::chrono::milliseconds CSerialPort::capFor(std::size_t bytes) const
{
    return longestLineTime(bytes, m_lineBaudRate);
}

int CSerialPort::Open(Prompter &prompter)
{
    if (isOpen())
        return 1;
    if (m_open) {
        // The device hung up: let go of the old connection before opening anew.
        stopThreads();
        if (m_transport)
            m_transport->close();
        m_transport.reset();
        m_open = false;
    }
    const std::string path = devicePath();
    if (!isAcceptedBaudRate(m_baudRate)) {
        prompter.show(PromptIcon::Error, msg::kUnexpectedBaudRate);
        return 0;
    }
    auto opened = SerialTransport::open(path, m_baudRate);
    switch (opened.error) {
    case SerialTransport::OpenError::None:
        break;
    case SerialTransport::OpenError::InUse:
        prompter.show(PromptIcon::Error, formatText(msg::kPortInUse, m_portName.c_str()));
        return 0;
    case SerialTransport::OpenError::OpenFailed:
        prompter.show(PromptIcon::Error, withPortErrorReason(formatText(msg::kCouldNotOpenPort, m_portName.c_str(),
                                                                        opened.errorCode),
                                                             opened.errorCode));
        return 0;
    case SerialTransport::OpenError::ReadSettingsFailed:
        prompter.show(PromptIcon::Error,
                      withPortErrorReason(formatText(msg::kErrorReadingDcb, opened.errorCode), opened.errorCode));
        return 0;
    case SerialTransport::OpenError::WriteSettingsFailed:
        prompter.show(PromptIcon::Error,
                      withPortErrorReason(formatText(msg::kErrorInSetCommState, opened.errorCode), opened.errorCode));
        return 0;
    }
    m_replyTimeoutMs = replyTimeoutFor(m_baudRate);
    m_lineBaudRate = m_baudRate;
    if (opened.rateNotSettable)
        prompter.show(PromptIcon::Warning, formatText(msg::kBaudRateNotSupported, m_baudRate));

    m_transport = std::move(opened.transport);
    {
        std::lock_guard lock(m_mutex);
        m_untakenReplies.clear();
        m_receiving = false;
        m_writePending = false;
        m_writing = false;
    }
    m_stopping = false;
    m_hungUp = false;
    m_hangUpReported = false;
    {
        std::lock_guard lock(m_reportMutex);
        m_goneReported = false;
    }
    // Numbered before the threads start: their reports carry it.
    static std::atomic<std::uint64_t> openings{0};
    m_connection = ++openings;
    m_reader = std::thread(&CSerialPort::readerLoop, this);
    m_writer = std::thread(&CSerialPort::writerLoop, this);
    m_open = true;
    return 1;
}

void CSerialPort::stopThreads()
{
    m_stopping = true;
    if (m_transport)
        m_transport->shutdown();
    {
        std::lock_guard lock(m_mutex);
        m_writeRequested.notify_all();
    }
    if (m_reader.joinable())
        m_reader.join();
    if (m_writer.joinable())
        m_writer.join();
    // A frame the writer never took is not going out: a wait for its reply runs its time.
    std::lock_guard lock(m_mutex);
    m_writePending = false;
    m_writing = false;
}

int CSerialPort::Close(Prompter &prompter)
{
    stopThreads();
    if (!m_transport)
        return 2;
    const int error = m_transport->close();
    m_transport.reset();
    m_open = false;
    m_hungUp = false;
    m_hangUpReported = false;
    if (error != 0) {
        prompter.show(PromptIcon::Error, formatText(msg::kPortCouldNotBeClosed, error));
        return 0;
    }
    return 1;
}

void CSerialPort::SendCommand(const CRemoteCommand &command, Prompter &prompter)
{
    if (!isOpen()) {
        {
            std::lock_guard lock(m_mutex);
            m_untakenReplies.clear();
        }
        prompter.show(PromptIcon::Information, msg::kPortIsClosed);
        return;
    }
    bool frameInProgress = false;
    std::size_t repliesNotTaken = 0;
    {
        std::lock_guard lock(m_mutex);
        repliesNotTaken = m_untakenReplies.size();
        m_untakenReplies.clear();
        ++m_generation;
        frameInProgress = m_receiving;
    }
    // A frame the reader is still gathering belongs to an earlier command: wake the reader
    // so that it lets go of it, and drop what the line has brought so far. Both happen before
    // the writer may put the new command on the line.
    if (frameInProgress)
        m_transport->wakeReader();
    const bool bytesPending = m_transport->purge();
    m_inputDropped += repliesNotTaken + (frameInProgress || bytesPending ? 1 : 0);
    {
        std::lock_guard lock(m_mutex);
        m_SendCmd = command;
        m_writePending = true;
    }
    m_writeRequested.notify_one();
}

CSerialPort::WaitResult CSerialPort::WaitForReply(int timeoutMs, const std::atomic<bool> *cancel)
{
    const std::chrono::milliseconds timeout(m_timing.scaled(timeoutMs));
    Deadline deadline = LinkClock::now() + timeout;
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (!m_untakenReplies.empty())
            return WaitResult::Reply;
        if (cancel && cancel->load())
            return WaitResult::Cancelled;
        if (m_hungUp)
            return WaitResult::DeviceGone;
        // The analyzer's time starts once the frame is out: a writer thread that a busy
        // machine ran late takes none of it.
        const bool frameGoingOut = m_writePending || m_writing;
        if (!frameGoingOut)
            deadline = std::max(deadline, m_lastWriteEnded + timeout);
        const auto now = LinkClock::now();
        bool replyArriving = m_receiving && m_receivingGeneration == m_generation;
        if (now >= deadline && !replyArriving && !frameGoingOut) {
            // Bytes that came in time and that the reader has not got to yet are a reply on
            // its way in; a line that keeps bringing bytes no frame is made of is given up on
            // after the time once more.
            lock.unlock();
            replyArriving = now < deadline + timeout && m_transport && m_transport->inputWaiting();
            lock.lock();
            if (!replyArriving)
                return m_untakenReplies.empty() ? WaitResult::TimedOut : WaitResult::Reply;
        }
        lock.unlock();
        pump();
        lock.lock();
        if (!m_untakenReplies.empty())
            continue;
        const auto slice = replyArriving || frameGoingOut
                               ? kPumpSlice
                               : std::min<LinkClock::duration>(kPumpSlice, deadline - LinkClock::now());
        if (slice > LinkClock::duration::zero())
            m_replyArrived.wait_for(lock, slice, [this] { return !m_untakenReplies.empty(); });
    }
}

ReplySummary CSerialPort::replySummary() const
{
    std::lock_guard lock(m_mutex);
    return summarizeReply(m_ReplyCmd);
}

bool CSerialPort::receivingReply() const
{
    std::lock_guard lock(m_mutex);
    return m_receiving;
}

bool CSerialPort::replyComing() const
{
    std::lock_guard lock(m_mutex);
    return !m_untakenReplies.empty() || (m_receiving && m_receivingGeneration == m_generation);
}

bool CSerialPort::inputWaiting() const
{
    return m_transport && m_transport->inputWaiting();
}

std::optional<Deadline> CSerialPort::frameOutAt() const
{
    std::lock_guard lock(m_mutex);
    if (m_writePending || m_writing)
        return std::nullopt;
    return m_lastWriteEnded;
}

void CSerialPort::GetReplyCommand(CRemoteCommand &into) const
{
    std::lock_guard lock(m_mutex);
    into = m_ReplyCmd;
}

bool CSerialPort::takeReply(ReplySummary &summary, CRemoteCommand *into)
{
    std::lock_guard lock(m_mutex);
    if (m_untakenReplies.empty())
        return false;
    const std::vector<std::uint8_t> received = std::move(m_untakenReplies.front());
    m_untakenReplies.pop_front();
    CRemoteCommand &reply = into ? *into : m_takenReply;
    parseReply(received, reply);
    summary = summarizeReply(reply);
    return true;
}

void CSerialPort::setReplyNotifier(std::function<void()> notify)
{
    std::lock_guard lock(m_replyNotifyMutex);
    m_notifyReply = std::move(notify);
}

void CSerialPort::notifyReply()
{
    std::lock_guard lock(m_replyNotifyMutex);
    if (m_notifyReply)
        m_notifyReply();
}

std::vector<SerialReport> CSerialPort::takeReports()
{
    std::lock_guard lock(m_reportMutex);
    return std::exchange(m_reports, {});
}

void CSerialPort::setReportNotifier(std::function<void()> notify)
{
    std::lock_guard lock(m_reportMutex);
    m_notifyReport = std::move(notify);
}

void CSerialPort::queueReport(SerialReport report)
{
    report.connection = m_connection;
    {
        std::lock_guard lock(m_reportMutex);
        // The writer and the reader may each run into a device that went away: one loss is
        // told once.
        if (meansDeviceGone(report.errorCode)) {
            if (m_goneReported)
                return;
            m_goneReported = true;
        }
        m_reports.push_back(std::move(report));
    }
    notifyReport();
}

void CSerialPort::notifyReport()
{
    // Called under the lock, so that setReportNotifier waits for a notification in
    // progress and the notifier's owner can go right after it.
    std::lock_guard lock(m_reportMutex);
    if (m_notifyReport)
        m_notifyReport();
}

void CSerialPort::writerLoop()
{
    for (;;) {
        std::size_t length = 0;
        {
            std::unique_lock lock(m_mutex);
            m_writeRequested.wait(lock, [this] { return m_writePending || m_stopping; });
            if (m_stopping)
                return;
            m_writePending = false;
            m_writing = true;
            const auto frame = m_SendCmd.frame();
            std::copy(frame.begin(), frame.end(), m_writeBuffer.begin());
            length = frame.size();
        }
        const auto result = length == 0 ? IoResult{}
                                        : m_transport->write(std::span(m_writeBuffer).first(length),
                                                             LinkClock::now() + capFor(length));
        {
            std::lock_guard lock(m_mutex);
            m_writing = false;
            m_lastWriteEnded = LinkClock::now();
        }
        if (length == 0)
            continue;
        if (result.status == LinkStatus::Cancelled)
            return;
        if (result.status == LinkStatus::Io) {
            ++m_ioFailures;
            queueReport({0, result.error,
                         withPortErrorReason(formatText(msg::kWriteFileFailed, result.error), result.error)});
        } else if (result.status == LinkStatus::Timeout) {
            ++m_ioFailures;
            queueReport({0, ETIMEDOUT,
                         withPortErrorReason(formatText(msg::kWriteFileFailed, ETIMEDOUT), ETIMEDOUT)});
        }
    }
}

CSerialPort::ReadOutcome CSerialPort::readPart(std::span<std::uint8_t> into, std::size_t &got, Deadline until,
                                                std::uint64_t generation)
{
    got = 0;
    const std::chrono::milliseconds gap(m_timing.quietGapMs);
    for (;;) {
        const auto result = m_transport->read(into.subspan(got), until, gap);
        got += result.count;
        if (result.status == LinkStatus::Io) {
            // The reader stops here as it does for a device that went away.
            ++m_ioFailures;
            m_hungUp = true;
            queueReport({0, result.error,
                         withPortErrorReason(formatText(m_failureTexts.readFailed, result.error), result.error)});
            m_hangUpReported = true;
            return ReadOutcome::Failed;
        }
        if (result.status != LinkStatus::Cancelled)
            return ReadOutcome::Done;
        if (m_stopping)
            return ReadOutcome::Failed;
        std::lock_guard lock(m_mutex);
        if (generation != m_generation)
            return ReadOutcome::Stale;
        // A wake meant for a frame that has ended since: go on reading this one.
    }
}

void CSerialPort::keepReply(std::span<const std::uint8_t> received)
{
    if (m_untakenReplies.size() == kRepliesKept) {
        m_untakenReplies.pop_front();
        ++m_inputDropped;
    }
    m_untakenReplies.emplace_back(received.begin(), received.end());
}

void CSerialPort::readerLoop()
{
    auto clearReceiving = [this] {
        std::lock_guard lock(m_mutex);
        m_receiving = false;
    };
    while (!m_stopping) {
        const auto waited = m_transport->waitReadable(Deadline::max());
        if (waited.status == LinkStatus::Cancelled)
            continue;
        if (waited.status == LinkStatus::Io) {
            // The device went away (a pseudo-terminal whose other end closed): tell the user
            // once and stop reading. The port counts as closed from now on, so senders are
            // told so at once and Connect opens it again.
            ++m_ioFailures;
            m_hungUp = true;
            queueReport({0, waited.error,
                         withPortErrorReason(formatText(m_failureTexts.waitFailed, waited.error), waited.error)});
            m_hangUpReported = true;
            return;
        }
        std::uint64_t generation = 0;
        {
            std::lock_guard lock(m_mutex);
            generation = m_generation;
            m_receiving = true;
            m_receivingGeneration = generation;
        }

        const auto buffer = std::span<std::uint8_t>(m_readBuffer);
        std::size_t got = 0;
        // The analyzer may send slower than its line carries: a reply is read for as long as
        // it keeps coming, bounded at the slowest rate (link/reply_time.h).
        auto outcome =
            readPart(buffer.first(kFrameHeadSize), got, LinkClock::now() + longestReplyTime(kFrameHeadSize), generation);
        if (outcome == ReadOutcome::Failed) {
            clearReceiving();
            return;
        }
        if (outcome == ReadOutcome::Stale || got < kFrameHeadSize) {
            clearReceiving();
            continue;
        }
        std::uint32_t length = 0;
        readU32At(buffer, 1, length);
        if (!m_acceptance.accepts(buffer[0], length)) {
            // Not a frame head this port takes: drop the line's input and resynchronise
            // on the next reply.
            m_transport->purge();
            clearReceiving();
            continue;
        }
        const std::size_t bodySize = length - kFrameHeadSize;
        outcome = readPart(buffer.subspan(kFrameHeadSize, bodySize), got, LinkClock::now() + longestReplyTime(bodySize),
                           generation);
        if (outcome == ReadOutcome::Failed) {
            clearReceiving();
            return;
        }
        if (outcome == ReadOutcome::Stale || (m_acceptance.dropIncomplete && got < bodySize)) {
            clearReceiving();
            continue;
        }

        bool reported = false;
        {
            std::lock_guard lock(m_mutex);
            m_receiving = false;
            if (generation != m_generation)
                continue;
            // A body cut short leaves the frame shorter than its length field: parseReply
            // counts it as a reply with a bad checksum, so the sender tries again.
            const auto received = buffer.first(kFrameHeadSize + got);
            const ReplyKind kind = parseReply(received, m_ReplyCmd);
            reported = kind == ReplyKind::UnknownCommand;
            if (!reported)
                keepReply(received);
        }
        if (reported) {
            // Reported before the sender wakes, so that the report is there when it looks.
            queueReport({kSerialStatusUnknownCommand, 0, {}});
            std::lock_guard lock(m_mutex);
            if (generation != m_generation)
                continue;
            keepReply(buffer.first(kFrameHeadSize + got));
        }
        m_replyArrived.notify_all();
        notifyReply();
    }
}
