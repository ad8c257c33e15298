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

} // namespace msg
