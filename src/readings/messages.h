#pragma once
// Every text the reading-file code shows, as the system has always worded them
// (misspellings included). One block per topic.

namespace msg {

// --- analyzer vocabulary ---
constexpr const char *kUnexpectedMode = "Unexpected Mode";
constexpr const char *kUnknownTypeReceived = "Uknown type recieved = %d";

} // namespace msg
