#pragma once
// The facts Report Properties shows about a report's reading file, read straight from the
// file's header each time: the analyzer's serial number and software version, the file's
// name, format version and download date, and the number of readings.

#include <cstdint>
#include <string>

class Prompter;

struct ReportPropertiesInfo {
    float fileVersion = 0.0f;   // the float at byte 0
    float formatVersion = 0.0f; // the header's version field
    std::uint32_t readingCount = 0;
    std::string downloadDate;   // "%Y-%m-%d %H:%M"; empty when the stored date is not valid
    std::string serialNo;       // the analyzer information's text, up to its first NUL
    std::string cpuVersion;     // the version text, up to its first NUL
};

// Reads the header of the file at path; a file shorter than the header reads as zeros
// there. False (after a message) when the file cannot be opened or its version is
// neither 4.0 nor 5.0.
bool ReadReportProperties(const std::string &path, ReportPropertiesInfo &info, Prompter &prompter);

// The path as the page shows it: whole up to 30 characters; longer, the part before the
// second folder separator, "/...", and the file's own name.
std::string ShortFileNameForProperties(const std::string &path);
