#pragma once
// Every text the report views show, as the system has always worded them
// (misspellings included). One block per topic.

namespace msg {

// --- report view ---

// --- list helpers and folder picker ---
inline constexpr const char *kSelectTheFolder = "Select the folder.";

} // namespace msg
