#pragma once
// A scenario: the analyzer's state described in a small JSON text, so that a test or a
// demo can stand up an analyzer of any generation with its readings, memory areas and
// firmware parts. Unknown keys and wrong types are errors, reported with the key's path.
// Examples: testdata/analyzer/*.json. Every key is optional.
//
//   "description"       text
//   "generation"        "3.5" | "4.0" | "5.0" (default); sets the tag, the areas and what
//                       the analyzer understands (defaultScenario below)
//   "firmwareTag", "firmwareVersion"   the 4 + 4 characters at 0xF60000
//   "deviceStatus", "deviceStatus2"    R_CONNECTION_STATUS bytes 7-10 and 11-14
//   "serialNumber", "detectorBits", "analyzerInfo" (bytes)   the information block
//   "versionText"       up to three texts of 4 characters (CPU, GLIB, FPGA)
//   "stateBlock"        four numbers
//   "listWord", "structListCarriesInfo"
//   "areas"             [{"type" | "name", "address", "size", "present", "reportAddress",
//                        "eraseTags", "content" (bytes), "remove"}] changes or adds areas
//   "dataFields"        {"name", "modes": [{"name", "word", "fields": [{"name",
//                        "clearEveryReading", "required", "incremental", "entries"}]}]}
//   "users"             {"name", "key", "security", "created", "saved",
//                        "users": [{"name", "password", "rights"}]}
//   "userModes"         [{"mode" 39..42, "version", "baseMode", "name", "source",
//                        "equations": [{"source", "element", "symbol", "postfix"}]}]
//   "calibrationTables" {"entries": [bytes, ...]}
//   "libraries"         [{"kind" normal|additional|super|old, "tag", "version", "name",
//                        "elements": [[symbol, Z], ...], "alloys": [{"name", "sources",
//                        "ranges": [[min, max] %, ...] | "values": [% ...]}]}]
//   "readings"          [{"id", "number", "mode" (required), "stamp" "YYYY-MM-DD hh:mm:ss",
//                        "duration", "countingTime", "unit", "sequenceCount",
//                        "sequencePosition", "hidden", "layout",
//                        "dataFields": [{"name", "text", "value"}] (up to 3),
//                        "results": [{"name", "value", "error", "lod"}],
//                        "userFields": [{"name", "value"}],
//                        "spectra": [{"source" (name or bit), "channels", "startKeV",
//                                     "endKeV", "countingTime", "modeB", "channelWidth",
//                                     "background", "peaks": [{"keV", "height", "width"}]
//                                     | "counts": [...]}],
//                        "body" (bytes: the body exactly as sent, for bad readings)}]
//   "firmwareParts"     [{"name" TIX|SH4|FPGA, "lowest", "highest"}]
//   "remote"            {"acceptRemote", "refuseOutsideRemote", "screenStatus", "displayFlags",
//                        "screen" (bytes), "statusScript": [words], "plainScreens",
//                        "refreshMs"}
//
// Addresses may be numbers or texts such as "0xF60000". Bytes are a hexadecimal text
// ("43 52 41 42") or {"size", "fill", "hex", "text", "set": [{"at", "hex" | "text" | "u8" |
// "u16" | "u32" | "f32"}]}. Texts are read as UTF-8 and kept as Windows-1252.

#include "analyzer_sim/sim_state.h"

#include <optional>
#include <string>
#include <string_view>

struct SimScenario {
    std::string description;
    SimState state;
};

// nullopt and *error set ("readings[2].mode: expected a number") when the text is not a
// valid scenario.
std::optional<SimScenario> parseScenario(std::string_view text, std::string *error);
std::optional<SimScenario> loadScenarioFile(const std::string &path, std::string *error);

// "3.5", "4.0" or "5.0" (also with two decimals).
std::optional<AnalyzerGeneration> parseGeneration(std::string_view text);

// The analyzer of a generation with its standard areas, firmware tag and version text,
// and no readings: what an empty scenario gives.
SimScenario defaultScenario(AnalyzerGeneration generation);
