/*
 * Opens a pseudo-terminal pair and sets both sides to raw 8-bit mode, with the master left
 * non-blocking for the simulator. open first drops anything already held, then gets the master,
 * grants and unlocks it, records the slave's path and opens one descriptor of the slave itself. It
 * sets raw mode through both descriptors and finally marks the master non-blocking and
 * close-on-exec. Any failure writes the failing call and errno's text to error when one is given,
 * and calls close so the object is back to its empty state.
 */
#include "analyzer_sim/sim_pty.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The text is built from the current errno, so it has to be called right after the failing call,
// before anything else can change errno.
std::string systemError(const char *what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

// cfmakeraw already turns off echo, line editing and byte translation; XON/XOFF and RTS/CTS flow
// control are cleared as well, so 0x11 and 0x13 arrive as data. It also sets 8 data bits, one stop
// bit and no parity. VMIN 1 with VTIME 0 makes a blocking read return as soon as one byte is
// there.
bool makeRaw(int fd, std::string *error)
{
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) {
        if (error)
            *error = systemError("tcgetattr");
        return false;
    }
    cfmakeraw(&tio);
    tio.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY);
    tio.c_cflag &= ~tcflag_t(CRTSCTS | CSTOPB | PARENB | CSIZE);
    tio.c_cflag |= CS8 | CREAD | CLOCAL;
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &tio) != 0) {
        if (error)
            *error = systemError("tcsetattr");
        return false;
    }
    return true;
}

} // namespace

SimPseudoTerminal::~SimPseudoTerminal()
{
    close();
}

bool SimPseudoTerminal::open(std::string *error)
{
    // Closing first means a second open on the same object does not leak the earlier descriptors.
    close();
    m_master = posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0) {
        if (error)
            *error = systemError("posix_openpt");
        return false;
    }
    char name[128] = {};
    if (grantpt(m_master) != 0 || unlockpt(m_master) != 0 || ptsname_r(m_master, name, sizeof name) != 0) {
        if (error)
            *error = systemError("grantpt/unlockpt/ptsname");
        close();
        return false;
    }
    m_slavePath = name;
    m_slaveKeeper = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slaveKeeper < 0) {
        if (error)
            *error = systemError(("open " + m_slavePath).c_str());
        close();
        return false;
    }
    // The line settings live with the terminal, not with a descriptor: set here, they hold
    // for the program that opens the slave until it sets its own.
    if (!makeRaw(m_slaveKeeper, error) || !makeRaw(m_master, error)) {
        close();
        return false;
    }
    // O_NONBLOCK is added to the master's existing status flags, not put in their place;
    // close-on-exec is a descriptor flag and needs its own F_SETFD.
    const int flags = fcntl(m_master, F_GETFL);
    if (flags < 0 || fcntl(m_master, F_SETFL, flags | O_NONBLOCK) != 0 || fcntl(m_master, F_SETFD, FD_CLOEXEC) != 0) {
        if (error)
            *error = systemError("fcntl");
        close();
        return false;
    }
    return true;
}

void SimPseudoTerminal::close()
{
    if (m_slaveKeeper >= 0)
        ::close(m_slaveKeeper);
    if (m_master >= 0)
        ::close(m_master);
    // Set to -1 so that a later close, the destructor or the next open does not close these
    // numbers a second time.
    m_slaveKeeper = -1;
    m_master = -1;
    m_slavePath.clear();
}
