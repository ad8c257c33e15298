#include "common/file_rights.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char *kAccessAclName = "system.posix_acl_access";

// Reads a list or a value of extended attributes through `get` (a listxattr or getxattr
// call), growing the buffer while another program grows what is read. 0 or the errno.
int readAttributeBytes(const std::function<ssize_t(char *, std::size_t)> &get, std::vector<char> &bytes)
{
    for (;;) {
        const ssize_t size = get(nullptr, 0);
        if (size < 0)
            return errno;
        bytes.resize(static_cast<std::size_t>(size));
        if (size == 0)
            return 0;
        const ssize_t got = get(bytes.data(), bytes.size());
        if (got >= 0) {
            bytes.resize(static_cast<std::size_t>(got));
            return 0;
        }
        if (errno != ERANGE)
            return errno;
    }
}

// The names of a file's extended attributes (its ACL is one: system.posix_acl_access);
// none on a file system that keeps none. 0 or the errno.
int attributeNames(const std::function<ssize_t(char *, std::size_t)> &list, std::vector<std::string> &names)
{
    names.clear();
    std::vector<char> bytes;
    if (const int error = readAttributeBytes(list, bytes))
        return error == ENOTSUP ? 0 : error;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::string name(bytes.data() + at, ::strnlen(bytes.data() + at, bytes.size() - at));
        at += name.size() + 1;
        if (!name.empty())
            names.push_back(name);
    }
    return 0;
}

int fileAttributeNames(int fd, std::vector<std::string> &names)
{
    return attributeNames([&](char *list, std::size_t size) { return ::flistxattr(fd, list, size); }, names);
}

// One entry of an ACL as the system keeps it in its attribute: a tag, the permissions
// (read 4, write 2, execute 1) and, for a named user or group, its id.
struct AclEntry {
    std::uint16_t tag = 0;
    std::uint16_t permissions = 0;
    std::uint32_t id = 0;
};
constexpr std::uint32_t kAclVersion = 2;
constexpr std::uint16_t kAclOwner = 0x01, kAclUser = 0x02, kAclOwningGroup = 0x04, kAclGroup = 0x08,
                        kAclMask = 0x10, kAclOthers = 0x20;
constexpr std::uint32_t kAclNoId = 0xFFFFFFFF;
constexpr std::size_t kAclHeaderBytes = 4, kAclEntryBytes = 8;

std::uint32_t littleEndianAt(const std::vector<char> &bytes, std::size_t at, int size)
{
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

// The entries of an ACL attribute; false for one this code does not know.
bool parseAcl(const std::vector<char> &bytes, std::vector<AclEntry> &entries)
{
    entries.clear();
    if (bytes.size() < kAclHeaderBytes || (bytes.size() - kAclHeaderBytes) % kAclEntryBytes != 0
        || littleEndianAt(bytes, 0, 4) != kAclVersion)
        return false;
    for (std::size_t at = kAclHeaderBytes; at < bytes.size(); at += kAclEntryBytes)
        entries.push_back({static_cast<std::uint16_t>(littleEndianAt(bytes, at, 2)),
                           static_cast<std::uint16_t>(littleEndianAt(bytes, at + 2, 2)),
                           littleEndianAt(bytes, at + 4, 4)});
    return true;
}

std::vector<char> encodeAcl(const std::vector<AclEntry> &entries)
{
    std::vector<char> bytes;
    const auto put = [&](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    put(kAclVersion, 4);
    for (const auto &e : entries) {
        put(e.tag, 2);
        put(e.permissions, 2);
        put(e.id, 4);
    }
    return bytes;
}

AclEntry *entryTagged(std::vector<AclEntry> &entries, std::uint16_t tag)
{
    const auto it = std::find_if(entries.begin(), entries.end(), [&](const AclEntry &e) { return e.tag == tag; });
    return it == entries.end() ? nullptr : &*it;
}

// The ACL of the old file, or the one its mode stands for.
std::vector<AclEntry> aclOf(const std::filesystem::path &file, const struct stat &old)
{
    std::vector<char> bytes;
    std::vector<AclEntry> entries;
    if (readAttributeBytes([&](char *value, std::size_t size) {
            return ::getxattr(file.c_str(), kAccessAclName, value, size);
        }, bytes) == 0
        && parseAcl(bytes, entries) && entryTagged(entries, kAclOwner) && entryTagged(entries, kAclOwningGroup)
        && entryTagged(entries, kAclOthers))
        return entries;
    return {{kAclOwner, static_cast<std::uint16_t>((old.st_mode >> 6) & 7), kAclNoId},
            {kAclOwningGroup, static_cast<std::uint16_t>((old.st_mode >> 3) & 7), kAclNoId},
            {kAclOthers, static_cast<std::uint16_t>(old.st_mode & 7), kAclNoId}};
}

} // namespace

int takeOverOwnerAndAttributes(int fd, const std::filesystem::path &from, const struct stat &old, RightsTaken rights)
{
    struct stat mine {};
    if (::fstat(fd, &mine) != 0)
        return errno;
    if (mine.st_uid != old.st_uid || mine.st_gid != old.st_gid) {
        const uid_t owner = mine.st_uid != old.st_uid ? old.st_uid : static_cast<uid_t>(-1);
        const gid_t group = mine.st_gid != old.st_gid ? old.st_gid : static_cast<gid_t>(-1);
        if (::fchown(fd, owner, group) != 0)
            return errno;
    }
    std::vector<std::string> wanted, present;
    if (const int error = attributeNames(
            [&](char *list, std::size_t size) { return ::listxattr(from.c_str(), list, size); }, wanted))
        return error;
    if (const int error = fileAttributeNames(fd, present))
        return error;
    // An ACL the new file took from its folder's default is not the old file's.
    for (const auto &name : present)
        if (std::find(wanted.begin(), wanted.end(), name) == wanted.end() && ::fremovexattr(fd, name.c_str()) != 0)
            return errno;
    std::vector<char> value;
    for (const auto &name : wanted) {
        if (rights == RightsTaken::AllButAcl && name == kAccessAclName)
            continue;
        const int error = readAttributeBytes(
            [&](char *bytes, std::size_t size) { return ::getxattr(from.c_str(), name.c_str(), bytes, size); },
            value);
        if (error == ENODATA)
            continue; // removed since it was listed
        if (error != 0)
            return error;
        if (::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0)
            return errno;
    }
    return 0;
}

void narrowToSafetyCopy(int fd, const std::filesystem::path &from, const struct stat &old, bool ownerOnly)
{
    // What the new file took from its folder or from the old one while it was written goes
    // first; an attribute that cannot be removed is masked by the mode below all the same.
    std::vector<std::string> present;
    if (fileAttributeNames(fd, present) == 0)
        for (const auto &name : present)
            ::fremovexattr(fd, name.c_str());
    ::fchmod(fd, 0600);
    if (ownerOnly)
        return;
    struct stat mine {};
    if (::fstat(fd, &mine) != 0)
        return;
    // The owner only root may give; the group any member of it.
    if (mine.st_uid != old.st_uid || mine.st_gid != old.st_gid) {
        if (::fchown(fd, old.st_uid, old.st_gid) != 0)
            ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
        if (::fstat(fd, &mine) != 0)
            return;
    }
    const bool groupGiven = mine.st_gid == old.st_gid;
    const bool ownerGiven = mine.st_uid == old.st_uid;

    std::vector<AclEntry> acl = aclOf(from, old);
    AclEntry *mask = entryTagged(acl, kAclMask);
    const std::uint16_t maskBits = mask ? mask->permissions : 7;
    // Read and write only: a copy is no program to run.
    constexpr std::uint16_t kReadWrite = 6;
    const std::uint16_t ownerBits = entryTagged(acl, kAclOwner)->permissions;
    entryTagged(acl, kAclOwner)->permissions = kReadWrite;
    entryTagged(acl, kAclOthers)->permissions = 0;
    AclEntry *group = entryTagged(acl, kAclOwningGroup);
    // Without the file's group, the copy's group is the maker's, which the file never let in.
    group->permissions = groupGiven ? static_cast<std::uint16_t>(group->permissions & maskBits & kReadWrite) : 0;
    for (auto &e : acl)
        if (e.tag == kAclUser || e.tag == kAclGroup)
            e.permissions &= maskBits & kReadWrite;
    if (!ownerGiven) {
        const auto at = std::find_if(acl.begin(), acl.end(), [&](const AclEntry &e) {
            return e.tag > kAclUser || (e.tag == kAclUser && e.id >= old.st_uid);
        });
        // The file's owner is not bound by its mask; the entry standing in for the owner
        // is not either.
        const auto bits = static_cast<std::uint16_t>(ownerBits & kReadWrite);
        if (at != acl.end() && at->tag == kAclUser && at->id == old.st_uid)
            at->permissions = bits;
        else
            acl.insert(at, {kAclUser, bits, static_cast<std::uint32_t>(old.st_uid)});
    }
    // The mask keeps what the file's own mask allowed, now that the named entries and the
    // group took no more than it.
    const bool named = std::any_of(acl.begin(), acl.end(), [](const AclEntry &e) {
        return e.tag == kAclUser || e.tag == kAclGroup;
    });
    std::uint16_t groupClass = entryTagged(acl, kAclOwningGroup)->permissions;
    for (const auto &e : acl)
        if (e.tag == kAclUser || e.tag == kAclGroup)
            groupClass |= e.permissions;
    mask = entryTagged(acl, kAclMask);
    if (mask)
        mask->permissions = groupClass;
    else if (named)
        acl.insert(std::find_if(acl.begin(), acl.end(), [](const AclEntry &e) { return e.tag > kAclMask; }),
                   {kAclMask, groupClass, kAclNoId});
    // The group's bits first: where the system keeps no ACL they are all the copy gets.
    ::fchmod(fd, 0600 | (entryTagged(acl, kAclOwningGroup)->permissions << 3));
    if (named) {
        const std::vector<char> bytes = encodeAcl(acl);
        ::fsetxattr(fd, kAccessAclName, bytes.data(), bytes.size(), 0);
    }
}
