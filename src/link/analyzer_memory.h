#pragma once
// Memory of the analyzer as the programs address it: the firmware tag, the areas that
// R_GET_LIBRARY_ADDRESS reports by type, their fixed places on analyzers of the older
// memory layout, and the 4-byte tags at the head of each area.

#include <cstdint>

// A 4-character tag as the 32-bit little-endian value it is stored as ("VLAC" = 0x43414C56).
constexpr std::uint32_t tagValue(const char (&text)[5])
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(text[0]))
        | (static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 8)
        | (static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 16)
        | (static_cast<std::uint32_t>(static_cast<unsigned char>(text[3])) << 24);
}

// Firmware tag (4 bytes) and version text (4 characters, "4.00") at a fixed address.
inline constexpr std::uint32_t kFirmwareTagAddress = 0xF60000;
inline constexpr std::uint32_t kFirmwareTagSize = 4;
inline constexpr std::uint32_t kFirmwareTagAndVersionSize = 8;
// Analyzers of the older memory layout hold this tag there; newer ones hold anything else.
inline constexpr std::uint32_t kOlderLayoutTag = tagValue("VLAC");

// Area types of R_GET_LIBRARY_ADDRESS.
inline constexpr std::uint8_t AREA_NORMAL_LIBRARY = 1;
inline constexpr std::uint8_t AREA_ADDITIONAL_LIBRARY = 2;
inline constexpr std::uint8_t AREA_SUPER_ALLOY_LIBRARY = 3;
inline constexpr std::uint8_t AREA_CALIBRATION_TABLES = 4;
inline constexpr std::uint8_t AREA_DATA_FIELDS = 5;
inline constexpr std::uint8_t AREA_USER_MODE1 = 6; // user modes 1 to 4 are types 6 to 9
inline constexpr std::uint8_t AREA_USER_MODE4 = 9;
inline constexpr std::uint8_t AREA_USERS = 10;

// Area status of an R_GET_LIBRARY_ADDRESS reply: 0 when the area exists.
inline constexpr std::uint8_t kAreaPresent = 0;
// What the reply record holds when a reply carried no status and address at all (a 4.0
// analyzer answers with a bare 10-byte frame): the area counts as not reported.
inline constexpr std::uint8_t kAreaNotReported = 0xFF;

// User-mode ids of R_READ_USERMODE for user modes 1 to 4.
inline constexpr std::uint8_t kFirstUserModeId = 39;
inline constexpr std::uint8_t kLastUserModeId = 42;

// Head tags of the areas.
inline constexpr std::uint32_t kCalibrationTablesTag = tagValue("VLAC");
inline constexpr std::uint32_t kDataFieldsTag = tagValue("CRAB");
inline constexpr std::uint32_t kUsersTag = tagValue("VDWP");
inline constexpr std::uint32_t kUserModeTags[4] = {tagValue("V1MU"), tagValue("V2MU"), tagValue("V3MU"),
                                                   tagValue("V4MU")};

// Fixed places of the areas on analyzers with the older memory layout (tag "VLAC"), which
// report no addresses of their own; they keep no users area.
inline constexpr std::uint32_t kOlderLayoutDataFieldsAddress = 0xE60000;
inline constexpr std::uint32_t kOlderLayoutUserModeAddresses[4] = {0xEA0000, 0xEC0000, 0xEE0000, 0xE20000};

// The fixed address of an area type on an analyzer of the older layout, 0 when it has none.
constexpr std::uint32_t olderLayoutAreaAddress(std::uint8_t areaType)
{
    if (areaType == AREA_DATA_FIELDS)
        return kOlderLayoutDataFieldsAddress;
    if (areaType >= AREA_USER_MODE1 && areaType <= AREA_USER_MODE4)
        return kOlderLayoutUserModeAddresses[areaType - AREA_USER_MODE1];
    return 0;
}
