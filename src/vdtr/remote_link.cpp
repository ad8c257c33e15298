#include "vdtr/remote_link.h"

#include "common/text.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <system_error>
#include <vector>

#include <signal.h>

void leaveLinksAtExit(CRemoteLink::ProcessEnd how);

namespace {

// The links alive, for the end that exit() reaches. Never destroyed: exit() may come while
// the process's statics go.
std::timed_mutex &linksMutex()
{
    static auto *mutex = new std::timed_mutex;
    return *mutex;
}

std::vector<CRemoteLink *> &liveLinks()
{
    static auto *links = new std::vector<CRemoteLink *>;
    return *links;
}

extern "C" void leaveLinksAtProcessEnd()
{
    leaveLinksAtExit(CRemoteLink::ProcessEnd::Exit);
}

struct sigaction g_previousAbort {};

// A fatal error (abort(): a failed assertion, an exception nobody caught, Qt's fatal
// message) still lets the analyzer go; then the signal goes on to what handled it before.
// The end only tries the locks it needs, so the thread that failed may hold any of them.
extern "C" void leaveLinksOnAbort(int signal)
{
    const int savedErrno = errno;
    leaveLinksAtExit(CRemoteLink::ProcessEnd::Abort);
    ::sigaction(SIGABRT, &g_previousAbort, nullptr);
    errno = savedErrno;
    ::raise(signal);
}

// exit() and quick_exit() run their hooks on the thread that called them, before the
// statics made before the hook was set go; the link itself, owned by the window on main's
// stack, is never destroyed then.
void addLiveLink(CRemoteLink *link)
{
    static std::once_flag hooked;
    std::call_once(hooked, [] {
        std::atexit(leaveLinksAtProcessEnd);
        std::at_quick_exit(leaveLinksAtProcessEnd);
        struct sigaction action {};
        action.sa_handler = leaveLinksOnAbort;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGABRT, &action, &g_previousAbort);
    });
    std::lock_guard lock(linksMutex());
    liveLinks().push_back(link);
}

void removeLiveLink(CRemoteLink *link)
{
    std::lock_guard lock(linksMutex());
    auto &links = liveLinks();
    links.erase(std::remove(links.begin(), links.end(), link), links.end());
}

} // namespace

void leaveLinksAtExit(CRemoteLink::ProcessEnd how)
{
    std::unique_lock lock(linksMutex(), std::defer_lock);
    if (!lock.try_lock_for(CRemoteLink::kEndWait))
        return;
    for (CRemoteLink *link : liveLinks())
        link->LeaveAtExit(how);
}

CRemoteLink::CRemoteLink(Prompter &prompter, RemoteEvents &events)
    : m_serial(prompter, CSerial::Variant::Remote),
      m_sender(m_serial, m_state, [this] { return nextSequence(); }), m_receiver(m_serial, m_state, m_remoteControlAnswers, events)
{
    m_crashPort.nextSequence = &m_nSequence;
    m_crashPort.closingCounter = &m_closingCounter;
    m_crashPort.measurementMayRun = &m_measurementMayRun;
    watchCrashes(m_crashPort);
    addLiveLink(this);
}

CRemoteLink::~CRemoteLink()
{
    removeLiveLink(this);
    unwatchCrashes(m_crashPort);
    m_receiver.Stop();
    m_sender.Stop();
    closeSerial();
}

bool CRemoteLink::StartSender()
{
    try {
        m_sender.Start();
    } catch (const std::system_error &) {
        return false;
    }
    return true;
}

CRemoteLink::ConnectResult CRemoteLink::Connect(std::string_view portName, std::string_view baudText)
{
    m_serial.SetPortName(portName);
    if (!m_serial.Open(false, false))
        return ConnectResult::OpenFailed;
    m_crashPort.descriptor = m_serial.Descriptor();
    m_serial.Configure(static_cast<std::uint32_t>(std::max(textToInt(baudText), 0)));
    m_serial.SetEventMask(CSerial::EV_RXCHAR);
    m_receiver.Join();
    m_state.ClearRemoteState();
    m_state.ClearPending();
    m_remoteControlAnswers.Connected();
    m_nSequence = 0;
    try {
        m_receiver.Start();
    } catch (const std::system_error &) {
        closeSerial();
        return ConnectResult::NoThread;
    }
    // An analyzer whose line failed never heard the release and may still be in remote
    // operation: then it would take the next request as nothing new and not send its
    // information again, which a download needs before it writes a reading. Released first,
    // it starts remote operation afresh with the request that follows at once (the answer
    // to the release is told from the request's by their sequence bytes). Nor did
    // it hear a stop sent while the line was down (Space let go, Stop pressed): a
    // measurement that may still run is stopped first, while the analyzer is still in
    // remote operation.
    if (m_releaseOwed) {
        if (m_measurementMayRun)
            SendStopMeasurement();
        sendRelease();
        SendRemoteRequest();
        m_releaseOwed = false;
    }
    return ConnectResult::Connected;
}

void CRemoteLink::closeSerial()
{
    m_crashPort.descriptor = -1;
    m_serial.Close();
}

void CRemoteLink::closePort()
{
    m_receiver.Stop();
    closeSerial();
    m_state.ClearRemoteState();
    m_state.ClearPending();
}

void CRemoteLink::Disconnect()
{
    sendRelease();
    closePort();
    // The analyzer is left as the user left it: what it measures now is its own.
    m_measurementMayRun = false;
}

void CRemoteLink::ReceiverEnded()
{
    m_receiver.Join();
    closePort();
    m_releaseOwed = true;
}

bool CRemoteLink::write(std::span<const std::uint8_t> frame)
{
    std::uint32_t sent = 0;
    return m_serial.Write(frame, sent) && sent == frame.size();
}

void CRemoteLink::Leave()
{
    std::lock_guard lock(m_endMutex);
    if (!IsConnected())
        return;
    writeOwedEnd();
    closePort();
}

void CRemoteLink::LeaveAtExit(ProcessEnd how)
{
    // The thread that ends the link another way has it closed soon; one stuck past the
    // wait is not waited for.
    std::unique_lock lock(m_endMutex, std::defer_lock);
    if (!lock.try_lock_for(kEndWait))
        return;
    writeOwedEnd();
    // The threads find the port closed: the sender sends nothing more, the receiver ends.
    // Letting go of it may free it, and an abort raised inside the allocator holds the
    // allocator's lock: the port stays as it is, the signal ends the program next.
    if (how == ProcessEnd::Exit)
        closeSerial();
}

void CRemoteLink::writeOwedEnd()
{
    if (!IsConnected())
        return;
    // No answer is waited for: nothing more is read once the program goes.
    const Deadline giveUp = LinkClock::now() + kEndWait;
    std::uint32_t sent = 0;
    if (m_measurementMayRun) {
        const auto stop = BuildStopMeasurement(nextSequence());
        if (m_serial.WriteBefore(stop, sent, giveUp) && sent == stop.size())
            m_measurementMayRun = false;
    }
    m_serial.WriteBefore(BuildRemoteControl(std::uint8_t(m_closingCounter++), kRemoteRelease), sent, giveUp);
}

void CRemoteLink::sendRelease()
{
    write(BuildRemoteControl(m_remoteControlAnswers.SentRelease(nextSequence()), kRemoteRelease));
}

void CRemoteLink::SendRemoteRequest()
{
    write(BuildRemoteControl(m_remoteControlAnswers.SentRequest(), kRemoteRequest));
}

// A start that may have reached the analyzer counts, even one whose write failed part way;
// a measurement counts as stopped only once a whole stop went out.
void CRemoteLink::SendStartMeasurement(std::uint8_t parameter)
{
    m_measurementMayRun = m_measurementMayRun || IsConnected();
    write(BuildStartMeasurement(nextSequence(), parameter));
}

void CRemoteLink::SendStopMeasurement()
{
    if (write(BuildStopMeasurement(nextSequence())))
        m_measurementMayRun = false;
}

void CRemoteLink::SendStartBatch(const BatchSettings &batch)
{
    m_measurementMayRun = m_measurementMayRun || IsConnected();
    write(BuildStartBatch(nextSequence(), std::uint16_t(batch.readings), std::uint16_t(batch.duration),
                          std::uint16_t(batch.delay)));
}
