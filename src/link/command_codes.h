#pragma once
// Command codes of the analyzer's wire protocol, shared by every program of the suite and by
// the simulated analyzer. The names are the ones the programs have always used.

#include <cstddef>
#include <cstdint>
#include <string_view>

inline constexpr std::uint8_t R_BEGIN_COMMANDS = 0x80; // first code of the range; no frame
inline constexpr std::uint8_t R_WRITE_MEMORY = 0x81;
inline constexpr std::uint8_t R_READ_MEMORY = 0x82;
inline constexpr std::uint8_t R_WRITE_REGISTERS = 0x83;
inline constexpr std::uint8_t R_READ_REGISTERS = 0x84;
inline constexpr std::uint8_t R_ERASE_FLASH = 0x85;
inline constexpr std::uint8_t R_ERASE_BLOCK = 0x86;
inline constexpr std::uint8_t R_LOCK_FLASH = 0x87;
inline constexpr std::uint8_t R_TOUCH_SCREEN = 0x88;
inline constexpr std::uint8_t R_BUTTONS = 0x89;
inline constexpr std::uint8_t R_FAIL = 0x8F;        // reply status
inline constexpr std::uint8_t R_SUCCESS = 0x90;     // reply status
inline constexpr std::uint8_t R_END_COMMAND = 0x92; // end byte of every frame
inline constexpr std::uint8_t R_STRUCT_MEMORY = 0x93;
inline constexpr std::uint8_t R_READ_STRUCTURE = 0x94;
inline constexpr std::uint8_t R_WRITE_STRUCTURE = 0x95;
inline constexpr std::uint8_t R_REPROGRAM = 0x9C;
inline constexpr std::uint8_t R_CONNECTION_STATUS = 0xA0;
// 0xA5 has never had a name; the main program sends it as a bare 9-byte frame.
inline constexpr std::uint8_t R_COMMAND_A5 = 0xA5;
inline constexpr std::uint8_t R_STOP_MEASUREMENT = 0xA6;
inline constexpr std::uint8_t R_REMOTE_CONTROL = 0xA8;
inline constexpr std::uint8_t R_START_MEASUREMENT = 0xB2;
inline constexpr std::uint8_t R_REMOTE_STATE = 0xB3;
inline constexpr std::uint8_t R_START_BATCH = 0xB4;
inline constexpr std::uint8_t R_READ_USERMODE = 0xB5;
inline constexpr std::uint8_t R_READING_LIST = 0xB6;
inline constexpr std::uint8_t R_ANALYZER_INFO = 0xB7;
inline constexpr std::uint8_t R_GET_LIBRARY_ADDRESS = 0xB8;

// Sub-commands carried in byte 6 of an R_REPROGRAM frame.
inline constexpr std::uint8_t R_REPROGRAM_WRITE = 0x9D;
inline constexpr std::uint8_t R_REPROGRAM_FINISH = 0x9E;
inline constexpr std::uint8_t R_REPROGRAM_ERASE = 0x9F;

// Frames the analyzer sends unasked while remote operation is on: its screen, run-length
// coded or plain, both for the display at kScreenAddress. (A finished reading comes as an
// R_READ_STRUCTURE frame, the analyzer's information as R_ANALYZER_INFO.)
inline constexpr std::uint8_t kScreenCompressed = 0x81;
inline constexpr std::uint8_t kScreenPlain = 0x82;
inline constexpr std::uint32_t kScreenAddress = 0x08000000;
// A screen image: 320 rows of 32 bytes, 1 bit a dot.
inline constexpr std::size_t kScreenImageSize = 10240;

// The name of a command code ("R_READ_MEMORY"), or an empty view for a code without one.
// Used for trace lines and the simulator's log.
std::string_view commandName(std::uint8_t code);
