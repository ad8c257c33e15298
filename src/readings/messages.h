#pragma once
// Every text the reading-file code shows, as the system has always worded them
// (misspellings included). One block per topic.

namespace msg {

// --- analyzer vocabulary ---
constexpr const char *kUnexpectedMode = "Unexpected Mode";
constexpr const char *kUnknownTypeReceived = "Uknown type recieved = %d";

// --- the data-field editors' small dialogs ---
constexpr const char *kSelectModeCaption = "Select Mode";
constexpr const char *kNoModesAvailable = "No Modes Available";
constexpr const char *kEnterTextCaption = "Enter Text";
constexpr const char *kPleaseEnterText = "Please enter text";

// --- readings converted from the version-1.0 layout ---
constexpr const char *kUserFieldsLeftOut =
    "A reading of the current file version holds at most %d user fields.\n"
    "The user fields after them were left out of these readings:";
constexpr const char *kUserFieldsLeftOutOfReading = "\nReading %u: %d left out";
constexpr const char *kUserFieldsLeftOutOfMore = "\n... and %zu more readings";
constexpr const char *kUserFieldsLeftOutOfOneMore = "\n... and 1 more reading";

} // namespace msg
