#pragma once
// The users file (.vdu): who may work with the analyzer, each user with a numeric password
// and six rights, optionally guarded by a file key asked for before the file opens.
//
//   [0..199]  VDU_HEADER: magic 23896.895 (float, bits 0x46BAB1CA) at 0; 4 bytes carried
//             (a download copies the analyzer image's version there) at 4; user count
//             (u16) at 12; file key at 14 (32 bytes, at most 31 characters, scrambled up to
//             its NUL); security flag at 46; created, saved and downloaded date-times at
//             48, 60 and 72 (12 bytes each); every other byte zero as written
//   then      one 68-byte VDU_USER_RECORD per user, scrambled whole
//
// The scrambling hides names, passwords and the key from a casual look at the file; it
// keeps nobody out who has the program. In memory everything is plain.

#include "readings/reading_records.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The one scrambling byte of users files (.vdu): it scrambles the file key in the header
// and every users record, wherever the suite reads or writes such a file. It is not
// printable, so no byte of a key (printable characters only) turns into NUL.
inline constexpr std::uint8_t kUsersFileScrambleKey = 0x9D;

inline constexpr std::size_t VDU_HEADER_SIZE = 200;
inline constexpr std::size_t VDU_USER_RECORD_SIZE = 68;
inline constexpr std::uint32_t kVduMagicBits = 0x46BAB1CA;
inline constexpr std::size_t kVduImageVersionOffset = 4;
inline constexpr std::size_t kVduUserCountOffset = 12;
inline constexpr std::size_t kVduKeyOffset = 14;
inline constexpr std::size_t kVduKeyFieldSize = 32;
inline constexpr std::size_t kVduSecurityOffset = 46;
inline constexpr std::size_t kVduCreatedOffset = 48;
inline constexpr std::size_t kVduSavedOffset = 60;
inline constexpr std::size_t kVduDownloadedOffset = 72;
// Names, passwords and keys hold at most this many characters.
inline constexpr std::size_t kMaxUsersText = 31;
// The analyzer holds at most this many users; files with more can still be opened.
inline constexpr int kMaxUsers = 100;
inline constexpr int kPrivilegeCount = 6;

// Scrambles (or unscrambles: the same call) one users record in place: every byte is
// XORed with the key byte.
void ScrambleUserRecord(std::span<std::uint8_t, VDU_USER_RECORD_SIZE> record, std::uint8_t key);

// The header as the document holds it: the file's 200 bytes with the key field plain.
struct VDU_HEADER {
    std::array<std::uint8_t, VDU_HEADER_SIZE> bytes{};

    bool hasMagic() const;
    void setMagic();
    std::uint16_t userCount() const;
    void setUserCount(std::uint16_t count);
    // The key: the field's text up to its NUL, at most 31 characters.
    std::string key() const;
    // Stores at most 31 characters, zero-padded.
    void setKey(std::string_view key);
    std::uint8_t security() const { return bytes[kVduSecurityOffset]; }
    void setSecurity(std::uint8_t flag) { bytes[kVduSecurityOffset] = flag; }
    OLE_DATE_TIME dateAt(std::size_t offset) const;
    void setDateAt(std::size_t offset, const OLE_DATE_TIME &date);
};

// The key of a header as the file stores it: the scrambled field unscrambled, at most 31
// characters. The field need not hold a NUL.
std::string UnscrambleUsersFileKey(std::span<const std::uint8_t> scrambledField);

// One user in memory. Privileges by column 1 to 6: Delete Reading, Delete Signature,
// Calib Curves, Source Config, Change Modes, Store Signature (rights bits 0x01 to 0x20).
struct USER_INFO {
    std::string name;
    std::string password;
    std::array<bool, kPrivilegeCount> privileges{};

    // The flag of column 1 to 6; -1 for any other column.
    int GetPrivilege(int column) const;
    // Sets the flag of column 1 to 6; other columns are ignored.
    void SetPrivilege(int column, bool value);
    bool operator==(const USER_INFO &) const = default;
};

// The 68-byte record: name at 0 and password at 32 (each at most 31 characters, NUL
// terminated), rights mask (u32) at 64. Plain in the analyzer, scrambled in the file.
struct VDU_USER_RECORD {
    std::array<std::uint8_t, VDU_USER_RECORD_SIZE> bytes{};

    static VDU_USER_RECORD FromUserInfo(const USER_INFO &user);
    // Name and password up to their NUL (at most 31 characters), flags from bits 0 to 5.
    void ToUserInfo(USER_INFO &user) const;
};

enum class UsersReadStatus {
    Ok,
    NotVdu,    // the magic is wrong: no user was read
    Damaged,   // the file ends before its last user: the users before were read whole
};

struct UsersFile {
    VDU_HEADER header;                 // key plain
    std::vector<USER_INFO> users;
};

// Reads a whole file, unscrambling the key and the records. Users are read as far as the
// bytes reach; no limit of users applies.
UsersReadStatus readUsersFile(std::span<const std::uint8_t> bytes, UsersFile &file);
// The file's bytes from a header with a plain key and plain records: the user count is
// set from the records, the key field and every record scrambled. A header whose key is
// empty is written with the security flag 0: a guarded file without a key could never be
// opened again.
std::vector<std::uint8_t> EncodeUsersFile(VDU_HEADER header, std::span<const VDU_USER_RECORD> records);
std::vector<std::uint8_t> EncodeUsersFile(const VDU_HEADER &header, const std::vector<USER_INFO> &users);
