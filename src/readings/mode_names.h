#pragma once
// The analyzer's vocabulary: mode ids, reading-type codes and excitation-source bits, and
// the names VDT shows, stores and matches for them. A reading stores its mode id; files,
// report windows and the "VDTH" table are keyed by the reading-type code derived from it.

#include <cstdint>
#include <string>

class Prompter;

enum ANALYZER_MODE : std::int32_t {
    STD_PAINT_MODE = 1,
    STD_SPECT_MODE = 2,
    KL_SPECT_MODE = 3,
    TEACH_MODE = 4,
    MATCH_MODE = 5,
    BULK_MODE = 6,
    FILTER_37_MODE = 7,
    FILTER_TSP_MODE = 8,
    FILTER_WIPE_MODE = 9,
    FILTER_STD_MODE = 10,
    FILTER_USER_MODE = 11,
    FILTER_25_MODE = 12,
    ALLOY_MODE = 13,
    ALLOYCUZN_MODE = 14,
    ALLOYTAHF_MODE = 15,
    AM_ALLOY_MODE = 16,
    AM_ALLOYCUZN_MODE = 17,
    AM_ALLOYTAHF_MODE = 18,
    XRT_ALLOY_MODE = 19,
    XRT_ALLOYCUZN_MODE = 20,
    XRT_ALLOYTAHF_MODE = 21,
    FPBULKCUZN_MODE = 22,
    FPBULKTAHF_MODE = 23,
    TEACHPASSFAIL_MODE = 24,
    ALLOYQUAL_MODE = 25,
    PMALLOY_MODE = 26,
    FPBULKPM_MODE = 27,
    SUPER_PREC_TEACH_MODE = 28,
    SUPER_PREC_MATCH_MODE = 29,
    SHUTTER_CAL = 30,
    CD_IN_PLASTIC_PVC_MODE = 31,
    CD_IN_PLASTIC_ABS_MODE = 32,
    SUPER_TEACH_MODE = 33,
    SUPER_MATCH_MODE = 34,
    XRT_FPBULKCUZN_MODE = 35,
    XRT_FPBULKTAHF_MODE = 36,
    AM_FPBULKCUZN_MODE = 37,
    AM_FPBULKTAHF_MODE = 38,
    USER_MODE1 = 39,
    USER_MODE2 = 40,
    USER_MODE3 = 41,
    USER_MODE4 = 42,
    NUM_MODES = 43,
    // Teach variants the analyzer can report: a reading type and a group name, no mode name.
    TEACH_VARIANT_MODE1 = 1000,
    TEACH_VARIANT_MODE2 = 1001,
};

// Reading-type codes. -1 (ALL_READING_TYPES) selects every type wherever a code selects
// readings. MATCH has a name but no mode maps to it.
enum READING_TYPE : std::int32_t {
    ALL_READING_TYPES = -1,
    PAINT = 0,
    SOIL = 1,
    ALLOY = 2,
    FILTER = 3,
    TEACH = 4,
    MATCH = 5,
    SHUTTER_CAL_TYPE = 6, // "SHUTTER_CAL"; the bare name is the mode id 30 above
    PLASTIC = 7,
    SUPER_TEACH = 8,
    PREC = 9,
    USER1 = 10,
    USER2 = 11,
    USER3 = 12,
    USER4 = 13,
};

inline constexpr std::int32_t kReadingTypeCount = 14;

// One bit per excitation source.
enum SOURCE_FLAGS : std::int32_t {
    NOSOURCE = 0,
    FE55 = 1,
    CD109 = 2,
    AM241 = 4,
    XRTUBE = 8,
    AMONLY = 16,
    XRTUBE2 = 32,
    UNKNOWN = 64,
};

// Every lookup is an exact table lookup (names compare case-sensitively). Only
// GetModeName and GetReadingType report an id they do not know, each time they are
// asked; the others return their fallbacks silently.
class CModeNames {
public:
    CModeNames() = default;
    virtual ~CModeNames() = default;

    // Writes the mode name into name and returns 0. An id outside 1..43 (the teach
    // variants 1000 and 1001 included) gives "UNEXPECTED_MODE" after "Unexpected Mode".
    int GetModeName(std::int32_t modeId, std::string &name, Prompter &prompter) const;
    // The id whose mode name equals name exactly, else -1.
    std::int32_t GetModeId(const std::string &name) const;
    // The bit of the source named exactly name, else -1. "NOSOURCE" gives 0.
    std::int32_t GetSourceCode(const std::string &name) const;
    // The name of the single bit (or of 0) equal to the value's low byte, else "default".
    void GetSourceName(std::int32_t value, std::string &name) const;
    // The reading-type code of the mode; an id without a row shows
    // "Uknown type recieved = %d" and gives -1.
    static std::int32_t GetReadingType(std::int32_t modeId, Prompter &prompter);
    // The same without the message, for code that must not prompt (fixtures, the
    // simulated analyzer): -1 for an id without a row.
    static std::int32_t LookupReadingType(std::int32_t modeId);
    // The name of the code; any other value, -1 included, gives "Unknown".
    std::string GetReadingTypeName(std::int32_t readingType) const;
    // The group name shown in the report's Type column; "Unexpected" for an unknown id.
    static std::string GetModeGroupName(std::int32_t modeId);
};
