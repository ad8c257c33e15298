#pragma once
// The two images the analyzer keeps of the data-field and users files, as the upload
// builds them and the download reads them. All values little-endian; addresses are the
// analyzer's.
//
// Data-field image (area type 5):
//   [0..99]     header: tag "CRAB", version 1.0 (float), mode count n (u16), offset of the
//               first mode record 100 + 8n (u16), size S of all mode records (u32), the
//               image name (32 bytes), a date-time slot (12 bytes, zero), 40 zero bytes
//   [100..]     mode table: per mode its analyzer code (u16), zero (u16), the address of
//               its record (u32)
//   then        the mode records without gaps: name (32), mode word (u16), field count
//               (u16), then per field its name (32), entry count (u16), the three flags,
//               9 reserved bytes and one 32-byte slot per entry
//
// Users image (area type 10):
//   [0..199]    header: tag "VDWP", version 1.0, user count (u16) at 8, name (32) at 10,
//               key in plain text (32) at 42, security flag at 74, created and saved
//               date-times at 84 and 96
//   then        the users' 68-byte records, plain

#include "readings/vdf_file.h"
#include "vdt/config/users_file.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

inline constexpr std::size_t DATA_FIELD_IMAGE_HEADER_SIZE = 100;
inline constexpr std::size_t MODE_TABLE_ENTRY_SIZE = 8;
inline constexpr std::size_t USERS_IMAGE_HEADER_SIZE = 200;
inline constexpr std::size_t kModeRecordHeadSize = 36;
inline constexpr std::size_t kFieldRecordHeadSize = 46;
inline constexpr std::size_t kImageTextSlot = 32;
// No write carries more image than this; a field record may not exceed it either.
inline constexpr std::size_t kMaxImageWrite = 10000;
inline constexpr std::size_t kMaxFieldEntries = (kMaxImageWrite - kFieldRecordHeadSize) / kImageTextSlot;   // 311
// The mode table takes at most 200 bytes.
inline constexpr std::size_t kMaxImageModes = 25;
inline constexpr std::size_t kImageNameOffset = 16;
inline constexpr std::size_t kUsersImageCountOffset = 8;
inline constexpr std::size_t kUsersImageNameOffset = 10;
inline constexpr std::size_t kUsersImageKeyOffset = 42;
inline constexpr std::size_t kUsersImageSecurityOffset = 74;
inline constexpr std::size_t kUsersImageCreatedOffset = 84;
inline constexpr std::size_t kUsersImageSavedOffset = 96;

// --- data fields, upload ---
std::size_t GetModeImageSize(const VDF_MODE &mode);
std::vector<std::uint8_t> BuildModeRecordHead(const VDF_MODE &mode);
std::vector<std::uint8_t> BuildFieldRecord(const VDF_FIELD &field);
std::vector<std::uint8_t> BuildDataFieldImageHeader(std::size_t modeCount, std::uint32_t recordsSize,
                                                    const std::string &title);
// The table of the modes whose records start at recordsAddress, one after another.
std::vector<std::uint8_t> BuildModeTable(const VdfModeList &modes, std::uint32_t recordsAddress);
// Why the analyzer could not take the modes (too many, or a field with too many entries);
// nothing when it can.
std::optional<std::string> DataFieldUploadProblem(const VdfModeList &modes);

// --- data fields, download ---
struct DataFieldImageHead {
    std::uint32_t tag = 0;
    std::uint16_t modeCount = 0;
    std::uint16_t recordsOffset = 0;
    std::uint32_t recordsSize = 0;
    std::string name;      // up to the first NUL of the 32-byte field
};
DataFieldImageHead ReadDataFieldImageHead(std::span<const std::uint8_t, DATA_FIELD_IMAGE_HEADER_SIZE> header);
// The .vdf file of an image: the header (format mark, the image's version, the mode
// count) and the mode records; names and entries keep at most 31 characters. Nothing when
// the records do not hold what their counts announce.
std::optional<std::vector<std::uint8_t>> ConvertDataFieldImage(
    std::span<const std::uint8_t, DATA_FIELD_IMAGE_HEADER_SIZE> header, std::span<const std::uint8_t> records);

// --- users ---
// The upload's header: the title (32 bytes), the document's key, flag and two dates.
std::vector<std::uint8_t> BuildUsersImageHeader(const VDU_HEADER &header, const std::string &title,
                                                std::size_t userCount);
std::vector<std::uint8_t> BuildUsersImageRecords(const std::vector<USER_INFO> &users);

struct UsersImageHead {
    std::uint32_t tag = 0;
    std::uint16_t userCount = 0;
    std::string name;      // up to the first NUL of the 32-byte field
    std::string key;       // up to the first NUL of the 32-byte field
};
UsersImageHead ReadUsersImageHead(std::span<const std::uint8_t, USERS_IMAGE_HEADER_SIZE> header);
// The .vdu file of an image: the image's version bytes, key (at most 31 characters),
// flag and created date, the download time, and the records scrambled as they came.
// `records` holds exactly the image's user count of records.
std::vector<std::uint8_t> ConvertUsersImage(std::span<const std::uint8_t, USERS_IMAGE_HEADER_SIZE> header,
                                            std::span<const std::uint8_t> records, const OLE_DATE_TIME &downloaded);

// The file name a download writes for an image name (Windows-1252): the name in the file
// system's UTF-8, with the extension added unless it ends in it already (in any case).
// Nothing when the name is empty, could leave the chosen folder ("/", "..", a control
// byte) or would make a hidden file (a leading "."): the download then uses its default.
std::optional<std::string> ImageFileName(const std::string &imageName, const std::string &extension);
