/*
 * CSerial keeps one SerialTransport behind a shared pointer that m_transportMutex guards, and
 * every call works on its own copy from transport(). A Close on another thread can therefore empty
 * the member while calls already inside the line keep the device alive until they return. Open
 * creates the transport at 9600, and Configure then sets the wanted rate. Reads and waits work out
 * deadlines from the constants below, scaled by m_timing, and writes take m_writeMutex one whole
 * write at a time. A closed port gives neutral results, and device failures reach the user through
 * ReportError.
 */
#include "link/serial.h"

#include "common/prompter.h"
#include "common/text.h"
#include "link/messages.h"
#include "link/port_error_reason.h"
#include "link/serial_transport.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <thread>

namespace {

// The line's time-outs, as Configure sets them: a read of n bytes may take 500 + 100 * n ms
// and ends 100 ms after the last byte; a write of n bytes may take 8 + 8 * n ms.
constexpr int kReadTotalConstantMs = 500;
constexpr int kReadTotalPerByteMs = 100;
constexpr int kReadIntervalMs = 100;
constexpr int kWriteTotalConstantMs = 8;
constexpr int kWriteTotalPerByteMs = 8;
// The rate a port is opened at until Configure sets the one wanted.
constexpr int kOpenBaudRate = 9600;
// Between two runs of the pump the wait looks at the line this long.
constexpr std::chrono::milliseconds kPumpSlice{20};

// ChooseBaudRate keeps only these rates: a request for 14400 becomes 9600.
constexpr std::array<std::uint32_t, 7> kConfigurableRates{9600, 19200, 38400, 56000, 57600, 115200, 128000};
// The candidates handed to settableBaudRates, fastest first; 9600 is not among them.
constexpr std::array<int, 6> kListedRates{128000, 115200, 57600, 56000, 38400, 19200};

Deadline after(int ms)
{
    // A negative time clamps to zero, so the deadline is now and the next wait only looks.
    return LinkClock::now() + std::chrono::milliseconds(std::max(ms, 0));
}

} // namespace

CSerial::CSerial(Prompter &prompter, Variant variant) : m_prompter(prompter), m_variant(variant) {}

CSerial::~CSerial()
{
    // Closing here shuts the transport down, so a thread still waiting on it returns.
    Close();
}

void CSerial::SetPortName(std::string_view name)
{
    std::string stored(name);
    // Only the Remote form strips ':', and only from names that are not paths: "COM1:" is stored
    // as "COM1".
    if (m_variant == Variant::Remote && !stored.empty() && stored.front() != '/')
        std::erase(stored, ':');
    m_portName = std::move(stored);
}

std::string CSerial::DevicePath() const
{
    std::string name = m_portName;
    if (!name.empty() && name.front() != '/') {
        // The literal is the four characters \\.\, so "\\.\COM3:" becomes "COM3" once the ':' goes
        // too.
        if (name.rfind("\\\\.\\", 0) == 0)
            name.erase(0, 4);
        std::erase(name, ':');
    }
    return devicePathOfPort(name);
}

std::shared_ptr<SerialTransport> CSerial::transport() const
{
    // The copy taken under the lock keeps the line alive for the caller even if Close resets the
    // member meanwhile.
    std::lock_guard lock(m_transportMutex);
    return m_transport;
}

bool CSerial::Open(bool /*bNonOverlapped*/, bool bQuiet)
{
    // A second Open reopens nothing and keeps the rate Configure set.
    if (m_open)
        return true;
    auto opened = SerialTransport::open(DevicePath(), kOpenBaudRate);
    if (!opened.transport) {
        // The system code from the failed open goes into the box.
        if (!bQuiet)
            ReportError(msg::kUnableToOpen + m_portName, opened.errorCode);
        return false;
    }
    {
        // Other threads read the pointer through transport(), so it is published under the same
        // mutex.
        std::lock_guard lock(m_transportMutex);
        m_transport = std::move(opened.transport);
    }
    m_baudRate = kOpenBaudRate;
    m_open = true;
    return true;
}

std::uint32_t CSerial::ChooseBaudRate(std::uint32_t baud)
{
    const bool known = std::find(kConfigurableRates.begin(), kConfigurableRates.end(), baud) != kConfigurableRates.end();
    return known ? baud : 9600;
}

bool CSerial::Configure(std::uint32_t baud)
{
    const auto line = transport();
    // A closed port reports success, so the caller cannot tell that nothing was configured.
    if (!m_open || !line)
        return true;
    const std::uint32_t rate = ChooseBaudRate(baud);
    bool readFailed = false;
    if (const int error = line->setBaudRate(static_cast<int>(rate), &readFailed); error != 0) {
        // readFailed tells a failure to read the current settings from a failure to apply the new
        // rate.
        ReportError(readFailed ? msg::kWhileRetrievingPortSettings : msg::kWhileConfiguringPort, error);
        return false;
    }
    m_baudRate = rate;
    return true;
}

bool CSerial::SetEventMask(std::uint32_t mask)
{
    // Arriving characters are the only event the line reports here.
    m_eventMask = mask;
    return true;
}

int CSerial::WaitForEventPumping(std::uint32_t *mask)
{
    const auto line = transport();
    if (!m_open || !line)
        return kWaitFailed;
    const Deadline until = after(m_timing.scaled(kAnswerTimeoutMs));
    bool pumped = false;
    for (;;) {
        // With a pump the line is watched in 20 ms slices so the pump runs between them; without
        // one the wait takes the whole deadline at once.
        const Deadline slice = m_pump ? std::min(until, LinkClock::now() + kPumpSlice) : until;
        const IoResult waited = line->waitReadable(slice);
        switch (waited.status) {
        case LinkStatus::Ok:
            if (mask)
                *mask = EV_RXCHAR;
            return kWaitCharacters;
        case LinkStatus::Cancelled:
            return kWaitFailed;
        case LinkStatus::Io:
            ReportError(msg::kWhileWaitGetOverlapped, waited.error);
            return kWaitFailed;
        case LinkStatus::Timeout:
            break;
        }
        // A Timeout from a slice only ends the wait once the overall deadline has passed;
        // otherwise control goes on to the pump.
        if (LinkClock::now() >= until) {
            // [8]: the wait itself ran out; [7]: it ran out while the GUI was kept alive.
            m_prompter.show(PromptIcon::Warning, pumped ? msg::kHardwareNotResponding7 : msg::kHardwareNotResponding8);
            return kWaitNoAnswer;
        }
        if (m_pump) {
            pumped = true;
            // A close or quit seen by the pump ends the wait at once, even with time left.
            switch (m_pump()) {
            case PumpOutcome::CloseRequested:
                return kWaitClose;
            case PumpOutcome::QuitRequested:
                return kWaitQuit;
            case PumpOutcome::Continue:
                break;
            }
        }
    }
}

bool CSerial::WaitForEvent(std::uint32_t *mask)
{
    const auto line = transport();
    if (!m_open || !line)
        return false;
    // With no deadline, only arriving bytes, a failure or a shutdown end this wait.
    const IoResult waited = line->waitReadable(Deadline::max());
    switch (waited.status) {
    case LinkStatus::Ok:
        if (mask)
            *mask = EV_RXCHAR;
        return true;
    case LinkStatus::Io:
        ReportError(msg::kWhileWaitCloseApplication, waited.error);
        return false;
    case LinkStatus::Cancelled:
    case LinkStatus::Timeout:
        return false;
    }
    return false;
}

bool CSerial::Read(std::span<std::uint8_t> buffer, std::uint32_t &got)
{
    return Read(buffer, got, Deadline::max());
}

bool CSerial::Read(std::span<std::uint8_t> buffer, std::uint32_t &got, Deadline latest)
{
    const auto line = transport();
    if (!m_open || !line)
        return true;
    const auto count = static_cast<long long>(buffer.size());
    // For a 16-byte buffer this gives 500 + 100 * 16 = 2100 ms before scaling. The count and the
    // total are capped so the cast to int cannot overflow.
    const long long totalMs = kReadTotalConstantMs + kReadTotalPerByteMs * std::min<long long>(count, 1 << 24);
    // The caller's latest deadline wins when it comes earlier.
    const Deadline until = std::min(latest, after(m_timing.scaled(static_cast<int>(std::min<long long>(totalMs, 1 << 30)))));
    // The gap between bytes only counts once a byte has come: wait for the first one
    // within the whole time-out.
    const IoResult first = line->waitReadable(until);
    IoResult read;
    // Only after a first byte does the 100 ms gap between bytes apply; a silent line spends the
    // whole time-out in the wait above.
    if (first.status == LinkStatus::Ok)
        read = line->read(buffer, until, std::chrono::milliseconds(kReadIntervalMs));
    else
        read = first;
    switch (read.status) {
    case LinkStatus::Ok:
    // Running out of time is success with a shorter count; the caller compares got with the buffer
    // size.
    case LinkStatus::Timeout:
        got = static_cast<std::uint32_t>(read.count);
        return true;
    case LinkStatus::Cancelled:
        got = static_cast<std::uint32_t>(read.count);
        return false;
    case LinkStatus::Io:
        got = static_cast<std::uint32_t>(read.count);
        // An I/O failure drops the unread input and shows no box.
        ClearAndPurge();
        return false;
    }
    return false;
}

namespace {

// Takes the lock by trying until `giveUp`: never waits on a thread that cannot let go.
template <class Mutex>
bool tryLockUntil(std::unique_lock<Mutex> &lock, Deadline giveUp)
{
    // Polling every millisecond never blocks on a holder that may be this very thread.
    while (!lock.try_lock()) {
        if (LinkClock::now() >= giveUp)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

Deadline writeDeadline(std::span<const std::uint8_t> bytes)
{
    const auto count = static_cast<int>(std::min<std::size_t>(bytes.size(), 1u << 24));
    // For 10 bytes this gives 8 + 8 * 10 = 88 ms.
    return after(kWriteTotalConstantMs + kWriteTotalPerByteMs * count);
}

} // namespace

bool CSerial::Write(std::span<const std::uint8_t> bytes, std::uint32_t &sent)
{
    const auto line = transport();
    if (!m_open || !line)
        return true;
    std::lock_guard lock(m_writeMutex);
    return writeOn(*line, bytes, sent, writeDeadline(bytes));
}

bool CSerial::WriteBefore(std::span<const std::uint8_t> bytes, std::uint32_t &sent, Deadline giveUp)
{
    std::shared_ptr<SerialTransport> line;
    {
        std::unique_lock lock(m_transportMutex, std::defer_lock);
        // Even the pointer lock is only tried, since its holder may be the thread that is ending
        // the program.
        if (!tryLockUntil(lock, giveUp))
            return false;
        line = m_transport;
    }
    if (!m_open || !line)
        return true;
    std::unique_lock lock(m_writeMutex, std::defer_lock);
    if (!tryLockUntil(lock, giveUp))
        return false;
    // The write ends at whichever comes first, giveUp or its own time-out.
    return writeOn(*line, bytes, sent, std::min(giveUp, writeDeadline(bytes)));
}

bool CSerial::writeOn(SerialTransport &line, std::span<const std::uint8_t> bytes, std::uint32_t &sent, Deadline until)
{
    const IoResult written = line.write(bytes, until);
    sent = static_cast<std::uint32_t>(written.count);
    switch (written.status) {
    case LinkStatus::Ok:
    // A write that runs out of time still returns true; sent tells how much of it went out.
    case LinkStatus::Timeout:
        return true;
    case LinkStatus::Cancelled:
        return false;
    case LinkStatus::Io:
        ClearAndPurge();
        return false;
    }
    return false;
}

void CSerial::ClearAndPurge()
{
    if (const auto line = transport(); m_open && line)
        line->purge();
}

bool CSerial::ClearErrors()
{
    const auto line = transport();
    if (!m_open || !line)
        return true;
    // A look at the line without waiting: only a failed device reports an error.
    return line->waitReadable(LinkClock::now()).status != LinkStatus::Io;
}

bool CSerial::Close()
{
    std::shared_ptr<SerialTransport> line;
    {
        std::lock_guard lock(m_transportMutex);
        line = std::move(m_transport);
        // The member is reset explicitly after the move, so transport() finds it empty from here
        // on.
        m_transport.reset();
    }
    m_open = false;
    if (line) {
        // The purge runs before shutdown so unread input is dropped while the line still works.
        line->purge();
        // Anyone still inside a call on the line returns at once; the device closes when the
        // last of them lets go of it.
        line->shutdown();
    }
    return true;
}

int CSerial::Descriptor() const
{
    const auto line = transport();
    return m_open && line ? line->descriptor() : -1;
}

bool CSerial::GetSupportedBauds(std::vector<std::string> &out)
{
    const auto line = transport();
    if (!m_open || !line)
        return true;
    bool readFailed = false;
    const std::vector<int> rates = line->settableBaudRates(kListedRates, &readFailed);
    // When the settings cannot be read, nothing is appended and the result is false.
    if (readFailed)
        return false;
    for (const int rate : rates)
        out.push_back(std::to_string(rate));
    return true;
}

void CSerial::ReportError(const std::string &text, int code)
{
    if (m_variant == Variant::Remote) {
        // The Remote form adds the reason for the code to the "text\nError Code: code" line and
        // shows it without an icon.
        std::string message = withPortErrorReason(formatText(msg::kErrorWithCodeLine, text.c_str(), code), code);
        // The remote control lets go of a lost port and connects again: closing is not needed.
        if (text == msg::kWhileWaitCloseApplication)
            message += std::string("\n") + msg::kReconnectInstead;
        m_prompter.show(PromptIcon::None, message);
    } else {
        m_prompter.show(PromptIcon::Warning,
                        withPortErrorReason(formatText(msg::kErrorWithCode, text.c_str(), code), code));
    }
}

void CSerial::CancelWaits()
{
    // Only the line is shut down: the pointer and m_open stay, so a following Close still finds
    // the device to purge and release.
    if (const auto line = transport())
        line->shutdown();
}
