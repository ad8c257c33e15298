#pragma once
// What the writer's tests build files with and look at them by: contents, modes, ACLs and
// extended attributes as the system keeps them.

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <sys/xattr.h>

inline std::vector<std::uint8_t> pattern(std::size_t size, std::uint8_t seed)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
    return bytes;
}

inline struct stat statOf(const std::filesystem::path &path)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st;
}

inline mode_t modeOf(const std::filesystem::path &path)
{
    return statOf(path).st_mode & 07777;
}

inline constexpr uid_t kDaemonId = 1;
inline constexpr const char *kAclName = "system.posix_acl_access";
inline constexpr const char *kNoteName = "user.note";
inline constexpr const char *kNote = "calibrated on the 2nd";

// A file's ACL as the system keeps it (the extended attribute system.posix_acl_access): its
// owner may read and write, its group and one more user have `groupBits`, everyone else
// `otherBits`.
inline std::string aclLettingUserIn(uid_t user, std::uint16_t groupBits, std::uint16_t otherBits)
{
    std::string bytes;
    const auto put = [&](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    constexpr std::uint32_t kNoId = 0xFFFFFFFF;
    const struct {
        std::uint16_t tag, permissions;
        std::uint32_t id;
    } entries[] = {{0x01, 6, kNoId},
                   {0x02, groupBits, user},
                   {0x04, groupBits, kNoId},
                   {0x10, groupBits, kNoId},
                   {0x20, otherBits, kNoId}};
    put(2, 4); // the format's version
    for (const auto &e : entries) {
        put(e.tag, 2);
        put(e.permissions, 2);
        put(e.id, 4);
    }
    return bytes;
}

// Mode 0664, and one more user who may read and write the file.
inline std::string aclLettingUserWrite(uid_t user)
{
    return aclLettingUserIn(user, 6, 4);
}

inline std::optional<std::string> attributeOf(const std::filesystem::path &path, const char *name)
{
    std::string value(4096, '\0');
    const ssize_t size = ::getxattr(path.c_str(), name, value.data(), value.size());
    if (size < 0)
        return std::nullopt;
    value.resize(static_cast<std::size_t>(size));
    return value;
}

// Why the test's file system cannot keep the ACL and the attribute; empty when it can.
inline std::string whyNoAclOrAttribute(const TempDir &dir, const std::string &acl)
{
    const auto probe = dir.file("probe");
    writeFileBytes(probe, {1});
    std::string why;
    for (const auto &[name, value] : {std::pair{kAclName, acl}, std::pair{kNoteName, std::string(kNote)}})
        if (why.empty() && ::setxattr(probe.c_str(), name, value.data(), value.size(), 0) != 0)
            why = "the test's file system keeps no " + std::string(name) + " (" + std::strerror(errno) + ")";
    std::filesystem::remove(probe);
    return why;
}

inline void giveAclAndAttribute(const std::filesystem::path &path, const std::string &acl)
{
    ASSERT_EQ(::setxattr(path.c_str(), kAclName, acl.data(), acl.size(), 0), 0);
    ASSERT_EQ(::setxattr(path.c_str(), kNoteName, kNote, std::strlen(kNote), 0), 0);
}

inline void expectAclAndAttribute(const std::filesystem::path &path, const std::string &acl)
{
    EXPECT_EQ(attributeOf(path, kAclName), acl);
    EXPECT_EQ(attributeOf(path, kNoteName), kNote);
}
