#pragma once
// Every text the instrument link shows, as the system has always worded them
// (misspellings included). One block per topic.

namespace msg {

// --- serial port ---

// --- send-and-wait and connection test ---

// --- port selection ---

// --- download of readings ---

} // namespace msg
