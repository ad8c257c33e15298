#pragma once
// The simulator's side of the framing: reply frames built and request frames checked
// with the link's frame code, and a scanner that cuts whole frames out of the byte
// stream, skipping garbage the way the instrument resynchronises on a disturbed line.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

namespace simwire {

inline constexpr std::uint8_t R_BEGIN_COMMANDS = 0x80;
inline constexpr std::uint8_t R_WRITE_MEMORY = 0x81;
inline constexpr std::uint8_t R_READ_MEMORY = 0x82;
inline constexpr std::uint8_t R_WRITE_REGISTERS = 0x83;
inline constexpr std::uint8_t R_READ_REGISTERS = 0x84;
inline constexpr std::uint8_t R_ERASE_FLASH = 0x85;
inline constexpr std::uint8_t R_ERASE_BLOCK = 0x86;
inline constexpr std::uint8_t R_LOCK_FLASH = 0x87;
inline constexpr std::uint8_t R_TOUCH_SCREEN = 0x88;
inline constexpr std::uint8_t R_BUTTONS = 0x89;
inline constexpr std::uint8_t R_FAIL = 0x8F;
inline constexpr std::uint8_t R_SUCCESS = 0x90;
inline constexpr std::uint8_t R_END_COMMAND = 0x92;
inline constexpr std::uint8_t R_STRUCT_MEMORY = 0x93;
inline constexpr std::uint8_t R_READ_STRUCTURE = 0x94;
inline constexpr std::uint8_t R_WRITE_STRUCTURE = 0x95;
inline constexpr std::uint8_t R_REPROGRAM = 0x9C;
inline constexpr std::uint8_t R_REPROGRAM_WRITE = 0x9D;
inline constexpr std::uint8_t R_REPROGRAM_FINISH = 0x9E;
inline constexpr std::uint8_t R_REPROGRAM_ERASE = 0x9F;
inline constexpr std::uint8_t R_CONNECTION_STATUS = 0xA0;
inline constexpr std::uint8_t R_UNNAMED_A5 = 0xA5;
inline constexpr std::uint8_t R_STOP_MEASUREMENT = 0xA6;
inline constexpr std::uint8_t R_REMOTE_CONTROL = 0xA8;
inline constexpr std::uint8_t R_START_MEASUREMENT = 0xB2;
inline constexpr std::uint8_t R_REMOTE_STATE = 0xB3;
inline constexpr std::uint8_t R_START_BATCH = 0xB4;
inline constexpr std::uint8_t R_READ_USERMODE = 0xB5;
inline constexpr std::uint8_t R_READING_LIST = 0xB6;
inline constexpr std::uint8_t R_ANALYZER_INFO = 0xB7;
inline constexpr std::uint8_t R_GET_LIBRARY_ADDRESS = 0xB8;

// Screen frames the analyzer streams in remote operation.
inline constexpr std::uint8_t kScreenCompressed = 0x81;
inline constexpr std::uint8_t kScreenPlain = 0x82;

inline constexpr std::size_t kFrameOverhead = 9;        // code, length, sequence, checksum, end byte
inline constexpr std::size_t kMinFrame = 9;
inline constexpr std::uint32_t kMaxData = 100000;       // data bytes a frame carries at most
// The largest request: R_WRITE_MEMORY with kMaxData bytes and its 17 bytes of framing.
inline constexpr std::uint32_t kMaxRequestFrame = kMaxData + 17;

} // namespace simwire

// The 16-bit sum of every byte of a frame but its two checksum bytes (the end byte
// included). The frame must be at least kMinFrame bytes.
std::uint16_t simFrameChecksum(std::span<const std::uint8_t> frame);

// A whole frame: code, length, sequence, then `rest` (status and payload for replies,
// parameters for requests), checksum and end byte.
std::vector<std::uint8_t> buildSimFrame(std::uint8_t command, std::uint8_t sequence,
                                        std::span<const std::uint8_t> rest);
// Writes the checksum of a frame built or altered in place.
void sealSimFrame(std::vector<std::uint8_t> &frame);

// Cuts frames out of the incoming bytes. A frame starts with a command code and carries a
// length within bounds; it is whole when that many bytes have arrived and the last is
// the end byte. Anything else is garbage and skipped one byte at a time, so a frame that
// follows a disturbance is still found.
class SimFrameScanner {
public:
    struct Item {
        enum class Kind { Frame, Garbage } kind;
        std::vector<std::uint8_t> bytes;
    };

    void feed(std::span<const std::uint8_t> bytes);
    // The next frame or run of garbage; false when more bytes are needed.
    bool next(Item &item);
    // Gives up on a frame head whose rest did not come: its first byte becomes garbage.
    bool dropStalledHead(Item &item);
    bool hasPartial() const { return !m_buffer.empty(); }

    static bool isRequestCode(std::uint8_t code);

private:
    std::deque<std::uint8_t> m_buffer;
    std::vector<std::uint8_t> m_garbage;
};
