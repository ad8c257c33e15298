#pragma once
// Every text the report views show, as the system has always worded them
// (misspellings included). One block per topic.

namespace msg {

// --- report view ---
inline constexpr const char *kPreviousVersionViewSpectra =
    "This file is stored in a previous version of VDT.\nPlease convert the file to current version to view spectra";

// --- list helpers and folder picker ---
inline constexpr const char *kSelectTheFolder = "Select the folder.";

} // namespace msg
