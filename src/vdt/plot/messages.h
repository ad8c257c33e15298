#pragma once
// Every text the spectrum code shows, as the system has always worded them
// (misspellings included). One block per topic.

namespace msg {

// --- spectrum codec ---
// A stored spectrum that does not hold together (refused by CSpectrumCodec).
inline constexpr const char *kCheckReceivedData = "[W02] Check Recieved Data";

// --- plot document ---

// --- plot view and dialogs ---

} // namespace msg
