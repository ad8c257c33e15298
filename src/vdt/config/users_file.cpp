/*
 * Converts a users file between its bytes and the in-memory header and users. readUsersFile copies
 * the header, checks the magic, unscrambles the key and then reads as many scrambled records as
 * the user count names. EncodeUsersFile does the reverse on copies: it sets the magic and count,
 * and scrambles the key field and each record. Text fields go through fieldText and putFieldText,
 * so every name, password and key stays at most 31 characters with a NUL after it.
 */
#include "vdt/config/users_file.h"

#include "common/byte_reader.h"
#include "common/byte_writer.h"
#include "common/plain_text.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t kPasswordOffset = 32;
constexpr std::size_t kRightsOffset = 64;
constexpr std::size_t kTextFieldSize = 32;

// The text of a fixed field up to its NUL, at most 31 characters.
std::string fieldText(std::span<const std::uint8_t> field)
{
    // Stopping at 31 bytes even without a NUL keeps a field whose last byte is not zero from
    // yielding a 32-character text.
    const auto limit = std::min(field.size(), kMaxUsersText);
    const auto end = std::find(field.begin(), field.begin() + static_cast<std::ptrdiff_t>(limit), 0);
    return std::string(field.begin(), end);
}

void putFieldText(std::span<std::uint8_t> field, std::string_view text)
{
    std::fill(field.begin(), field.end(), 0);
    // The field is zeroed first and at most size-1 bytes are copied. A 40-character name in a
    // 32-byte field keeps 31 characters, and byte 31 stays NUL.
    const std::size_t n = std::min({text.size(), kMaxUsersText, field.size() - 1});
    std::memcpy(field.data(), text.data(), n);
}

} // namespace

void ScrambleUserRecord(std::span<std::uint8_t, VDU_USER_RECORD_SIZE> record, std::uint8_t key)
{
    for (auto &byte : record)
        byte ^= key;
}

bool VDU_HEADER::hasMagic() const
{
    std::uint32_t bits = 0;
    return readU32At(bytes, 0, bits) && bits == kVduMagicBits;
}

void VDU_HEADER::setMagic()
{
    // The magic is stored low byte first, in the same order as the user count and the rights mask.
    for (std::size_t i = 0; i < 4; ++i)
        bytes[i] = static_cast<std::uint8_t>(kVduMagicBits >> (8 * i));
}

std::uint16_t VDU_HEADER::userCount() const
{
    return static_cast<std::uint16_t>(bytes[kVduUserCountOffset] | (bytes[kVduUserCountOffset + 1] << 8));
}

void VDU_HEADER::setUserCount(std::uint16_t count)
{
    bytes[kVduUserCountOffset] = static_cast<std::uint8_t>(count);
    bytes[kVduUserCountOffset + 1] = static_cast<std::uint8_t>(count >> 8);
}

std::string VDU_HEADER::key() const
{
    return fieldText(std::span(bytes).subspan(kVduKeyOffset, kVduKeyFieldSize));
}

void VDU_HEADER::setKey(std::string_view key)
{
    putFieldText(std::span(bytes).subspan(kVduKeyOffset, kVduKeyFieldSize), key);
}

OLE_DATE_TIME VDU_HEADER::dateAt(std::size_t offset) const
{
    ByteReader r{std::span(bytes).subspan(offset, OLE_DATE_TIME_SIZE)};
    return readOleDateTime(r);
}

void VDU_HEADER::setDateAt(std::size_t offset, const OLE_DATE_TIME &date)
{
    ByteWriter w;
    writeOleDateTime(w, date);
    std::copy(w.bytes().begin(), w.bytes().end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}

std::string UnscrambleUsersFileKey(std::span<const std::uint8_t> scrambledField)
{
    std::vector<std::uint8_t> field(scrambledField.begin(), scrambledField.end());
    ScrambleText(field, kUsersFileScrambleKey);
    return fieldText(field);
}

int USER_INFO::GetPrivilege(int column) const
{
    if (column < 1 || column > kPrivilegeCount)
        return -1;
    // Columns are 1-based and array slots 0-based, so column 3 is privileges[2].
    return privileges[static_cast<std::size_t>(column - 1)] ? 1 : 0;
}

void USER_INFO::SetPrivilege(int column, bool value)
{
    if (column >= 1 && column <= kPrivilegeCount)
        privileges[static_cast<std::size_t>(column - 1)] = value;
}

VDU_USER_RECORD VDU_USER_RECORD::FromUserInfo(const USER_INFO &user)
{
    VDU_USER_RECORD record;
    const std::span<std::uint8_t> bytes(record.bytes);
    putFieldText(bytes.subspan(0, kTextFieldSize), user.name);
    putFieldText(bytes.subspan(kPasswordOffset, kTextFieldSize), user.password);
    std::uint32_t rights = 0;
    // Privilege i sets bit i: columns 1 and 3 give bits 0 and 2, a mask of 0x05, written low byte
    // first at offsets 64 to 67.
    for (int i = 0; i < kPrivilegeCount; ++i)
        if (user.privileges[static_cast<std::size_t>(i)])
            rights |= 1u << i;
    for (std::size_t i = 0; i < 4; ++i)
        record.bytes[kRightsOffset + i] = static_cast<std::uint8_t>(rights >> (8 * i));
    return record;
}

void VDU_USER_RECORD::ToUserInfo(USER_INFO &user) const
{
    const std::span<const std::uint8_t> view(bytes);
    user.name = fieldText(view.subspan(0, kTextFieldSize));
    user.password = fieldText(view.subspan(kPasswordOffset, kTextFieldSize));
    std::uint32_t rights = 0;
    // The record holds 68 bytes, so the four bytes at 64 are there. Bits above 5 are ignored.
    readU32At(view, kRightsOffset, rights);
    for (int i = 0; i < kPrivilegeCount; ++i)
        user.privileges[static_cast<std::size_t>(i)] = (rights & (1u << i)) != 0;
}

UsersReadStatus readUsersFile(std::span<const std::uint8_t> bytes, UsersFile &file)
{
    // Both outputs are cleared first, so an early return leaves nothing from an earlier read, and
    // header bytes the file lacks stay zero.
    file.users.clear();
    file.header.bytes.fill(0);
    ByteReader r(bytes);
    const auto head = r.bytes(std::min(bytes.size(), VDU_HEADER_SIZE));
    std::copy(head.begin(), head.end(), file.header.bytes.begin());
    if (!file.header.hasMagic())
        return UsersReadStatus::NotVdu;
    // The key is unscrambled before the length check, so even a header cut short hands back a
    // plain key.
    file.header.setKey(
        UnscrambleUsersFileKey(std::span(file.header.bytes).subspan(kVduKeyOffset, kVduKeyFieldSize)));
    if (head.size() < VDU_HEADER_SIZE)
        return UsersReadStatus::Damaged;

    const std::uint16_t count = file.header.userCount();
    // The loop follows the count, up to 65535. When the bytes end first, the users already read
    // are kept and Damaged is returned.
    for (std::uint16_t i = 0; i < count; ++i) {
        const auto stored = r.bytes(VDU_USER_RECORD_SIZE);
        if (!r.ok())
            return UsersReadStatus::Damaged;
        VDU_USER_RECORD record;
        std::copy(stored.begin(), stored.end(), record.bytes.begin());
        ScrambleUserRecord(record.bytes, kUsersFileScrambleKey);
        USER_INFO user;
        record.ToUserInfo(user);
        file.users.push_back(std::move(user));
    }
    return UsersReadStatus::Ok;
}

std::vector<std::uint8_t> EncodeUsersFile(VDU_HEADER header, std::span<const VDU_USER_RECORD> records)
{
    // The count field is 16 bits, so records past the 65535th are not written.
    const std::size_t count = std::min<std::size_t>(records.size(), 0xFFFF);
    header.setMagic();
    header.setUserCount(static_cast<std::uint16_t>(count));
    if (header.key().empty())
        header.setSecurity(0);
    // header was taken by value, so scrambling its key field leaves the caller's plain key
    // untouched. Each record is likewise copied before it is scrambled.
    ScrambleText(std::span(header.bytes).subspan(kVduKeyOffset, kVduKeyFieldSize), kUsersFileScrambleKey);

    ByteWriter w(VDU_HEADER_SIZE + count * VDU_USER_RECORD_SIZE);
    w.bytes(header.bytes);
    for (std::size_t i = 0; i < count; ++i) {
        VDU_USER_RECORD record = records[i];
        ScrambleUserRecord(record.bytes, kUsersFileScrambleKey);
        w.bytes(record.bytes);
    }
    return w.take();
}

std::vector<std::uint8_t> EncodeUsersFile(const VDU_HEADER &header, const std::vector<USER_INFO> &users)
{
    std::vector<VDU_USER_RECORD> records;
    records.reserve(users.size());
    for (const auto &user : users)
        records.push_back(VDU_USER_RECORD::FromUserInfo(user));
    return EncodeUsersFile(header, records);
}
