#include "vdtr/remote_link.h"

#include "common/text.h"

#include <system_error>

CRemoteLink::CRemoteLink(Prompter &prompter, RemoteEvents &events)
    : m_serial(prompter, CSerial::Variant::Remote),
      m_sender(m_serial, m_state, [this] { return nextSequence(); }), m_receiver(m_serial, m_state, m_remoteControlAnswers, events)
{
}

CRemoteLink::~CRemoteLink()
{
    m_receiver.Stop();
    m_sender.Stop();
    m_serial.Close();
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
    m_serial.Configure(static_cast<std::uint32_t>(std::max(textToInt(baudText), 0)));
    m_serial.SetEventMask(CSerial::EV_RXCHAR);
    m_receiver.Join();
    m_state.ClearRemoteState();
    m_state.ClearPending();
    m_nSequence = 0;
    try {
        m_receiver.Start();
    } catch (const std::system_error &) {
        m_serial.Close();
        return ConnectResult::NoThread;
    }
    // An analyzer whose line failed never heard the release and may still be in remote
    // operation: then it would take the next request as nothing new and not send its
    // information again, which a download needs before it writes a reading. Released first,
    // it starts remote operation afresh with the request that follows at once (the answer
    // to the release is told from the request's by their order). Nor did
    // it hear a stop sent while the line was down (Space let go, Stop pressed): a
    // measurement that may still run is stopped first, while the analyzer is still in
    // remote operation.
    if (m_releaseOwed) {
        if (m_measurementMayRun)
            SendStopMeasurement();
        sendRemoteControl(nextSequence(), kRemoteRelease);
        SendRemoteRequest();
        m_releaseOwed = false;
    }
    return ConnectResult::Connected;
}

void CRemoteLink::closePort()
{
    m_receiver.Stop();
    m_serial.Close();
    m_state.ClearRemoteState();
    m_state.ClearPending();
}

void CRemoteLink::Disconnect()
{
    sendRemoteControl(nextSequence(), kRemoteRelease);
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
    if (!IsConnected())
        return;
    if (m_measurementMayRun)
        SendStopMeasurement();
    sendRemoteControl(std::uint8_t(m_closingCounter++), kRemoteRelease);
    closePort();
}

void CRemoteLink::sendRemoteControl(std::uint8_t sequence, std::uint8_t what)
{
    m_remoteControlAnswers.Sent(what);
    write(BuildRemoteControl(sequence, what));
}

void CRemoteLink::SendRemoteRequest()
{
    sendRemoteControl(m_requestCounter++, kRemoteRequest);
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
