#include "vdtl/comm_mgr.h"

#include "common/byte_reader.h"
#include "common/prompter.h"
#include "common/text.h"
#include "link/com_port_settings.h"
#include "link/command_codes.h"
#include "link/frame.h"
#include "link/reply_time.h"
#include "vdtl/messages.h"

#include <algorithm>
#include <vector>

namespace {
// The connection test gives the analyzer this long to answer before it reads with the
// port's own time-outs.
constexpr int kStatusAnswerMs = 1000;
// Once a reply has begun, a pause this long in it ends it: the analyzer stopped sending.
constexpr int kReplyPauseMs = 1000;
} // namespace

CCommMgr::CCommMgr(Profile &profile, Prompter &prompter)
    : m_prompter(prompter), m_serial(prompter, CSerial::Variant::Library)
{
    if (!LoadComPortSettings(profile, m_portName, m_baudRate)) {
        m_portName = kDefaultComPortName;
        m_baudRate = kDefaultComBaudRate;
    }
}

CCommMgr::~CCommMgr()
{
    m_serial.Close();
}

void CCommMgr::SetPortChoice(const std::string &portName, const std::string &baudRate)
{
    m_portName = portName;
    m_baudRate = baudRate;
}

bool CCommMgr::Connect()
{
    // The name is used as it stands: a device path is opened as given, and "COM12:" is
    // found by the port itself.
    m_serial.SetPortName(m_portName);
    if (!m_serial.Open(false, false))
        return false;
    m_serial.Configure(static_cast<std::uint32_t>(std::max(textToInt(m_baudRate), 0)));
    return m_serial.SetEventMask(CSerial::EV_RXCHAR);
}

void CCommMgr::Disconnect()
{
    m_serial.Close();
}

void CCommMgr::Trace(const std::string &line)
{
    if (trace)
        trace(line);
}

void CCommMgr::ReportError(const std::string &text, int number)
{
    m_prompter.show(PromptIcon::Warning, formatText(msg::kReportWithNumber, text.c_str(), number));
}

bool CCommMgr::WriteFrame(std::span<const std::uint8_t> frame)
{
    std::uint32_t sent = 0;
    return m_serial.Write(frame, sent) && sent == frame.size();
}

// The analyzer may send slower than its line carries (see link/reply_time.h): the frame is
// given the time it takes at the slowest rate, not at the line's.
Deadline CCommMgr::FrameDeadline(std::size_t length)
{
    const auto ms = static_cast<int>(std::min<long long>(longestReplyTime(length).count(), 1 << 24));
    return LinkClock::now() + std::chrono::milliseconds(m_serial.timing().scaled(ms));
}

std::size_t CCommMgr::ReadAll(std::span<std::uint8_t> into, Deadline until, bool &failed)
{
    std::size_t done = 0;
    failed = false;
    while (done < into.size()) {
        // Each read waits for the next bytes no longer than a pause the reply may have.
        const Deadline pauseEnds = LinkClock::now() + std::chrono::milliseconds(m_serial.timing().scaled(kReplyPauseMs));
        std::uint32_t got = 0;
        if (!m_serial.Read(into.subspan(done), got, std::min(until, pauseEnds))) {
            failed = true;
            break;
        }
        done += std::min<std::size_t>(got, into.size() - done);
        if (got == 0 || LinkClock::now() >= until)
            break;
    }
    return done;
}

int CCommMgr::WaitForReply()
{
    std::uint32_t mask = 0;
    const int waited = m_serial.WaitForEventPumping(&mask);
    // A wait that fails on a failed device has shown the port's box, which names the cause.
    if (waited == CSerial::kWaitFailed && LineLost())
        m_lossSaid = true;
    if (waited != CSerial::kWaitCharacters)
        return waited;
    return mask == CSerial::EV_RXCHAR ? kReplyOk : kReplyInvalid;
}

// --- connection test ---

void CCommMgr::TestConnection()
{
    const bool wasOpen = IsOpen();
    // A failed connect has shown its own box; there is nothing to test.
    if (!wasOpen && !Connect())
        return;
    m_serial.ClearAndPurge();

    const auto frame = buildConnectionStatusFrame(m_statusSequence++);
    std::array<std::uint8_t, kConnectionStatusReplySize> reply{};
    std::uint32_t got = 0;
    bool readOk = WriteFrame(frame);
    if (readOk) {
        // The analyzer answers within a second; the port's own time-outs then give it the
        // rest of its time, as a read after a second's pause would.
        const Deadline answer = LinkClock::now() + std::chrono::milliseconds(m_serial.timing().scaled(kStatusAnswerMs));
        readOk = m_serial.Read(reply, got, answer);
        if (readOk && got < reply.size()) {
            std::uint32_t more = 0;
            readOk = m_serial.Read(std::span(reply).subspan(got), more);
            got += more;
        }
    }

    if (!readOk)
        m_prompter.show(PromptIcon::Error, msg::kTestReadFailed);
    else if (got == 0)
        m_prompter.show(PromptIcon::Warning, msg::kRemoteNotConnected);
    else if (got < reply.size())
        m_prompter.show(PromptIcon::Warning, msg::kIncompleteData);
    else if (reply[0] != R_CONNECTION_STATUS || reply[17] != R_END_COMMAND)
        m_prompter.show(PromptIcon::Warning, msg::kIncorrectCommand);
    else if (!frameChecksumMatches(reply))
        m_prompter.show(PromptIcon::Warning, msg::kIncorrectData);
    else if (reply[kReplyStatusOffset] == R_FAIL)
        m_prompter.show(PromptIcon::Error, msg::kReceivedIncorrectly);
    else
        m_prompter.show(PromptIcon::Information, msg::kRemoteConnected);

    // Whatever came after the 18 bytes is dropped, so that it is not read as the next reply.
    m_serial.ClearAndPurge();
    if (!wasOpen)
        Disconnect();
}

// --- frames out ---

std::uint32_t CCommMgr::SendReprogram(std::uint8_t subCommand, std::uint32_t address, std::span<const std::uint8_t> data)
{
    m_frameLength = buildReprogramFrame(m_frame, m_reprogramSequence++, subCommand, address, data);
    if (m_frameLength == 0)
        return 0;
    std::uint32_t sent = 0;
    if (!m_serial.Write(lastReprogramFrame(), sent))
        return 0;
    return sent;
}

bool CCommMgr::SendReadMemory(std::uint32_t count, std::uint32_t address)
{
    m_readFrame = buildReadMemoryFrame(m_readSequence++, address, count);
    return WriteFrame(m_readFrame);
}

bool CCommMgr::SendGetLibraryAddress(std::uint8_t type)
{
    return WriteFrame(buildLibraryAddressFrame(m_addressSequence++, type));
}

// --- replies ---

int CCommMgr::ReadLibraryAddressReply(std::uint32_t &address)
{
    if (const int waited = WaitForReply(); waited != kReplyOk)
        return waited;
    std::array<std::uint8_t, kLibraryAddressReplySize> reply{};
    std::uint32_t got = 0;
    if (!m_serial.Read(reply, got, FrameDeadline(reply.size()))) {
        ReportError(msg::kErrorReadingData, 0);
        return kReplyInvalid;
    }
    if (got == kLibraryAddressReplySize) {
        if (reply[0] != R_GET_LIBRARY_ADDRESS || reply.back() != R_END_COMMAND ||
            frameLengthField(reply) != kLibraryAddressReplySize || !frameChecksumMatches(reply)) {
            m_serial.ClearAndPurge();
            return kReplyInvalid;
        }
        if (reply[kReplyStatusOffset] == R_FAIL)
            return kReplyFail;
        ByteReader r(reply);
        r.seek(8);
        address = r.u32();
        return kReplyOk;
    }
    if (got == kOldAnalyzerReplySize) {
        Trace(msg::kTraceOldInstrument);
        return kReplyOldAnalyzer;
    }
    ReportError(msg::kIncompleteData, 0);
    m_serial.ClearAndPurge();
    return kReplyInvalid;
}

int CCommMgr::ReadReprogramReply()
{
    if (const int waited = WaitForReply(); waited != kReplyOk)
        return waited;
    std::array<std::uint8_t, kReprogramReplySize> reply{};
    std::uint32_t got = 0;
    if (!m_serial.Read(reply, got, FrameDeadline(reply.size()))) {
        if (m_bCancel) {
            ReportError(msg::kCancelled1, 0);
            return kReplyCancelled;
        }
        ReportError(msg::kErrorReadingData, 0);
        return kReplyFail;
    }
    Trace(msg::kTraceReprogramReply);
    // Bytes already waiting behind the ten make the reply too long.
    bool longer = false;
    if (got == reply.size()) {
        std::array<std::uint8_t, 1> extra{};
        std::uint32_t more = 0;
        longer = m_serial.Read(extra, more, LinkClock::now()) && more > 0;
    }
    if (got != reply.size() || longer) {
        m_serial.ClearAndPurge();
        if (m_bCancel) {
            ReportError(msg::kCancelled2, 0);
            return kReplyCancelled;
        }
        ReportError(longer ? msg::kMoreData : msg::kIncompleteData, 0);
        return kReplyFail;
    }
    const bool wellFormed = reply[0] == R_REPROGRAM && reply.back() == R_END_COMMAND &&
                            frameLengthField(reply) == kReprogramReplySize;
    if (!wellFormed) {
        m_serial.ClearAndPurge();
        if (m_bCancel) {
            ReportError(msg::kCancelled4, 0);
            return kReplyCancelled;
        }
        return kReplyFail;
    }
    const bool checksumOk = frameChecksumMatches(reply);
    if (m_bCancel) {
        ReportError(msg::kCancelled3, 0);
        return kReplyCancelled;
    }
    if (!checksumOk || reply[kReplyStatusOffset] == R_FAIL)
        return kReplyFail;
    return kReplyOk;
}

int CCommMgr::ReadReply(std::uint32_t count)
{
    m_received = 0;
    if (count > kReceiveBufferSize)
        return kReplyInvalid;
    if (const int waited = WaitForReply(); waited != kReplyOk)
        return waited;
    const Deadline until = FrameDeadline(count + kReadReplyOverhead);
    std::array<std::uint8_t, kReadReplyHeadSize> head{};
    bool failed = false;
    if (ReadAll(head, until, failed) != head.size() || failed) {
        m_serial.ClearAndPurge();
        return kReplyInvalid;
    }
    const bool fail = head[kReplyStatusOffset] == R_FAIL;
    if (head[0] == R_READ_MEMORY && fail) {
        std::array<std::uint8_t, kReadReplyFailTail> tail{};
        ReadAll(tail, until, failed);
        return kReplyFail;
    }
    if (head[0] == R_REPROGRAM) {
        // The short reply form carries no data: only its R_FAIL asks for a resend.
        std::array<std::uint8_t, kReadReplyFailTail> tail{};
        ReadAll(tail, until, failed);
        if (fail)
            return kReplyFail;
        m_serial.ClearAndPurge();
        return kReplyInvalid;
    }
    if (head[0] != R_READ_MEMORY) {
        m_serial.ClearAndPurge();
        return kReplyInvalid;
    }

    // Only the reply to exactly this request is read on: its length must be the count
    // asked plus the frame around it.
    const std::uint32_t length = frameLengthField(head);
    if (length != count + kReadReplyOverhead) {
        Trace(formatText(msg::kTraceReadLength, length, count));
        m_serial.ClearAndPurge();
        return kReplyInvalid;
    }
    std::vector<std::uint8_t> frame(length);
    std::copy(head.begin(), head.end(), frame.begin());
    const std::size_t rest = ReadAll(std::span(frame).subspan(head.size()), until, failed);
    if (failed || rest != length - head.size()) {
        m_serial.ClearAndPurge();
        return kReplyInvalid;
    }
    if (frame.back() != R_END_COMMAND) {
        Trace(msg::kTraceReadEnd);
        m_serial.ClearAndPurge();
        return kReplyInvalid;
    }
    if (!frameChecksumMatches(frame)) {
        Trace(msg::kTraceReadChecksum);
        m_serial.ClearAndPurge();
        return kReplyInvalid;
    }
    ByteReader r(frame);
    r.seek(11);
    if (r.u32() != count) {
        Trace(formatText(msg::kTraceReadLength, length, count));
        m_serial.ClearAndPurge();
        return kReplyInvalid;
    }
    std::copy_n(frame.begin() + kReadReplyDataOffset, count, m_receive.begin());
    m_received = count;
    return kReplyOk;
}

int CCommMgr::ResendOnFail(std::span<const std::uint8_t> frame, const std::function<int()> &readReply)
{
    int code = kReplyFail;
    for (int attempt = 0; attempt < kResendLimit && code == kReplyFail; ++attempt) {
        m_serial.ClearAndPurge();
        if (!WriteFrame(frame))
            return kReplyInvalid;
        code = readReply();
    }
    if (code == kReplyFail)
        m_prompter.show(PromptIcon::Error, msg::kConnectionProblem);
    return code;
}
