#pragma once
// The one scrambling byte of users files (.vdu): it scrambles the file key in the header
// and every users record, wherever the suite reads or writes such a file. It is not
// printable, so no byte of a key (printable characters only) turns into NUL.

#include <cstdint>

inline constexpr std::uint8_t kUsersFileScrambleKey = 0x9D;
