/*
 * Turns end signals into a Qt signal through a pipe. The constructor makes a non-blocking pipe,
 * publishes its write end in a global for the handler and watches its read end with a
 * QSocketNotifier. It installs onEndSignal for each of the four signals that is not ignored,
 * keeping the previous action. readSignals drains the pipe and emits one received per byte. The
 * destructor restores the actions it replaced and closes the pipe. Because this state is global, a
 * second instance would overwrite the first one's.
 */
#include "vdtr/ui/end_signals.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::array kEndSignals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

// The write end of the pipe, for the handler.
volatile std::sig_atomic_t g_signalPipe = -1;

struct sigaction g_previous[kEndSignals.size()];
bool g_taken[kEndSignals.size()] = {};

extern "C" void onEndSignal(int signal)
{
    // write() is safe in a handler; errno is kept for the code the signal interrupted. A
    // full pipe drops the byte: the program is ending already.
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe, &number, 1);
    errno = savedErrno;
}

} // namespace

EndSignals::EndSignals(QObject *parent) : QObject(parent)
{
    // If the pipe fails, no handler is installed and no notifier exists, so installed() returns
    // false.
    if (::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        m_pipe[0] = m_pipe[1] = -1;
        return;
    }
    g_signalPipe = m_pipe[1];
    m_notifier = new QSocketNotifier(m_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &EndSignals::readSignals);
    for (std::size_t i = 0; i < kEndSignals.size(); ++i) {
        struct sigaction current {};
        // A signal that is already ignored is left alone, and a failed query skips that signal
        // too.
        if (::sigaction(kEndSignals[i], nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = onEndSignal;
        sigemptyset(&action.sa_mask);
        // SA_RESTART lets system calls interrupted by the signal resume instead of failing with
        // EINTR.
        action.sa_flags = SA_RESTART;
        g_taken[i] = ::sigaction(kEndSignals[i], &action, &g_previous[i]) == 0;
    }
}

EndSignals::~EndSignals()
{
    for (std::size_t i = 0; i < kEndSignals.size(); ++i) {
        if (g_taken[i])
            ::sigaction(kEndSignals[i], &g_previous[i], nullptr);
        g_taken[i] = false;
    }
    g_signalPipe = -1;
    for (const int fd : m_pipe) {
        if (fd >= 0)
            ::close(fd);
    }
}

void EndSignals::readSignals()
{
    unsigned char numbers[16];
    for (;;) {
        // The read end is non-blocking, so once the pipe is empty read returns -1 and the loop
        // ends.
        const ssize_t n = ::read(m_pipe[0], numbers, sizeof numbers);
        if (n <= 0)
            return;
        for (ssize_t i = 0; i < n; ++i)
            emit received(numbers[i]);
    }
}
