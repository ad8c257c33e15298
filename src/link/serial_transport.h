#pragma once
// The byte layer of the link: one serial line, its bytes and deadlines, nothing of frames.
// SerialTransport drives any termios device, pseudo-terminals included (the simulated
// analyzer is one), in raw 8N1 without flow control.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

enum class LinkStatus { Ok, Io, Timeout, Cancelled };

using LinkClock = std::chrono::steady_clock;
using Deadline = LinkClock::time_point;

struct IoResult {
    LinkStatus status = LinkStatus::Ok;
    std::size_t count = 0; // bytes moved, also when the status is not Ok
    int error = 0;         // errno for LinkStatus::Io
};

class Transport {
public:
    virtual ~Transport() = default;
    // Writes every byte unless `until` passes first.
    virtual IoResult write(std::span<const std::uint8_t> bytes, Deadline until) = 0;
    // Returns Ok as soon as a byte can be read.
    virtual IoResult waitReadable(Deadline until) = 0;
    // Reads until `into` is full, the line stays quiet for `quietGap` after the last byte (or
    // from the start when none came), or `until` passes; partial reads keep the same deadline.
    virtual IoResult read(std::span<std::uint8_t> into, Deadline until, std::chrono::milliseconds quietGap) = 0;
    // Drops whatever has been received and not yet read; true when there was something.
    virtual bool purge() = 0;
    // Bytes have been received and not yet read.
    virtual bool inputWaiting() = 0;
    // The line has hung up (a pseudo-terminal whose other end closed, a device unplugged):
    // nothing more can come on it. Asks the device now, whatever the reader has seen so far.
    virtual bool hungUp() = 0;
    // The reader's current or next wait returns Cancelled, once.
    virtual void wakeReader() = 0;
    // From now on every wait, read and write returns Cancelled at once.
    virtual void shutdown() = 0;
    // Closes the device; 0, or the errno of a failed close. Call only once the threads that
    // use the transport have ended.
    virtual int close() = 0;
};

class SerialTransport : public Transport {
public:
    enum class OpenError { None, InUse, OpenFailed, ReadSettingsFailed, WriteSettingsFailed };
    struct OpenResult {
        std::unique_ptr<SerialTransport> transport;
        OpenError error = OpenError::None;
        int errorCode = 0;
        // The line took the other settings but not this rate; it keeps the rate it had.
        bool rateNotSettable = false;
    };

    // Opens `path` for exclusive use (TIOCEXCL, and an advisory lock that holds for root as
    // well), sets raw 8N1 at `baudRate` without flow control, drops DTR and RTS, and purges.
    // close() gives the exclusive use up again.
    static OpenResult open(const std::string &path, int baudRate);
    ~SerialTransport() override;

    IoResult write(std::span<const std::uint8_t> bytes, Deadline until) override;
    IoResult waitReadable(Deadline until) override;
    IoResult read(std::span<std::uint8_t> into, Deadline until, std::chrono::milliseconds quietGap) override;
    bool purge() override;
    bool inputWaiting() override;
    bool hungUp() override;
    void wakeReader() override;
    void shutdown() override;
    int close() override;

    // The open device's descriptor (-1 once closed), for a crash's last frames, which may
    // only write() (CRemoteLink).
    int descriptor() const { return m_fd; }

    // Changes the line rate of the open device (the other settings stay). 0 on success, else
    // the errno of the call that failed; readFailed tells a failed read of the settings from
    // a refused change.
    int setBaudRate(int baudRate, bool *readFailed = nullptr);
    // Those of `candidates` the device takes, in their order; the rate set last through open
    // or setBaudRate is restored afterwards. Nothing when the settings cannot be read.
    std::vector<int> settableBaudRates(std::span<const int> candidates, bool *readFailed = nullptr);

private:
    SerialTransport(int fd, int wakeFd, int stopFd);
    enum class Ready { Device, Woken, Stopped, TimedOut, Failed };
    Ready waitFor(short events, Deadline until, bool watchWake, int &error);
    // Puts the status a wait ended with into result; true when the device is ready. A wake
    // cancels the wait it ends.
    static bool deviceReady(Ready ready, int error, IoResult &result);

    int m_fd = -1;
    int m_baudRate = 0;
    int m_wakeFd = -1; // eventfd: one-shot wake of the reader
    int m_stopFd = -1; // eventfd: written once on shutdown, never drained
    // Purges so far: counted before the input goes, so that a reader whose bytes vanished
    // between its wait and its read knows that a purge took them, not a hang-up.
    std::atomic<std::uint64_t> m_purges{0};
};

// Sets a rate that has no Bxxx constant (56000) through the kernel's arbitrary-rate call.
bool setArbitraryBaudRate(int fd, int baudRate);
