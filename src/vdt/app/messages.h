#pragma once
// Every text the application shell and the reading-file code show, as the system has
// always worded them (misspellings included). One block per topic, in file order.

namespace msg {

// --- analyzer vocabulary ---
inline constexpr const char *kUnexpectedMode = "Unexpected Mode";
inline constexpr const char *kUnknownTypeReceived = "Uknown type recieved = %d";

// --- reading files: opening and loading ---

// --- reading files: saving ---

// --- application and main frame ---

} // namespace msg
