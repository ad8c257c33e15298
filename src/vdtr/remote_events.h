#pragma once
// What the remote link tells its owner. The receive thread calls these; an owner with
// windows must only hand them on to its own thread (a queued call), never touch a window
// here.

#include "vdtr/analyzer_identity.h"
#include "vdtr/screen_image.h"

#include <cstdint>
#include <span>

class RemoteEvents {
public:
    virtual ~RemoteEvents() = default;
    // The analyzer answered the remote-control request with R_SUCCESS.
    virtual void RemoteAccepted() = 0;
    // The screen turned (landscape) or back; also told with a connection's first screen.
    virtual void LayoutChanged(bool landscape) = 0;
    // The analyzer shows a text-entry screen, or no longer does.
    virtual void TextEntryChanged(bool textEntry) = 0;
    // The data-field editor is available on the analyzer, or no longer is.
    virtual void BarcodeAvailable(bool available) = 0;
    // The indicators blink, or stop blinking.
    virtual void BlinkChanged(bool blinking) = 0;
    // A new display image (a copy of the receiver's), in portrait or landscape mode.
    virtual void ScreenChanged(const DisplayImage &image, std::uint16_t displayMode) = 0;
    virtual void AnalyzerInfoArrived(const RemoteAnalyzerInfo &info) = 0;
    // One reading record, as a reading file stores it.
    virtual void ReadingArrived(std::span<const std::uint8_t> record) = 0;
    // The analyzer answered R_FAIL to a frame the remote control sent: keys, touches or
    // typed text (R_REMOTE_STATE), a start or stop of a measurement, a batch. It takes no
    // input then, as when it is no longer in remote operation.
    virtual void CommandRefused(std::uint8_t /*command*/) {}
    // The line failed for good (it hung up); the receiver has stopped.
    virtual void ReceiverEnded() = 0;
    // A frame of this type (its first byte) failed its checks and the input waiting was
    // dropped. Nothing to do for the user; a trace for whoever watches the line.
    virtual void FrameRefused(std::uint8_t /*type*/) {}
};
