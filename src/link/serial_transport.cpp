#include "link/serial_transport.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

speed_t standardSpeed(int baudRate)
{
    switch (baudRate) {
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    case 230400:
        return B230400;
    default:
        return B0;
    }
}

// Sets the rate in `tio` when it has a Bxxx constant; false when it needs the arbitrary-rate
// call once the other settings are in place.
bool putStandardSpeed(termios &tio, int baudRate)
{
    const speed_t speed = standardSpeed(baudRate);
    if (speed == B0)
        return false;
    ::cfsetispeed(&tio, speed);
    ::cfsetospeed(&tio, speed);
    return true;
}

void closeQuietly(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

// The exclusive mode stays on the terminal after its last close for as long as the
// terminal lives (a pseudo-terminal whose other end is open, an adapter still plugged in),
// and keeps every normal user out, us included. It goes before the descriptor does.
int releaseAndClose(int fd)
{
    ::ioctl(fd, TIOCNXCL);
    return ::close(fd);
}

int pollTimeoutMs(Deadline until)
{
    if (until == Deadline::max())
        return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - LinkClock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 1000 * 1000));
}

} // namespace

SerialTransport::SerialTransport(int fd, int wakeFd, int stopFd) : m_fd(fd), m_wakeFd(wakeFd), m_stopFd(stopFd) {}

SerialTransport::~SerialTransport()
{
    close();
}

SerialTransport::OpenResult SerialTransport::open(const std::string &path, int baudRate)
{
    OpenResult result;
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        result.error = errno == EBUSY ? OpenError::InUse : OpenError::OpenFailed;
        result.errorCode = errno;
        return result;
    }
    auto fail = [&](OpenError error, int code) {
        releaseAndClose(fd);
        result.error = error;
        result.errorCode = code;
        return std::move(result);
    };
    // TIOCEXCL keeps other programs out but not root; the lock covers our own programs
    // whoever runs them.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return fail(errno == EWOULDBLOCK ? OpenError::InUse : OpenError::OpenFailed, errno);

    termios tio{};
    if (::tcgetattr(fd, &tio) != 0)
        return fail(OpenError::ReadSettingsFailed, errno);
    ::ioctl(fd, TIOCEXCL);

    ::cfmakeraw(&tio);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK | ISTRIP);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    const bool standard = putStandardSpeed(tio, baudRate);
    if (::tcsetattr(fd, TCSANOW, &tio) != 0)
        return fail(OpenError::WriteSettingsFailed, errno);
    if (!standard && !setArbitraryBaudRate(fd, baudRate))
        result.rateNotSettable = true;

    // DTR and RTS stay low, as the analyzer's cable expects; a pseudo-terminal has neither.
    int lines = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(fd, TIOCMBIC, &lines);
    ::tcflush(fd, TCIOFLUSH);

    const int wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    const int stopFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd < 0 || stopFd < 0) {
        const int error = errno;
        closeQuietly(wakeFd);
        closeQuietly(stopFd);
        return fail(OpenError::OpenFailed, error);
    }
    result.transport.reset(new SerialTransport(fd, wakeFd, stopFd));
    result.transport->m_baudRate = baudRate;
    return result;
}

int SerialTransport::setBaudRate(int baudRate, bool *readFailed)
{
    if (readFailed)
        *readFailed = false;
    termios tio{};
    if (::tcgetattr(m_fd, &tio) != 0) {
        if (readFailed)
            *readFailed = true;
        return errno;
    }
    if (putStandardSpeed(tio, baudRate)) {
        if (::tcsetattr(m_fd, TCSANOW, &tio) != 0)
            return errno;
    } else if (!setArbitraryBaudRate(m_fd, baudRate)) {
        return errno != 0 ? errno : EINVAL;
    }
    m_baudRate = baudRate;
    return 0;
}

std::vector<int> SerialTransport::settableBaudRates(std::span<const int> candidates, bool *readFailed)
{
    std::vector<int> settable;
    termios saved{};
    if (::tcgetattr(m_fd, &saved) != 0) {
        if (readFailed)
            *readFailed = true;
        return settable;
    }
    if (readFailed)
        *readFailed = false;
    const int current = m_baudRate;
    for (const int rate : candidates) {
        if (setBaudRate(rate) == 0)
            settable.push_back(rate);
    }
    if (current > 0)
        setBaudRate(current);
    else
        ::tcsetattr(m_fd, TCSANOW, &saved);
    return settable;
}

int SerialTransport::close()
{
    int error = 0;
    if (m_fd >= 0 && releaseAndClose(m_fd) != 0 && errno != EINTR)
        error = errno;
    m_fd = -1;
    closeQuietly(m_wakeFd);
    closeQuietly(m_stopFd);
    m_wakeFd = m_stopFd = -1;
    return error;
}

SerialTransport::Ready SerialTransport::waitFor(short events, Deadline until, bool watchWake, int &error)
{
    for (;;) {
        // The stop and wake descriptors are looked at first, so that a shutdown or a wake is
        // seen even while bytes wait as well.
        pollfd list[3] = {{m_stopFd, POLLIN, 0}, {watchWake ? m_wakeFd : -1, POLLIN, 0}, {m_fd, events, 0}};
        const int n = ::poll(list, 3, pollTimeoutMs(until));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return Ready::Failed;
        }
        if (list[0].revents != 0)
            return Ready::Stopped;
        if (watchWake && list[1].revents != 0) {
            eventfd_t value;
            ::eventfd_read(m_wakeFd, &value);
            return Ready::Woken;
        }
        const short revents = list[2].revents;
        if (revents & (POLLERR | POLLHUP | POLLNVAL)) {
            // A hung-up line (a pseudo-terminal whose other end closed) also reports itself
            // readable; what it still holds is read first, then it counts as failed.
            int waiting = 0;
            if ((revents & POLLNVAL) || !(revents & events) || ::ioctl(m_fd, FIONREAD, &waiting) != 0
                || waiting <= 0) {
                error = EIO;
                return Ready::Failed;
            }
        }
        if (revents & events)
            return Ready::Device;
        if (n == 0 && until != Deadline::max() && LinkClock::now() >= until)
            return Ready::TimedOut;
    }
}

bool SerialTransport::deviceReady(Ready ready, int error, IoResult &result)
{
    switch (ready) {
    case Ready::Device:
        return true;
    case Ready::Woken:
    case Ready::Stopped:
        result.status = LinkStatus::Cancelled;
        return false;
    case Ready::TimedOut:
        result.status = LinkStatus::Timeout;
        return false;
    case Ready::Failed:
        result.status = LinkStatus::Io;
        result.error = error;
        return false;
    }
    return false;
}

IoResult SerialTransport::write(std::span<const std::uint8_t> bytes, Deadline until)
{
    IoResult result;
    while (result.count < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.data() + result.count, bytes.size() - result.count);
        if (n > 0) {
            result.count += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            result.status = LinkStatus::Io;
            result.error = errno;
            return result;
        }
        int error = 0;
        const Ready ready = waitFor(POLLOUT, until, false, error);
        if (!deviceReady(ready, error, result))
            return result;
    }
    return result;
}

IoResult SerialTransport::waitReadable(Deadline until)
{
    IoResult result;
    int error = 0;
    const Ready ready = waitFor(POLLIN, until, true, error);
    deviceReady(ready, error, result);
    return result;
}

IoResult SerialTransport::read(std::span<std::uint8_t> into, Deadline until, std::chrono::milliseconds quietGap)
{
    IoResult result;
    auto lastByte = LinkClock::now();
    bool readable = false;
    std::uint64_t purgesBeforeWait = 0;
    while (result.count < into.size()) {
        const ssize_t n = ::read(m_fd, into.data() + result.count, into.size() - result.count);
        if (n > 0) {
            result.count += static_cast<std::size_t>(n);
            lastByte = LinkClock::now();
            readable = false;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            result.status = LinkStatus::Io;
            result.error = errno;
            return result;
        }
        // n == 0 with VMIN = VTIME = 0 means nothing is there yet; right after poll said
        // bytes were waiting it means the line hung up, unless a purge took those bytes
        // meanwhile (a sender's, on another thread).
        if (n == 0 && readable && m_purges.load() == purgesBeforeWait) {
            result.status = LinkStatus::Io;
            result.error = EIO;
            return result;
        }
        int error = 0;
        purgesBeforeWait = m_purges.load();
        const Ready ready = waitFor(POLLIN, std::min(until, lastByte + quietGap), true, error);
        if (!deviceReady(ready, error, result))
            return result;
        readable = true;
    }
    return result;
}

bool SerialTransport::purge()
{
    ++m_purges;
    const bool pending = inputWaiting();
    ::tcflush(m_fd, TCIFLUSH);
    return pending;
}

bool SerialTransport::inputWaiting()
{
    int pending = 0;
    return ::ioctl(m_fd, FIONREAD, &pending) == 0 && pending > 0;
}

bool SerialTransport::hungUp()
{
    pollfd line{m_fd, POLLIN, 0};
    return ::poll(&line, 1, 0) > 0 && (line.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
}

void SerialTransport::wakeReader()
{
    ::eventfd_write(m_wakeFd, 1);
}

void SerialTransport::shutdown()
{
    ::eventfd_write(m_stopFd, 1);
}
