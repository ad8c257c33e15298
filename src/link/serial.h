#pragma once
// CSerial: the small serial port of the library editor and the remote control. It opens,
// configures, waits, reads, writes, purges and closes one device; it knows nothing of frames.
// The library editor drives it from the GUI thread and waits with its pump running; the
// remote control's receive thread waits and reads on it while its state sender and the GUI
// thread write.
//
// It stands on the link's one transport. Reads end as the line settings of Configure say:
// a read of n bytes gives up 500 + 100 * n ms after it began, or 100 ms after the last byte
// once bytes have come, and then succeeds with what it got. Every failure of the device is
// reported at once through the prompter (the library editor's "text code" form, or the
// remote control's "text\nError Code: code"), and turned into a false result. The prompter
// must be one that any thread may call when a thread other than the GUI's waits or reads.
//
// Open, Configure, Close and the settings run on one thread at a time; Read and the waits
// on one other thread; Write on any thread (whole writes are serialised). CancelWaits ends
// the waits and reads of the other thread before a Close.

#include "link/serial_port.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class Prompter;
class SerialTransport;

class CSerial {
public:
    // The two programs' forms of the class: the library editor keeps port names as given and
    // reports "text code"; the remote control drops the ':' of a port name and reports
    // "text\nError Code: code".
    enum class Variant { Library, Remote };

    // The event a wait reports: characters have arrived.
    static constexpr std::uint32_t EV_RXCHAR = 0x0001;

    // Results of WaitForEventPumping.
    static constexpr int kWaitCharacters = 0;
    static constexpr int kWaitNoAnswer = 2;
    static constexpr int kWaitClose = 16;
    static constexpr int kWaitQuit = 18;
    static constexpr int kWaitFailed = -2;

    // The analyzer has this long to start answering a pumping wait.
    static constexpr int kAnswerTimeoutMs = 5000;

    // What the pump saw while it ran: the user asked to close the window or to quit. The
    // pumping wait ends on either, with the request taken from the queue.
    enum class PumpOutcome { Continue, CloseRequested, QuitRequested };

    explicit CSerial(Prompter &prompter, Variant variant = Variant::Library);
    ~CSerial();
    CSerial(const CSerial &) = delete;
    CSerial &operator=(const CSerial &) = delete;

    // The library editor stores the name as given; the remote control removes every ':'
    // from a name that is not a path ("COM1:" becomes "COM1"). Paths keep every byte.
    void SetPortName(std::string_view name);
    const std::string &GetPortName() const { return m_portName; }
    // The device the name stands for: a path is itself, "COMn" or "COMn:" is
    // /dev/ttyS(n-1), "\\.\COMn" too, any other name lies under /dev.
    std::string DevicePath() const;

    // Opens the device for exclusive use. bNonOverlapped only says the open is a short probe
    // (the same device either way here). On failure "Unable to open " + name + the system
    // code, unless bQuiet.
    bool Open(bool bNonOverlapped, bool bQuiet);
    // 8N1 without any flow control at `baud` (9600 for a rate the analyzer never uses), and
    // the read and write time-outs. Not open: true without touching anything.
    bool Configure(std::uint32_t baud);
    // The rate Configure gives for `baud`.
    static std::uint32_t ChooseBaudRate(std::uint32_t baud);
    std::uint32_t baudRate() const { return m_baudRate; }
    bool SetEventMask(std::uint32_t mask);

    // Waits for characters while the pump keeps the GUI alive: kWaitCharacters (mask set
    // to EV_RXCHAR), kWaitNoAnswer after 5000 ms without a byte (a box has been shown),
    // kWaitClose or kWaitQuit when the pump saw the user close or quit, kWaitFailed on a
    // device failure (a box has been shown), on a closed port and after CancelWaits.
    int WaitForEventPumping(std::uint32_t *mask);
    // Waits without a limit for characters: true when they are there (mask set to
    // EV_RXCHAR); false on a closed port, after CancelWaits, and on a device failure (after
    // a box).
    bool WaitForEvent(std::uint32_t *mask);

    // Closed port: true without any system call and `got`/`sent` untouched. A read that
    // runs out of time succeeds with fewer bytes; callers compare. A failure purges the
    // port and returns false without a box.
    bool Read(std::span<std::uint8_t> buffer, std::uint32_t &got);
    // The same read, given up at `until` at the latest: a frame that trickles in or stops
    // half way cannot hold its reader beyond the frame's own time.
    bool Read(std::span<std::uint8_t> buffer, std::uint32_t &got, Deadline until);
    bool Write(std::span<const std::uint8_t> bytes, std::uint32_t &sent);
    // The same write for a way out of the program, which must end by `giveUp` whatever
    // holds the port: its locks are only tried (the thread that ends the program may be
    // the one inside a write, as when a fatal error comes there), and the write is given
    // up at `giveUp` at the latest.
    bool WriteBefore(std::span<const std::uint8_t> bytes, std::uint32_t &sent, Deadline giveUp);

    // Drops what has been received and not yet read.
    void ClearAndPurge();
    // False when the device has failed for good (a hung-up line); true while it still
    // works or when nothing is open.
    bool ClearErrors();
    // Always true; closing twice is harmless.
    bool Close();
    bool IsOpen() const { return m_open; }
    // The open device's descriptor, -1 when nothing is open. It stays valid until Close.
    int Descriptor() const;

    // The rates from 19200 up that the open device takes, fastest first ("128000",
    // "115200", "57600", "56000", "38400", "19200"). Closed: true and nothing added.
    bool GetSupportedBauds(std::vector<std::string> &out);

    void ReportError(const std::string &text, int code);

    // Makes the waits and reads of another thread return false at once, and every later
    // one until the port is opened again. Call before joining a thread that uses the port,
    // then Close.
    void CancelWaits();

    void setPump(std::function<PumpOutcome()> pump) { m_pump = std::move(pump); }
    // Scales every time-out (not the 100 ms gap between bytes) so tests run in milliseconds.
    LinkTiming &timing() { return m_timing; }

private:
    std::shared_ptr<SerialTransport> transport() const;
    // Under m_writeMutex.
    bool writeOn(SerialTransport &line, std::span<const std::uint8_t> bytes, std::uint32_t &sent, Deadline until);

    Prompter &m_prompter;
    Variant m_variant;
    std::string m_portName = "COM1:";
    std::uint32_t m_baudRate = 0;
    std::uint32_t m_eventMask = 0;
    std::atomic<bool> m_open{false};
    LinkTiming m_timing;
    std::function<PumpOutcome()> m_pump;

    mutable std::mutex m_transportMutex; // guards the pointer, not the device
    std::shared_ptr<SerialTransport> m_transport;
    std::mutex m_writeMutex;             // one whole write at a time
};
