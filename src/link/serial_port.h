#pragma once
// CSerialPort: the program's one connection to the analyzer. It opens the device, runs a
// reader thread that gathers reply frames and parses them and a writer thread that writes
// command frames, and lets the GUI thread send one command at a time and wait for its reply
// while the GUI's pump keeps windows alive.
//
// The threads and the caller hand the command and reply records over under one lock, and the
// caller only ever sees a complete reply. Each command sent starts a new generation; a reply
// whose first byte came before the command was sent belongs to an earlier command and is
// dropped, so a late answer to a try that timed out is not taken for the next command's.

#include "common/prompter.h"
#include "link/remote_command.h"
#include "link/serial_transport.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class Profile;

// Every reply time-out and wait of the link goes through timeoutScale, so tests run the
// time-out paths in milliseconds. The quiet gap is a property of the line and stays as it is;
// the reader thread reads it, so it changes only while the port is closed.
struct LinkTiming {
    double timeoutScale = 1.0;
    int quietGapMs = 50;
    int scaled(int ms) const;
};

// Something the port's threads have to tell the user. The owner drains these on the GUI
// thread (see CSerialPort::takeReports); the threads never show anything themselves.
struct SerialReport {
    int statusCode = 0; // 7: a reply with a command code the program does not expect
    int errorCode = 0;  // system error code, 0 when there is none
    std::string text;   // a message of the port's threads, ready to show; empty for a status code
    // The opening of the port (connection()) whose threads made it: one taken after the
    // port was opened again is of a line that is gone.
    std::uint64_t connection = 0;
};
inline constexpr int kSerialStatusUnknownCommand = 7;

// Which reply heads the reader takes. Any other head is dropped with the input behind it,
// so the sender runs into its time-out. The default takes every command code and every
// length a frame may have.
struct ReplyAcceptance {
    std::vector<std::uint8_t> commands; // empty: any command code
    std::size_t minLength = kFrameHeadSize + 1;
    std::size_t maxLength = kMaxFrameLength;
    // A frame cut short of its length: dropped (the sender times out) instead of handed on
    // as a reply with a bad checksum (the sender counts a failed try).
    bool dropIncomplete = false;

    bool accepts(std::uint8_t command, std::size_t length) const;
};

// How the reader reports a failure of the device, each text with a %d for the system's error
// code: the wait for the line failed (the device went away), or the read of a frame did. A
// port starts with the main program's wording; a program with its own sets it. The report
// adds the system's reason in words on a line under the text.
struct ReaderFailureTexts {
    const char *waitFailed = nullptr;
    const char *readFailed = nullptr;
};

// The rates the analyzer offers: 115200, 57600, 56000, 38400 and 19200.
bool isAcceptedBaudRate(int baudRate);
// The device a port name stands for: COMn is /dev/ttyS(n-1), a path is itself, any other
// name lies under /dev.
std::string devicePathOfPort(std::string_view name);

class CSerialPort {
public:
    // Settings/COMMPort and Settings/BaudRate and their defaults.
    static constexpr const char *kSettingsSection = "Settings";
    static constexpr const char *kPortValue = "COMMPort";
    static constexpr const char *kBaudRateValue = "BaudRate";
    static constexpr const char *kDefaultPort = "COM1";
    static constexpr int kDefaultBaudRate = 115200;

    CSerialPort();
    virtual ~CSerialPort();
    CSerialPort(const CSerialPort &) = delete;
    CSerialPort &operator=(const CSerialPort &) = delete;

    // Reads the port name and baud rate from the profile; does not open.
    void LoadSettings(const Profile &profile);
    // Keeps the name as given ("COM3", "/dev/ttyUSB0"); a colon is removed from names that
    // are not paths ("COM3:" becomes "COM3").
    void SetPortName(std::string_view name);
    std::string GetPortName() const { return m_portName; }
    // The device the name stands for (devicePathOfPort).
    std::string devicePath() const;
    void setBaudRate(int baudRate) { m_baudRate = baudRate; }
    int baudRate() const { return m_baudRate; }
    // Set by Open from the baud rate (5000 ms from 115200, 12000 ms below); 0 before.
    int replyTimeoutMs() const { return m_replyTimeoutMs; }
    // False also once the device hung up (the reader saw it go away): nothing can be sent
    // on it, and Open opens it anew.
    bool isOpen() const { return m_open && !m_hungUp; }
    // The device went away under the open port: it counts as closed, and still holds the
    // device until Close or Open lets go of it.
    bool deviceGone() const { return m_open && m_hungUp; }
    // Whether the device went away, asked again after a try that brought no good reply: the
    // reader may not have got to a hang-up yet (a busy machine runs it late), so the line
    // itself is asked as well. A hang-up found so counts from then on as the reader's does
    // (the port shows closed); the reader still reports it, once, when it gets there.
    bool lostDevice();
    // Once the device went away: lets the pump hand the port's report of it to the user, so
    // that the report is told before what the caller says or does next.
    void tellDeviceGone() const;
    // Tells one opening of a device from every other in the process (0 before the first), so
    // that what a sender learned of the analyzer at the far end is kept for that opening only.
    std::uint64_t connection() const { return m_connection; }

    // 1 when open (also when it already was), 0 after a message. A port whose device hung
    // up is closed first and opened again.
    int Open(Prompter &prompter);
    // 1 closed, 2 it was not open, 0 closing failed (after a message); the threads are
    // stopped and joined before the device is closed, in every case.
    int Close(Prompter &prompter);

    // Hands the command's frame to the writer thread; when the port is closed, a message and
    // nothing is sent. Any reply still expected is forgotten and unread input is dropped.
    void SendCommand(const CRemoteCommand &command, Prompter &prompter);

    enum class WaitResult { Reply, TimedOut, Cancelled, DeviceGone };
    // Waits for the reply to the last command sent, pumping the GUI between short waits.
    // `timeoutMs` is scaled by the timing and counts from when the frame has gone out on the
    // line (the writer's own limit bounds that); a reply that has begun to arrive, or whose
    // bytes wait on the line for the reader, is waited for to its end (the reader's own
    // limits bound it). So the analyzer gets its whole time however late this program's own
    // threads run on a busy machine. `cancel`, when given and set, ends the wait, and so does
    // the device going away (no reply can come from it any more).
    WaitResult WaitForReply(int timeoutMs, const std::atomic<bool> *cancel = nullptr);
    ReplySummary replySummary() const;
    // The reader is gathering a frame.
    bool receivingReply() const;
    // A reply to the last command sent is in and not taken yet, or on its way in: a sender
    // whose time ran out meanwhile was answered in time.
    bool replyComing() const;
    // Bytes the line brought that the reader has not got to yet (a busy machine may run the
    // reader late): with the line quiet otherwise, a reply on its way in. On the thread that
    // opens and closes the port.
    bool inputWaiting() const;
    // When the frame of the last command sent was out, from which the analyzer's time counts;
    // empty while it is still going out.
    std::optional<Deadline> frameOutAt() const;
    // Copies the last complete reply into `into`.
    void GetReplyCommand(CRemoteCommand &into) const;

    // Takes the oldest reply to the last command sent that was not taken yet: false when
    // none is left. Every reply is kept until it is taken or the next command is sent (up to
    // kRepliesKept; an older one goes then), so that a stray reply that comes right behind
    // the command's own, before a busy sender got to it, never takes its place. For senders
    // that wait on their event loop instead of WaitForReply; `into`, when given, receives the
    // whole reply record.
    bool takeReply(ReplySummary &summary, CRemoteCommand *into = nullptr);
    static constexpr std::size_t kRepliesKept = 16;
    // Called on the reader thread right after a reply to the last command became ready.
    // The notifier must only post; replacing it waits for a notification in progress.
    void setReplyNotifier(std::function<void()> notify);
    // Set while the port is closed: which replies the reader takes.
    void setReplyAcceptance(ReplyAcceptance acceptance) { m_acceptance = std::move(acceptance); }
    // Set while the port is closed: how the reader words its failures.
    void setReaderFailureTexts(ReaderFailureTexts texts) { m_failureTexts = texts; }
    // Write and read failures of the device since the port was built (each also reported);
    // a sender that notes the count before it sends knows when its frame cannot arrive.
    std::uint64_t ioFailures() const { return m_ioFailures.load(); }
    // Input dropped that no sender had taken, since the port was built: a reply pushed out
    // of the kept ones before it was taken, or, at a send, each reply not taken, and a frame
    // being read or bytes not yet read (one more). A sender that must account for every
    // reply on the line watches it.
    std::uint64_t inputDropped() const { return m_inputDropped.load(); }

    // Send-and-wait on this port with the caller's cancel flag, time-out and failure limit
    // (returns 0, 100 or 101; see send_and_wait.h).
    int SendAndWait(const CRemoteCommand &command, std::atomic<bool> &cancel, int timeoutMs, int failureLimit,
                    Prompter &owner, CRemoteCommand *reply = nullptr);

    // The GUI's event pump, called between short waits; none by default.
    void setPump(std::function<void()> pump) { m_pump = std::move(pump); }
    void pump() const;
    LinkTiming &timing() { return m_timing; }
    const LinkTiming &timing() const { return m_timing; }

    std::vector<SerialReport> takeReports();
    // The question a send-and-wait on this port has open (a retry): whoever tells the user
    // the port's report of the device gone closes it first, as Cancel, so that nothing
    // offers to reach a device just said to be gone. On the GUI thread.
    PromptCloser &exchangeQuestion() { return m_exchangeQuestion; }
    // Called on the port's threads right after a report was queued; the GUI marshals it to
    // its own thread and drains the queue there. The notifier must only post: it runs
    // under the report lock. Replacing it waits for a notification in progress.
    void setReportNotifier(std::function<void()> notify);

private:
    void readerLoop();
    void writerLoop();
    void queueReport(SerialReport report);
    void notifyReport();
    void notifyReply();
    // Under m_mutex: a whole reply to the last command, for the waiting sender and for
    // takeReply.
    void keepReply(std::span<const std::uint8_t> received);
    enum class ReadOutcome { Done, Stale, Failed };
    // Reads into `into` until full, quiet or past `until`. Stale: a newer command was sent
    // meanwhile, drop the frame. Failed: the port is stopping or the device failed (reported).
    ReadOutcome readPart(std::span<std::uint8_t> into, std::size_t &got, Deadline until, std::uint64_t generation);
    // How long a write of `bytes` bytes may take on the line.
    std::chrono::milliseconds capFor(std::size_t bytes) const;
    void stopThreads();

    std::string m_portName;
    int m_baudRate = kDefaultBaudRate;
    int m_replyTimeoutMs = 0;
    int m_lineBaudRate = kDefaultBaudRate; // the rate the port was opened with; the writer's limit uses it
    bool m_open = false;
    std::uint64_t m_connection = 0;
    std::atomic<bool> m_hungUp{false}; // set by the reader when the device went away
    std::atomic<bool> m_hangUpReported{false}; // and set once it has queued its report of it
    bool m_goneReported = false; // a report of the device gone is queued for this opening (under m_reportMutex)
    LinkTiming m_timing;
    std::function<void()> m_pump;
    PromptCloser m_exchangeQuestion;

    std::unique_ptr<Transport> m_transport;
    std::thread m_reader;
    std::thread m_writer;
    std::atomic<bool> m_stopping{false};

    mutable std::mutex m_mutex;
    std::condition_variable m_replyArrived;
    std::condition_variable m_writeRequested;
    std::uint64_t m_generation = 0; // one per command sent
    bool m_receiving = false;       // the reader is inside a frame of m_receivingGeneration
    std::uint64_t m_receivingGeneration = 0;
    bool m_writePending = false;
    bool m_writing = false;         // the writer is putting the last frame taken on the line
    Deadline m_lastWriteEnded{};    // when the writer last finished with a frame
    CRemoteCommand m_SendCmd;
    CRemoteCommand m_ReplyCmd;
    // Replies to the last command not yet taken, oldest first, as received.
    std::deque<std::vector<std::uint8_t>> m_untakenReplies;
    CRemoteCommand m_takenReply; // a reply taken without a record of the caller's
    // Owned by the reader and the writer thread each, allocated once with the port.
    std::vector<std::uint8_t> m_readBuffer;
    std::vector<std::uint8_t> m_writeBuffer;

    ReplyAcceptance m_acceptance;
    ReaderFailureTexts m_failureTexts;
    std::atomic<std::uint64_t> m_ioFailures{0};
    std::atomic<std::uint64_t> m_inputDropped{0};
    std::mutex m_replyNotifyMutex; // never held together with m_mutex
    std::function<void()> m_notifyReply;

    std::mutex m_reportMutex; // taken inside m_mutex, never the other way round
    std::vector<SerialReport> m_reports;
    std::function<void()> m_notifyReport;
};
