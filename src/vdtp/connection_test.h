#pragma once
// The programmer's connection test: one R_CONNECTION_STATUS frame and its reply, waited
// for on the event loop. The Test button shows what answered ("TIX successfully
// communicating\r\nResult: SUCCESS"); the check before an upload is silent when a reply
// came and only says what went wrong.
//
// The analyzer names the part that answers by the value at bytes 7-10 of the reply: TIX
// when it is non-zero, SH4 when it is zero (also when the reply is too short to hold it).
//
// The check also settles whether the analyzer echoes the frame's sequence byte, before any
// upload frame is sent (see frame_exchange.h): a reply with another byte than the check's is
// taken only at the end of the check's wait, when none with the check's byte came. The Test
// button's reply settles it only when it carries its frame's byte.

#include "vdtp/frame_exchange.h"

#include <functional>
#include <memory>

class Prompter;
class ReplyTimer;

class CConnectionTest {
public:
    enum class Mode {
        Test,  // the Test button: 1000 ms, the result shown
        Check, // before an upload: 500 ms, silent on a reply
    };
    static constexpr int kTestWaitMs = 1000;
    static constexpr int kCheckWaitMs = 500;

    CConnectionTest(CProgrammerPort &link, Prompter &prompter, ReplyTimer &timer);
    ~CConnectionTest();

    // Starts the test. `done` is called once it has ended, with true when the caller may go
    // on: a reply with a good checksum and no other frame built meanwhile, whatever its
    // status. With the port closed it ends at once, after its message.
    void Start(Mode mode, std::function<void(bool)> done);
    bool running() const { return m_exchange.waiting(); }
    // Stops without a word (the window goes away); `done` is not called.
    void Abandon();

    void OnReplyReady();
    void OnTimeout();
    void OnPortReport();

private:
    void send();
    void replied(const ReplySummary &summary);
    void handle(CFrameExchange::Event event);
    void end(bool ok);

    CSerialPort &m_port;
    Prompter &m_prompter;
    CFrameExchange m_exchange;
    Mode m_mode = Mode::Test;
    std::function<void(bool)> m_done;
    std::unique_ptr<CRemoteCommand> m_command;
    std::unique_ptr<CRemoteCommand> m_reply;
};

// The text the Test button shows for a reply: the part, then its status.
std::string connectionTestResultText(std::uint32_t partValue, std::uint8_t status);
