#include "link/send_and_wait.h"

#include "common/byte_reader.h"
#include "common/prompter.h"
#include "common/text.h"
#include "link/analyzer_memory.h"
#include "link/messages.h"

#include <memory>

namespace {

// How one try ended. The numbers are the ones the program has always used for them
// (107, a reply that does not answer the command, is this program's own).
enum class Try {
    Success = 0,
    TimedOut = 101,
    Failed = 106,       // the analyzer answered R_FAIL
    BadReply = 107,     // wrong command echoed, counts that do not fit, or a count not asked for
    CounterMoved = 108, // another frame was built while this one waited
    BadChecksum = 109,
    Bouncing,           // a status that is neither R_SUCCESS nor R_FAIL
};

Try judgeReply(const ReplySummary &reply, const CRemoteCommand &command, std::uint8_t sequence)
{
    if (!reply.checksumGood)
        return Try::BadChecksum;
    if (currentSequence() != sequence)
        return Try::CounterMoved;
    if (reply.status == R_FAIL)
        return Try::Failed;
    if (reply.status != R_SUCCESS)
        return Try::Bouncing;
    // The analyzer echoes the command; a reply to another command, or one whose data does
    // not match what was asked, must not hand the caller stale or foreign data.
    if (!reply.intact || reply.command != command.m_cCommand
        || (command.m_cCommand == R_READ_MEMORY && reply.dataSize != command.m_nDataSize))
        return Try::BadReply;
    return Try::Success;
}

void showMessage(Prompter &owner, PromptIcon icon, const char *text, const char *caption = nullptr)
{
    owner.ask({icon, PromptButtons::Ok, text, caption ? caption : ""});
}

// The one decision after a try that brought no good reply (none in time, or one that failed):
// whether the device went away under it. Then the port's report tells the user, once, and the
// exchange ends there: no question, nothing sent again. The port is asked again, not only
// what its reader has noted: a busy machine may run the reader late, after the wait for the
// reply has already given up or judged a reply cut short by the loss.
bool endedByLostDevice(CSerialPort &port, CSerialPort::WaitResult waited)
{
    if (waited != CSerialPort::WaitResult::DeviceGone && !port.lostDevice())
        return false;
    port.tellDeviceGone();
    return true;
}

// A question of the exchange (a retry). The port's report of the device gone closes it as
// Cancel while it is open, and a device gone by the time it is answered ends the exchange
// whatever the answer: nothing follows the loss. Nothing when the device went away.
std::optional<PromptAnswer> askOfExchange(CSerialPort &port, Prompter &owner, Prompt prompt)
{
    prompt.closer = &port.exchangeQuestion();
    const PromptAnswer answer = owner.ask(prompt);
    if (endedByLostDevice(port, CSerialPort::WaitResult::TimedOut))
        return std::nullopt;
    return answer;
}

} // namespace

int SendAndWaitLoop(CSerialPort &port, const CRemoteCommand &command, std::atomic<bool> &cancel,
                    const SendAndWaitOptions &options, Prompter &owner, CRemoteCommand *reply, SendStop *stopped)
{
    const auto stop = [stopped](SendStop why, int result) {
        if (stopped)
            *stopped = why;
        return result;
    };
    const auto deviceGone = [&] {
        port.tellDeviceGone();
        return stop(SendStop::DeviceGone, SEND_ABORTED);
    };
    if (port.deviceGone())
        return deviceGone();
    if (options.checkPortOpen && !port.isOpen()) {
        showMessage(owner, PromptIcon::Warning, msg::kOpenPortFirst);
        return stop(SendStop::PortClosed, SEND_ABORTED);
    }
    // The counter already holds the value of the caller's frame.
    const std::uint8_t sequence = currentSequence();
    std::uint16_t failures = 0;
    for (;;) {
        port.pump();
        if (cancel.exchange(false))
            return stop(SendStop::CancelFlag, SEND_ABORTED);
        if (port.deviceGone())
            return deviceGone();
        port.SendCommand(command, owner);
        const auto waited = port.WaitForReply(options.timeoutMs, &cancel);
        if (waited == CSerialPort::WaitResult::Cancelled)
            continue;
        Try outcome = Try::TimedOut;
        if (waited == CSerialPort::WaitResult::Reply) {
            ReplySummary summary;
            if (reply) {
                port.GetReplyCommand(*reply);
                summary = summarizeReply(*reply);
            } else {
                summary = port.replySummary();
            }
            outcome = judgeReply(summary, command, sequence);
            if (outcome == Try::Bouncing && options.bouncingCountsAsFailure)
                outcome = Try::Failed;
            if (outcome == Try::Success)
                return SEND_SUCCESS;
        }
        // A reply cut short as the device went away, or none because it did, is no failed
        // try to send again.
        if (endedByLostDevice(port, waited))
            return stop(SendStop::DeviceGone, SEND_ABORTED);
        if (outcome == Try::Bouncing) {
            showMessage(owner, PromptIcon::Information, msg::kPortBouncing, msg::kErrorCaption);
            return stop(SendStop::Bouncing, SEND_ABORTED);
        }
        if (outcome == Try::TimedOut) {
            // Not counted as a failure: the user decides at every time-out.
            const auto answer = askOfExchange(port, owner,
                                              {PromptIcon::Question, PromptButtons::RetryCancel,
                                               msg::kHardwareNotReadyRetry, msg::kProgramCaption});
            if (!answer)
                return stop(SendStop::DeviceGone, SEND_ABORTED);
            if (*answer != PromptAnswer::Retry) {
                cancel = true;
                return stop(SendStop::NotReady, SEND_CANCELLED);
            }
        } else {
            ++failures;
        }
        if (failures >= options.failureLimit) {
            failures = 0;
            const auto answer =
                askOfExchange(port, owner,
                              {PromptIcon::Question, PromptButtons::RetryCancel,
                               formatText(msg::kCommandFailedTimes, options.failureLimit), msg::kCommandFailedCaption});
            if (!answer)
                return stop(SendStop::DeviceGone, SEND_ABORTED);
            if (*answer != PromptAnswer::Retry) {
                cancel = true;
                return stop(SendStop::CommandFailed, SEND_ABORTED);
            }
        }
    }
}

int CSerialPort::SendAndWait(const CRemoteCommand &command, std::atomic<bool> &cancel, int timeoutMs,
                             int failureLimit, Prompter &owner, CRemoteCommand *reply)
{
    SendAndWaitOptions options;
    options.timeoutMs = timeoutMs;
    options.failureLimit = failureLimit;
    return SendAndWaitLoop(*this, command, cancel, options, owner, reply);
}

int SendRemoteCommand(CSerialPort &port, const CRemoteCommand &command, Prompter &owner, CRemoteCommand *reply)
{
    std::atomic<bool> cancel{false};
    SendAndWaitOptions options;
    options.timeoutMs = 5000;
    options.failureLimit = 5;
    return SendAndWaitLoop(port, command, cancel, options, owner, reply);
}

int CRemoteCmdHelper::SendAndWait(const CRemoteCommand &command, CRemoteCommand *reply)
{
    SendAndWaitOptions options;
    options.timeoutMs = static_cast<int>(m_nReplyTimeout);
    options.failureLimit = 5;
    options.bouncingCountsAsFailure = true;
    return SendAndWaitLoop(m_port, command, m_bCancel, options, m_owner, reply);
}

int RunConnectionTest(CSerialPort &port, Prompter &owner, const ConnectionTestStyle &style)
{
    if (!port.isOpen()) {
        showMessage(owner, PromptIcon::Information, msg::kPleaseOpenThePort, msg::kPortClosedCaption);
        return 0;
    }
    auto command = std::make_unique<CRemoteCommand>();
    command->m_cCommand = R_CONNECTION_STATUS;
    command->BuildFrame(owner);
    const std::uint8_t sequence = currentSequence();
    port.SendCommand(*command, owner);
    const auto waited = port.WaitForReply(style.waitMs);
    const ReplySummary reply = waited == CSerialPort::WaitResult::Reply ? port.replySummary() : ReplySummary{};
    // A device gone while the test waited, or as its reply came cut short: the port's report
    // says so.
    if ((waited != CSerialPort::WaitResult::Reply || !reply.checksumGood) && endedByLostDevice(port, waited))
        return 0;
    if (waited != CSerialPort::WaitResult::Reply) {
        showMessage(owner, PromptIcon::Warning, msg::kHardwareNotReady);
        return 0;
    }
    if (!reply.checksumGood) {
        showMessage(owner, PromptIcon::Warning, msg::kInvalidChecksum, msg::kChecksumErrorCaption);
        return 1;
    }
    // A reply echoing another command answers some earlier question, not this one.
    if (currentSequence() != sequence || (reply.status == R_SUCCESS && reply.command != R_CONNECTION_STATUS)) {
        showMessage(owner, PromptIcon::Information, msg::kCommandIdMismatch, msg::kErrorCaption);
        return 0;
    }
    if (reply.status == R_FAIL || (reply.status == R_SUCCESS && !reply.intact)) {
        showMessage(owner, PromptIcon::Error, msg::kConnectedCommandFailed, msg::kErrorCaption);
        return 0;
    }
    if (reply.status != R_SUCCESS) {
        showMessage(owner, PromptIcon::Information, msg::kPortBouncing,
                    style.bouncingCaption ? style.bouncingCaption : msg::kProgramCaption);
        return 1;
    }
    if (reply.deviceStatus != 0) {
        showMessage(owner, PromptIcon::Warning, msg::kDeviceNotReady, msg::kRemoteDeviceStatusCaption);
        return 0;
    }
    if (style.announceSuccess)
        showMessage(owner, PromptIcon::Information, msg::kHardwareCommunicating, msg::kProgramCaption);
    return 1;
}

int TestRemoteConnection(CSerialPort &port, Prompter &owner)
{
    return RunConnectionTest(port, owner, ConnectionTestStyle{});
}

void CRemoteCmdHelper::TestConnection()
{
    ConnectionTestStyle style;
    style.announceSuccess = true;
    RunConnectionTest(m_port, m_owner, style);
}

int CheckCalibrationTagWith(const SendAndWaitFunction &send, Prompter &owner)
{
    auto command = std::make_unique<CRemoteCommand>();
    command->m_cCommand = R_READ_MEMORY;
    command->m_nAddress = kFirmwareTagAddress;
    command->m_nDataSize = kFirmwareTagSize;
    if (!command->BuildFrame(owner))
        return -1;
    auto reply = std::make_unique<CRemoteCommand>();
    if (send(*command, reply.get()) != SEND_SUCCESS)
        return -1;
    std::uint32_t tag = 0;
    if (!readU32At(reply->data(), 0, tag))
        return -1;
    return tag == kOlderLayoutTag ? 0 : 1;
}

int CheckCalibrationTag(CSerialPort &port, Prompter &owner)
{
    return CheckCalibrationTagWith(
        [&](const CRemoteCommand &command, CRemoteCommand *reply) {
            return SendRemoteCommand(port, command, owner, reply);
        },
        owner);
}

int CRemoteCmdHelper::CheckCalibrationTag()
{
    return CheckCalibrationTagWith(
        [&](const CRemoteCommand &command, CRemoteCommand *reply) { return SendAndWait(command, reply); }, m_owner);
}

std::optional<std::uint32_t> GetLibraryAddress(CSerialPort &port, int areaType, Prompter &owner)
{
    auto command = std::make_unique<CRemoteCommand>();
    command->m_cCommand = R_GET_LIBRARY_ADDRESS;
    command->m_cAreaType = static_cast<std::uint8_t>(areaType);
    if (!command->BuildFrame(owner))
        return std::nullopt;
    auto reply = std::make_unique<CRemoteCommand>();
    if (SendRemoteCommand(port, *command, owner, reply.get()) != SEND_SUCCESS)
        return std::nullopt;
    return reply->m_cAreaStatus == kAreaPresent ? reply->m_nAddress : 0;
}
