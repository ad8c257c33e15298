#pragma once
// The receive thread: reads every frame the analyzer sends while connected, checks it from
// the outside in (a known type, a length within that type's bounds, the whole frame within
// its time, the end byte, the checksum) and dispatches it. A frame that fails any check is
// dropped with all input still waiting, and the thread waits for the next one; a refused
// reply to a state frame still releases the state sender. An answer to a remote-control
// frame accepts remote operation only when it answers a request of the connection open now
// (RemoteControlAnswers); a refusal of any other frame is told. Screens are decoded, mirrored or
// turned as their flags say, and converted into the display image. The thread stops when
// asked (Stop) or when the line fails for good (ReceiverEnded).

#include "link/serial.h"
#include "vdtr/remote_control_answers.h"
#include "vdtr/remote_events.h"
#include "vdtr/remote_state.h"
#include "vdtr/screen_image.h"

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

class CRemoteReceiver {
public:
    CRemoteReceiver(CSerial &serial, CRemoteState &state, RemoteControlAnswers &remoteControlAnswers,
                    RemoteEvents &events);
    ~CRemoteReceiver();
    CRemoteReceiver(const CRemoteReceiver &) = delete;
    CRemoteReceiver &operator=(const CRemoteReceiver &) = delete;

    // Starts the thread with a fresh state (no mirror or turn seen, portrait). Throws
    // std::system_error when no thread can be made.
    void Start();
    // Asks the thread to stop, ends its wait on the port and joins it. The port is of no
    // further use until it is opened again.
    void Stop();
    // Joins a thread that has ended by itself.
    void Join();
    bool running() const { return m_thread.joinable(); }

    // One frame, as the thread reads it (tests drive the receiver without a thread).
    void ReceiveFrame();

private:
    void run();
    // Reads the rest of the frame whose head is in m_frame; false when it did not all come.
    bool readRest(std::uint8_t type, std::size_t length);
    void dispatch(std::uint8_t type, std::span<const std::uint8_t> frame);
    void onCompressedScreen(std::span<const std::uint8_t> frame);
    void onPlainScreen(std::span<const std::uint8_t> frame);
    void applyStatus(std::uint16_t status);
    void SetScreenImage(std::uint16_t status);

    CSerial &m_serial;
    CRemoteState &m_state;
    RemoteControlAnswers &m_remoteControlAnswers;
    RemoteEvents &m_events;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};

    std::vector<std::uint8_t> m_frame;   // one whole frame, head included
    ScreenImage m_image{};
    DisplayImage m_display{};
    std::uint16_t m_displayMode = kDisplayPortrait;

    // Kept from frame to frame during one connection.
    bool m_bMirrorSeen = false;
    bool m_bLandscapeMirror = false;
    bool m_bTurn = false;
    std::optional<bool> m_landscape;
    std::optional<bool> m_textEntry;
    bool m_barcode = false;
    bool m_blink = false;
};
