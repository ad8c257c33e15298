#pragma once
// The simulator's side of the framing. Frames are built and checked with the link's frame
// code; what is the simulator's own is cutting whole request frames out of the byte stream,
// skipping garbage the way the instrument resynchronises on a disturbed line.

#include "link/command_codes.h"
#include "link/frame.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// The frame's checksum written again after its bytes were altered on purpose (a fault).
void resealFrame(std::vector<std::uint8_t> &frame);

// Cuts request frames out of the incoming bytes. A frame starts with a command code and
// carries a length within bounds; it is whole when that many bytes have arrived and the
// last is the end byte (its checksum is the responder's business). Anything else is
// garbage and skipped one byte at a time, so a frame that follows a disturbance is still
// found.
class SimFrameScanner {
public:
    struct Item {
        enum class Kind { Frame, Garbage } kind = Kind::Garbage;
        std::vector<std::uint8_t> bytes;
    };

    void feed(std::span<const std::uint8_t> bytes);
    // The next frame or run of garbage; false when more bytes are needed.
    bool next(Item &item);
    // Gives up on a frame head whose rest did not come: its first byte becomes garbage.
    bool dropStalledHead(Item &item);
    bool hasPartial() const { return m_start < m_buffer.size(); }

    static bool isRequestCode(std::uint8_t code);

private:
    std::span<const std::uint8_t> pending() const { return std::span(m_buffer).subspan(m_start); }
    void consume(std::size_t count);

    std::vector<std::uint8_t> m_buffer;
    std::size_t m_start = 0;
    std::vector<std::uint8_t> m_garbage;
};
