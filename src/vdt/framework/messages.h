#pragma once
// The texts every part of VDT shares, as the system has always worded them.

namespace msg {

// --- the program ---
constexpr const char *kProgramTitle = "VORNA Data Transfer";

} // namespace msg
