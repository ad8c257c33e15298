#pragma once
// Every text the instrument link shows, as the system has always worded them
// (misspellings included). One block per topic.

namespace msg {

// --- command frames ---
inline constexpr char kDataSizeNotAllowed[] = "The requested date size is not allowed.\nLimit = %d, Requested =  %d";
inline constexpr char kUnrecognizedCommand[] = "Unrecognized command being send!";

// --- serial port ---

// --- send-and-wait and connection test ---

// --- port selection ---

// --- download of readings ---

} // namespace msg
