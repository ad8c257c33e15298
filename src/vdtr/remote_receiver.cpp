/*
 * Runs the receive loop that reads frames from the serial port, checks them in stages and routes
 * the good ones. ReceiveFrame reads a fixed head and takes the type and a 32-bit length from it.
 * readRest then fills m_frame up to that length before a deadline scaled from the line rate. Any
 * failure purges the port and reports FrameRefused. Screen frames are decoded into m_image,
 * mirrored or turned, and converted into m_display. The mirror, turn and status memory lasts from
 * frame to frame, so plain screens reuse what the last compressed screen set. A reply to a state
 * frame clears the pending flag in the shared CRemoteState.
 */
#include "vdtr/remote_receiver.h"

#include "common/byte_reader.h"
#include "common/signal_stack.h"
#include "link/frame.h"
#include "link/reply_time.h"

#include <algorithm>

namespace {

// Byte offsets within the whole frame, head included.
constexpr std::size_t kCompressedStatusAt = 12;
constexpr std::size_t kCompressedCodeAt = 14;
constexpr std::size_t kCompressedAddressAt = 6;
constexpr std::size_t kPlainAddressAt = 7;
constexpr std::size_t kPlainImageAt = 15;
constexpr std::size_t kReadingRecordAt = 7;
constexpr std::size_t kDisplayFlagsAt = 5;

// Hands back the value directly; the result of readU32At is not looked at.
std::uint32_t u32At(std::span<const std::uint8_t> bytes, std::size_t at)
{
    std::uint32_t value = 0;
    readU32At(bytes, at, value);
    return value;
}

// These types are the replies that readRest expects to arrive in a single read.
bool isShortReply(std::uint8_t type)
{
    return type == R_STOP_MEASUREMENT || type == R_REMOTE_CONTROL || type == R_START_MEASUREMENT ||
           type == R_START_BATCH || type == R_REMOTE_STATE;
}

} // namespace

// One buffer of kMaxReceivedFrame bytes is made here and reused for every frame.
CRemoteReceiver::CRemoteReceiver(CSerial &serial, CRemoteState &state, RemoteControlAnswers &remoteControlAnswers,
                                 RemoteEvents &events)
    : m_serial(serial), m_state(state), m_remoteControlAnswers(remoteControlAnswers), m_events(events),
      m_frame(kMaxReceivedFrame)
{
}

CRemoteReceiver::~CRemoteReceiver()
{
    Stop();
}

void CRemoteReceiver::Start()
{
    // Join waits for any earlier thread to end before the per-connection fields are reset, so no
    // two threads touch them at once.
    Join();
    m_stop = false;
    m_bMirrorSeen = m_bLandscapeMirror = m_bTurn = false;
    // Resetting these to empty makes the first status word always raise LayoutChanged and
    // TextEntryChanged, since an empty optional never equals a bool.
    m_landscape.reset();
    m_textEntry.reset();
    m_barcode = m_blink = false;
    m_displayMode = kDisplayPortrait;
    // The thread captures this, so the object must outlive it; the destructor's Stop makes sure it
    // does.
    m_thread = std::thread([this] { run(); });
}

void CRemoteReceiver::Stop()
{
    if (!m_thread.joinable())
        return;
    m_stop = true;
    // CancelWaits wakes a WaitForEvent that is blocked, so the loop gets to see m_stop.
    m_serial.CancelWaits();
    m_thread.join();
}

void CRemoteReceiver::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

void CRemoteReceiver::run()
{
    const AlternateSignalStack crashStack;
    while (!m_stop) {
        std::uint32_t mask = 0;
        // When the wait fails, the loop leaves quietly if it is stopping or the port is closed. It
        // waits again if ClearErrors succeeds. Otherwise it reports ReceiverEnded and ends.
        if (!m_serial.WaitForEvent(&mask)) {
            if (m_stop || !m_serial.IsOpen())
                return;
            if (m_serial.ClearErrors())
                continue;
            m_events.ReceiverEnded();
            return;
        }
        // A read starts only when the mask equals EV_RXCHAR alone.
        if (mask == CSerial::EV_RXCHAR)
            ReceiveFrame();
    }
}

void CRemoteReceiver::ReceiveFrame()
{
    std::uint32_t got = 0;
    const auto head = std::span(m_frame).first(kFrameHead);
    // A failed read returns without purging or reporting anything.
    if (!m_serial.Read(head, got))
        return;
    if (got < kFrameHead) {
        m_serial.ClearAndPurge();
        // The refusal carries the type byte if at least one byte arrived, and 0 if none did.
        m_events.FrameRefused(got > 0 ? head[0] : 0);
        return;
    }
    const std::uint8_t type = head[0];
    // The length counts the whole frame, head included, which is why readRest starts filling at
    // kFrameHead.
    const std::uint32_t length = u32At(head, 1);
    const bool reply = type == R_REMOTE_STATE;
    // The checks short-circuit, so readRest runs only after the type and the length pass.
    if (!isReceivedType(type) || !isAllowedLength(type, length) || !readRest(type, length)) {
        m_serial.ClearAndPurge();
        if (reply)
            m_state.ClearPending();
        m_events.FrameRefused(type);
        return;
    }
    const auto frame = std::span<const std::uint8_t>(m_frame).first(length);
    // A screen for another display is passed over as it is; the stream goes on after it.
    if (type == kScreenCompressed && u32At(frame, kCompressedAddressAt) != kScreenAddress)
        return;
    if (type == kScreenPlain && u32At(frame, kPlainAddressAt) != kScreenAddress)
        return;
    // The checksum is little-endian in the two bytes before the end byte. For a 75-byte state
    // frame, that is bytes 72 and 73, with the end byte at 74.
    const std::uint16_t received = std::uint16_t(frame[length - 3] | frame[length - 2] << 8);
    const bool good = frame.back() == R_END_COMMAND && frameChecksum(frame) == received;
    // Cleared before the good/bad decision, so even a corrupt answer releases the state sender
    // instead of waiting for its timeout.
    if (reply)
        m_state.ClearPending();
    if (!good) {
        m_serial.ClearAndPurge();
        m_events.FrameRefused(type);
        return;
    }
    dispatch(type, frame);
}

bool CRemoteReceiver::readRest(std::uint8_t type, std::size_t length)
{
    // After its line time the reader gives the frame up.
    const auto lineMs = longestLineTime(length, int(std::min<std::uint32_t>(m_serial.baudRate(), 1u << 30))).count();
    const Deadline until = LinkClock::now() + std::chrono::milliseconds(m_serial.timing().scaled(
                                                  static_cast<int>(std::min<long long>(lineMs, 1 << 30))));
    std::size_t have = kFrameHead;
    while (have < length) {
        std::uint32_t got = 0;
        const bool ok = m_serial.Read(std::span(m_frame).subspan(have, length - have), got, until);
        // got is clamped so that have can never pass length.
        have += std::min<std::size_t>(got, length - have);
        // m_stop is checked after each read, so Stop ends a long frame early.
        if (m_stop)
            return false;
        // A reply comes in one read; a compressed screen whose read fails is abandoned;
        // the longer frames keep trying until their time is up.
        if (isShortReply(type))
            return have == length;
        if (!ok && type == kScreenCompressed)
            return false;
        if (have < length && LinkClock::now() >= until)
            return false;
    }
    return true;
}

void CRemoteReceiver::dispatch(std::uint8_t type, std::span<const std::uint8_t> frame)
{
    switch (type) {
    case R_REMOTE_CONTROL:
        // Answered gets the frame's sequence and status; only a true answer raises RemoteAccepted.
        if (m_remoteControlAnswers.Answered(frame[kFrameSequenceOffset], frame[kReplyStatusOffset]))
            m_events.RemoteAccepted();
        return;
    case R_REMOTE_STATE:
    case R_START_MEASUREMENT:
    case R_STOP_MEASUREMENT:
    case R_START_BATCH:
        // A reply whose status is R_FAIL is reported with the frame's own type.
        if (frame[kReplyStatusOffset] == R_FAIL)
            m_events.CommandRefused(type);
        return;
    case kScreenCompressed:
        onCompressedScreen(frame);
        return;
    case kScreenPlain:
        onPlainScreen(frame);
        return;
    case R_READ_STRUCTURE:
        // Drops the 7 head bytes and the 3 trailer bytes (checksum and end byte). A 100-byte frame
        // gives 90 bytes, from offset 7 through 96.
        m_events.ReadingArrived(frame.subspan(kReadingRecordAt, frame.size() - 10));
        return;
    case R_ANALYZER_INFO:
        if (const auto info = ParseAnalyzerInfo(frame))
            m_events.AnalyzerInfoArrived(*info);
        return;
    default:
        return;
    }
}

void CRemoteReceiver::applyStatus(std::uint16_t status)
{
    // Each status bit is compared with its remembered value, and its event fires only when that
    // value changes.
    const bool landscape = (status & kStatusLandscape) != 0;
    if (m_landscape != landscape) {
        m_landscape = landscape;
        m_events.LayoutChanged(landscape);
    }
    const bool textEntry = (status & kStatusTextEntry) != 0;
    if (m_textEntry != textEntry) {
        m_textEntry = textEntry;
        m_events.TextEntryChanged(textEntry);
    }
    const bool barcode = (status & kStatusBarcode) != 0;
    if (barcode != m_barcode) {
        m_barcode = barcode;
        m_events.BarcodeAvailable(barcode);
    }
    const bool blink = (status & kStatusBlink) != 0;
    if (blink != m_blink) {
        m_blink = blink;
        m_events.BlinkChanged(blink);
    }
}

void CRemoteReceiver::onCompressedScreen(std::span<const std::uint8_t> frame)
{
    // The status word is little-endian at bytes 12 and 13.
    const auto status = std::uint16_t(frame[kCompressedStatusAt] | frame[kCompressedStatusAt + 1] << 8);
    const std::uint8_t flags = frame[kDisplayFlagsAt];
    applyStatus(status);
    // The run-length code lies between byte 14 and the frame trailer.
    DecodeScreen(frame.subspan(kCompressedCodeAt, frame.size() - kCompressedCodeAt - kFrameTrailerSize), m_image);
    // A landscape mirror reverses the rows and a portrait mirror flips each row. The kind is
    // remembered for later plain screens. m_bMirrorSeen is set only on the portrait path.
    if (flags & kFlagMirror) {
        if (status & kStatusLandscape) {
            ReverseLandscapeRows(m_image);
            m_bLandscapeMirror = true;
        } else {
            MirrorPortrait(m_image);
            m_bMirrorSeen = true;
            m_bLandscapeMirror = false;
        }
    }
    // The turn flag is remembered so that plain screens repeat the turn.
    m_bTurn = (flags & kFlagTurn) != 0;
    if (m_bTurn)
        TurnImage(m_image);
    SetScreenImage(status);
}

void CRemoteReceiver::onPlainScreen(std::span<const std::uint8_t> frame)
{
    // A plain screen carries the raw image at byte 15, with no status word.
    const auto image = frame.subspan(kPlainImageAt, kScreenImageSize);
    std::copy(image.begin(), image.end(), m_image.begin());
    if (m_bMirrorSeen) {
        if (m_bLandscapeMirror)
            ReverseLandscapeRows(m_image);
        else
            MirrorPortrait(m_image);
    }
    if (m_bTurn)
        TurnImage(m_image);
    // The status is rebuilt from the current mode. 0x8001 & 0x8000 gives 0x8000, which stays
    // landscape; 0 stays portrait.
    SetScreenImage(m_displayMode & kStatusLandscape);
}

void CRemoteReceiver::SetScreenImage(std::uint16_t status)
{
    // ScreenChanged fires only if the conversion succeeds. For example, status 0x8000 with no
    // landscape layout gives mode 0x8000, which ConvertToDisplay rejects, so no event is raised.
    m_displayMode = DisplayModeOf(status, m_landscape.value_or(false));
    if (ConvertToDisplay(m_image, m_displayMode, m_display))
        m_events.ScreenChanged(m_display, m_displayMode);
}
