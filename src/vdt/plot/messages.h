#pragma once
// Every text the spectrum code shows, as the system has always worded them
// (misspellings included). One block per topic.

namespace msg {

// --- spectrum codec ---

// --- plot document ---

// --- plot view and dialogs ---

} // namespace msg
