/*
 * Runs one R_CONNECTION_STATUS exchange through a CFrameExchange and reports how it ended through
 * a callback held in m_done. Start builds the frame and sends it; the owner then routes reply,
 * timeout and port events to OnReplyReady, OnTimeout and OnPortReport, which feed the exchange and
 * act on the event it returns. A reply goes to replied, which ends the test. LineQuiet and
 * SendAgain resend the same frame, and TimedOut or LinkFailed end the test with a warning. end
 * moves the callback out before calling it, so a later end finds nothing to call.
 */
#include "vdtp/connection_test.h"

#include "common/byte_reader.h"
#include "common/prompter.h"
#include "common/text.h"
#include "link/messages.h"
#include "vdtp/messages.h"
#include "vdtp/programmer_port.h"

namespace {

constexpr std::size_t kPartValueOffset = 7;

// Shows an Ok-only message; its answer is not used.
void tell(Prompter &prompter, PromptIcon icon, const std::string &text, const char *caption = "")
{
    prompter.ask({icon, PromptButtons::Ok, text, caption});
}

} // namespace

std::string connectionTestResultText(std::uint32_t partValue, std::uint8_t status)
{
    // R_FAIL and R_SUCCESS get their own texts and any other status byte gets the null text; for
    // example, part value 1 with R_SUCCESS gives "TIX" and the success text.
    const char *result = status == R_FAIL ? msg::kResultFail : status == R_SUCCESS ? msg::kResultSuccess : msg::kResultNull;
    return formatText(msg::kPartCommunicating, partValue != 0 ? "TIX" : "SH4", result);
}

CConnectionTest::CConnectionTest(CProgrammerPort &link, Prompter &prompter, ReplyTimer &timer)
    : m_port(link.port()), m_prompter(prompter), m_exchange(link, timer)
{
}

CConnectionTest::~CConnectionTest() = default;

void CConnectionTest::Start(Mode mode, std::function<void(bool)> done)
{
    // Any exchange still running from an earlier start is stopped before the mode and callback are
    // replaced.
    m_exchange.stop();
    m_mode = mode;
    m_done = std::move(done);
    // With the port closed, done(false) runs inside Start, before Start returns.
    if (!m_port.isOpen()) {
        tell(m_prompter, PromptIcon::Warning, msg::kSerialPortNotOpen, msg::kPortSettingsCaption);
        end(false);
        return;
    }
    // Both records are made on the first start and reused by later ones.
    if (!m_command) {
        m_command = std::make_unique<CRemoteCommand>();
        m_reply = std::make_unique<CRemoteCommand>();
    }
    // The frame is built once per start; every resend from handle sends this same frame.
    m_command->m_cCommand = R_CONNECTION_STATUS;
    m_command->BuildFrame(m_prompter);
    m_exchange.setTestOnly(mode == Mode::Test);
    send();
}

void CConnectionTest::send()
{
    // Test waits 1000 ms, Check 500 ms.
    m_exchange.send(*m_command, m_mode == Mode::Test ? kTestWaitMs : kCheckWaitMs, m_prompter);
}

void CConnectionTest::Abandon()
{
    m_exchange.stop();
    // Cleared so that no later end can call the abandoned caller.
    m_done = nullptr;
}

void CConnectionTest::OnReplyReady()
{
    ReplySummary summary;
    // Events other than Reply are ignored here and the wait goes on.
    if (m_exchange.onReplyReady(summary, m_reply.get()) == CFrameExchange::Event::Reply)
        replied(summary);
}

void CConnectionTest::replied(const ReplySummary &summary)
{
    // The status byte is not checked: a reply with a good checksum and an unmoved counter ends
    // with true even when it says R_FAIL.
    if (!summary.checksumGood) {
        tell(m_prompter, PromptIcon::Warning, msg::kInvalidChecksum, msg::kChecksumErrorCaption);
        end(false);
        return;
    }
    if (m_exchange.counterMoved()) {
        tell(m_prompter, PromptIcon::Information, msg::kCommandIdMismatch, msg::kErrorCaption);
        end(false);
        return;
    }
    if (m_mode == Mode::Test) {
        std::uint32_t partValue = 0;
        // The trailer is cut off first, so the checksum and end byte are never read as the part
        // value.
        readU32At(m_reply->frame().first(m_reply->frame().size() - kFrameTrailerSize), kPartValueOffset, partValue);
        tell(m_prompter, PromptIcon::Information, connectionTestResultText(partValue, summary.status),
             msg::kRemoteDeviceStatusCaption);
    }
    end(true);
}

void CConnectionTest::OnTimeout()
{
    // The check's wait may end with the reply it held back (another byte than its own).
    ReplySummary summary;
    // Only a reply held back during the wait arrives as Reply here; every other event goes to
    // handle.
    const auto event = m_exchange.onTimeout(&summary);
    if (event == CFrameExchange::Event::Reply)
        replied(summary);
    else
        handle(event);
}

void CConnectionTest::OnPortReport()
{
    handle(m_exchange.onPortReport());
}

void CConnectionTest::handle(CFrameExchange::Event event)
{
    if (event == CFrameExchange::Event::LineQuiet || event == CFrameExchange::Event::SendAgain) {
        send();
        return;
    }
    // Events other than these four leave the wait running.
    if (event != CFrameExchange::Event::TimedOut && event != CFrameExchange::Event::LinkFailed)
        return;
    tell(m_prompter, PromptIcon::Warning, msg::kHardwareNotResponding);
    end(false);
}

void CConnectionTest::end(bool ok)
{
    // The callback may start the next machine, or destroy this one's owner: take it first.
    auto done = std::move(m_done);
    m_done = nullptr;
    if (done)
        done(ok);
}
