#pragma once
// The images the analyzer keeps in its memory areas, built from plain descriptions: the
// data-field image ("CRAB"), the users image ("VDWP"), a user-mode image ("V1MU".."V4MU"),
// the calibration tables ("VLAC" head) and alloy libraries. Layouts as the programs read
// and write them; every text is cut to its field.

#include <cstdint>
#include <string>
#include <vector>

struct SimDataFieldSpec {
    struct Field {
        std::string name;
        bool clearEveryReading = false;
        bool required = false;
        bool incremental = false;
        std::vector<std::string> entries;
    };
    struct Mode {
        std::string name;
        std::uint16_t word = 0;
        std::vector<Field> fields;
    };
    std::string name;
    std::vector<Mode> modes;
};

struct SimUsersSpec {
    struct User {
        std::string name;
        std::string password;
        std::uint32_t rights = 0;
    };
    std::string name;
    std::string key;
    std::uint8_t security = 0;
    std::vector<std::uint8_t> created;   // 12 bytes or empty (zeros)
    std::vector<std::uint8_t> saved;
    std::vector<User> users;
};

struct SimUserModeSpec {
    struct Equation {
        std::uint8_t source = 0;
        std::uint8_t element = 0;
        std::string symbol;
        std::string postfix;
    };
    std::uint8_t modeId = 39;           // 39..42
    std::string version;
    std::uint8_t baseMode = 0;
    std::string name;
    std::uint8_t source = 0;
    std::vector<Equation> equations;
};

struct SimLibrarySpec {
    enum class Kind { Normal, Additional, Super, OldNormal };
    struct Alloy {
        std::string name;
        std::vector<std::int16_t> minimum;   // per element slot, percent x 100
        std::vector<std::int16_t> maximum;
        std::vector<float> values;           // super-alloy: per element slot, percent
        std::uint8_t sources = 0;
    };
    Kind kind = Kind::Normal;
    std::string tag;                     // 4 letters as stored
    std::string version = "4.00";
    std::string name;
    std::vector<std::pair<std::string, std::uint8_t>> elements;   // up to 32 (22 for old)
    std::vector<Alloy> alloys;
};

// Image at `base` (the data-field image's mode table holds absolute addresses).
std::vector<std::uint8_t> buildDataFieldImage(const SimDataFieldSpec &spec, std::uint32_t base);
std::vector<std::uint8_t> buildUsersImage(const SimUsersSpec &spec);
std::vector<std::uint8_t> buildUserModeImage(const SimUserModeSpec &spec, std::uint32_t areaAddress);
// Head "VLAC" with the entry count at 8, the entry list {address, size} and the tables
// packed after it, for an area at `base`.
std::vector<std::uint8_t> buildCalibrationTables(const std::vector<std::vector<std::uint8_t>> &entries, std::uint32_t base);
std::vector<std::uint8_t> buildLibraryImage(const SimLibrarySpec &spec);

inline constexpr std::size_t kDataFieldHeaderSize = 100;
inline constexpr std::size_t kUsersHeaderSize = 200;
inline constexpr std::size_t kUserRecordSize = 68;
inline constexpr std::size_t kUserModeHeadSize = 48;
inline constexpr std::size_t kLibraryTagSize = 10;
inline constexpr std::size_t kLibraryHeaderSize = 196;
inline constexpr std::size_t kAlloyRecordSize = 216;
inline constexpr std::size_t kSuperAlloyRecordSize = 152;
inline constexpr std::size_t kOldAlloyRecordSize = 112;
inline constexpr std::size_t kLibraryElementSlots = 32;
inline constexpr std::size_t kOldLibraryElementSlots = 22;
