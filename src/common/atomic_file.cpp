#include "common/atomic_file.h"

#include "common/file_messages.h"
#include "common/paths.h"
#include "common/read_only_file.h"
#include "common/text.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {
// Links followed one after the other before the path is taken as it is (the system's
// own limit for a path lookup).
constexpr int kMaxLinksFollowed = 40;
// What mkstemp replaces with a unique text.
constexpr const char *kUniqueSuffix = ".XXXXXX";
// Numbered names tried for the copy a rewrite in place keeps beside one file.
constexpr int kMaxKeptCopyNames = 99;

std::filesystem::path folderOf(const std::filesystem::path &file)
{
    return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

std::size_t longestNameIn(const std::filesystem::path &folder)
{
    const long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return longest > 0 ? static_cast<std::size_t>(longest) : NAME_MAX;
}

// The text cut to at most `bytes` bytes, never inside a UTF-8 character.
std::string cutToBytes(const std::string &text, std::size_t bytes)
{
    if (text.size() <= bytes)
        return text;
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

// prefix + name + suffix in the folder, the name shortened so that the whole is a name the
// folder takes: a file whose own name is near the longest allowed still gets its temporary.
std::filesystem::path nameThatFits(const std::filesystem::path &folder, const std::string &prefix,
                                   const std::string &name, const std::string &suffix)
{
    const std::size_t longest = longestNameIn(folder);
    const std::size_t fixed = prefix.size() + suffix.size();
    return folder / (prefix + cutToBytes(name, fixed < longest ? longest - fixed : 0) + suffix);
}

// "run.vdt" becomes "run (being saved).vdt", then "run (being saved 2).vdt", ...
std::filesystem::path keptCopyName(const std::filesystem::path &folder, const std::filesystem::path &target, int n)
{
    const std::string mark = n == 1 ? " (being saved)" : " (being saved " + std::to_string(n) + ")";
    const std::string extension = target.extension().string();
    if (mark.size() + extension.size() < longestNameIn(folder))
        return nameThatFits(folder, "", target.stem().string(), mark + extension);
    return nameThatFits(folder, "", target.filename().string(), mark);
}

// Puts a folder's entries on the disk, so that a name just given survives a power cut. 0,
// or the errno of the sync; a folder this user may not open (one to drop files into) and a
// file system without the call pass, as nothing more can be done there.
int syncFolder(const std::filesystem::path &folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    const int error = ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
    ::close(fd);
    return error;
}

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

// Gives the new file at fd the owner, the group and the extended attributes (the ACL
// among them) the file `from` has: 0, or the errno of what it could not give. Only root
// may give a file to another owner, and a user only a group of their own; an attribute
// may be refused too (one of the system's own).
int takeOverOwnerAndAttributes(int fd, const std::filesystem::path &from, const struct stat &old)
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
    if (const int error =
            attributeNames([&](char *list, std::size_t size) { return ::flistxattr(fd, list, size); }, present))
        return error;
    // An ACL the new file took from its folder's default is not the old file's.
    for (const auto &name : present)
        if (std::find(wanted.begin(), wanted.end(), name) == wanted.end() && ::fremovexattr(fd, name.c_str()) != 0)
            return errno;
    std::vector<char> value;
    for (const auto &name : wanted) {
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

// A rename over the target that the folder refuses while the file itself may be written:
// another user's file in a sticky folder, a file mounted over its name.
bool isRefusedRename(int error)
{
    return error == EPERM || error == EACCES || error == EBUSY;
}

// Writes the bytes whole into a new file named after the target, beside it where its folder
// takes a new file (with `modeBeside`), else in the system's temporary folder (for this
// user only), and puts it on the disk: what a crash during a rewrite in place leaves
// whole. Its path, or empty with errno set.
std::filesystem::path keepWholeCopy(std::span<const std::uint8_t> bytes, const std::filesystem::path &target,
                                    mode_t modeBeside)
{
    std::error_code ec;
    std::filesystem::path temporaryFolder = std::filesystem::temp_directory_path(ec);
    if (ec)
        temporaryFolder = "/tmp";
    const std::pair<std::filesystem::path, mode_t> places[] = {{folderOf(target), modeBeside},
                                                               {temporaryFolder, 0600}};
    int error = 0;
    for (const auto &[folder, mode] : places) {
        for (int n = 1; n <= kMaxKeptCopyNames; ++n) {
            const std::filesystem::path copy = keptCopyName(folder, target, n);
            const int fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            if (fd < 0) {
                error = errno;
                if (error == EEXIST)
                    continue;
                break;
            }
            error = writeAllAt(fd, 0, bytes);
            if (error == 0 && (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0))
                error = errno;
            if (::close(fd) != 0 && error == 0)
                error = errno;
            if (error == 0)
                error = syncFolder(folder);
            if (error == 0)
                return copy;
            ::unlink(copy.c_str());
            break;
        }
    }
    errno = error;
    return {};
}

// This process may write the file (its effective ids, as open() would judge); errno says
// why not.
bool mayWrite(const std::filesystem::path &path)
{
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

// After a rewrite in place failed before any old byte was overwritten: a reservation that
// stopped part way may have grown the file, and growing it moved its modification time.
// Its contents never changed, so its size and times go back to what they were (the times
// only where this user may set them).
void putBack(int fd, const struct stat &before)
{
    struct stat now {};
    if (::fstat(fd, &now) != 0)
        return;
    if (now.st_size != before.st_size && ::ftruncate(fd, before.st_size) != 0)
        return;
    if (now.st_mtim.tv_sec != before.st_mtim.tv_sec || now.st_mtim.tv_nsec != before.st_mtim.tv_nsec
        || now.st_size != before.st_size) {
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ::futimens(fd, times);
    }
}
} // namespace

std::filesystem::path followSymlinks(const std::filesystem::path &path)
{
    std::filesystem::path current = path;
    for (int i = 0; i < kMaxLinksFollowed; ++i) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(current, ec))
            return current;
        const std::filesystem::path next = std::filesystem::read_symlink(current, ec);
        if (ec)
            return current;
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    return path;
}

AtomicFile::AtomicFile(std::filesystem::path target) : m_target(followSymlinks(target)) {}

AtomicFile::~AtomicFile()
{
    discard();
}

bool AtomicFile::fail()
{
    m_errorCode = errno;
    m_error = std::strerror(errno);
    discard();
    return false;
}

bool AtomicFile::open()
{
    discard();
    m_error.clear();
    m_errorCode = 0;
    m_size = 0;
    m_writeBackFrom = 0;
    // followSymlinks stops at a link only where the links never end (a loop): a new file
    // there would replace the link.
    struct stat link {};
    if (::lstat(m_target.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        struct stat ignored {};
        if (::stat(m_target.c_str(), &ignored) == 0)
            errno = ELOOP;
        return failed(errno);
    }
    struct stat existing {};
    const bool exists = ::stat(m_target.c_str(), &existing) == 0;
    const bool replacesFile = exists && S_ISREG(existing.st_mode);
    // A file the user may not write stays as it is, even where the folder would let a new
    // file take its name.
    if (replacesFile && !mayWrite(m_target))
        return failed(errno);
    if (exists && existing.st_nlink > 1) {
        m_inPlace = true;
        m_open = true;
        return true;
    }
    std::string name = nameThatFits(folderOf(m_target), ".", m_target.filename().string(), kUniqueSuffix).string();
    m_fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (m_fd < 0) {
        const int error = errno;
        if (replacesFile) {
            m_inPlace = true;
            m_open = true;
            return true;
        }
        return failed(error);
    }
    m_tempPath = name;
    // A new file the saver cannot give the old one's owner, group, ACL or attributes (the
    // saver is not the owner, or not in the file's group) would take them from the people
    // who share the file: it is written in place instead, which keeps them all.
    if (replacesFile && takeOverOwnerAndAttributes(m_fd, m_target, existing) != 0) {
        ::close(m_fd);
        m_fd = -1;
        ::unlink(m_tempPath.c_str());
        m_tempPath.clear();
        m_inPlace = true;
    }
    m_open = true;
    return true;
}

bool AtomicFile::failed(int error)
{
    m_errorCode = error;
    m_error = std::strerror(error);
    return false;
}

bool AtomicFile::write(std::span<const std::uint8_t> bytes)
{
    return writeAt(m_size, bytes);
}

bool AtomicFile::writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes)
{
    if (!m_open) {
        m_error = "file not open";
        return false;
    }
    if (m_inPlace) {
        if (offset + bytes.size() > m_image.size())
            m_image.resize(static_cast<std::size_t>(offset + bytes.size()));
        std::copy(bytes.begin(), bytes.end(), m_image.begin() + static_cast<std::ptrdiff_t>(offset));
        m_size = std::max<std::uint64_t>(m_size, offset + bytes.size());
        return true;
    }
    if (const int error = writeAllAt(m_fd, offset, bytes)) {
        errno = error;
        return fail();
    }
    m_size = std::max<std::uint64_t>(m_size, offset + bytes.size());
    return true;
}

void AtomicFile::startWriteBack()
{
    if (!m_open || m_inPlace || m_fd < 0 || m_size <= m_writeBackFrom)
        return;
#ifdef SYNC_FILE_RANGE_WRITE
    ::sync_file_range(m_fd, static_cast<off_t>(m_writeBackFrom), static_cast<off_t>(m_size - m_writeBackFrom),
                      SYNC_FILE_RANGE_WRITE);
#endif
    m_writeBackFrom = m_size;
}

std::filesystem::path AtomicFile::contentsPath()
{
    if (!m_open) {
        m_error = "file not open";
        return {};
    }
    if (!m_inPlace || !m_scratchPath.empty())
        return m_inPlace ? m_scratchPath : m_tempPath;
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
    if (ec)
        folder = "/tmp";
    std::string pattern = nameThatFits(folder, ".", m_target.filename().string(), kUniqueSuffix).string();
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        m_errorCode = errno;
        m_error = std::strerror(errno);
        return {};
    }
    ::close(fd);
    m_scratchPath = pattern;
    return m_scratchPath;
}

bool AtomicFile::takeScratchContents()
{
    std::string contents;
    std::string error;
    if (!readWholeFile(m_scratchPath, contents, error)) {
        m_errorCode = EIO;
        m_error = error;
        return false;
    }
    m_image.assign(contents.begin(), contents.end());
    m_size = m_image.size();
    ::unlink(m_scratchPath.c_str());
    m_scratchPath.clear();
    return true;
}

bool AtomicFile::commitInPlace()
{
    if (!m_scratchPath.empty() && !takeScratchContents()) {
        discard();
        return false;
    }
    // The file keeps its inode, so its owner and every hard link stay as they are. Its
    // mode stays too, unless the contents are for the owner only: then the mode is
    // narrowed before a byte is written, and a file whose mode cannot be narrowed (it
    // belongs to someone else) is not written at all. The file is opened for reading as
    // well where it may be: the C library's reservation on a file system without one of
    // its own reads the blocks it fills.
    int fd = ::open(m_target.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && errno == EACCES)
        fd = ::open(m_target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return fail();
    struct stat before {};
    if (::fstat(fd, &before) != 0)
        return failClosing(fd);
    // Every block the image needs is taken before an old byte is overwritten, so a full
    // disk fails here with the old contents whole. What can still fail after this point
    // is the device itself (an I/O error), or a file system that copies on write and
    // finds no room for the copy of a block it already holds; either may leave the file
    // incomplete.
    if (const int error = reserveRoom(fd, m_image.size())) {
        errno = error;
        return failClosing(fd);
    }
    // From the first byte written until the file is on the disk it holds neither the old
    // contents nor the new ones whole: a crash or a power cut then would lose both. A whole
    // copy of the new contents is on the disk first, under a name the user can find, and
    // goes once the file is synced. Without a place for it nothing is written.
    const std::filesystem::path copy = keepWholeCopy(m_image, m_target,
                                                     m_ownerOnly ? static_cast<mode_t>(0600) : before.st_mode & 0777);
    if (copy.empty()) {
        const int error = errno;
        putBack(fd, before);
        errno = error;
        return failClosing(fd);
    }
    if (m_ownerOnly && ::fchmod(fd, 0600) != 0) {
        const int error = errno;
        putBack(fd, before);
        ::unlink(copy.c_str());
        errno = error;
        return failClosing(fd);
    }
    int error = writeAllAt(fd, 0, m_image);
    if (error == 0 && (::ftruncate(fd, static_cast<off_t>(m_image.size())) != 0 || ::fsync(fd) != 0))
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        // The file may be part new, part old: the copy stays, and the message says where.
        discard();
        m_errorCode = error;
        m_error = formatText(msg::kNewContentsKeptIn, std::strerror(error), pathForMessage(copy.string()).c_str());
        return false;
    }
    ::unlink(copy.c_str());
    m_image.clear();
    m_image.shrink_to_fit();
    m_open = false;
    m_inPlace = false;
    return true;
}

bool AtomicFile::commitInPlaceFromTemporary()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_scratchPath = std::move(m_tempPath);
    m_tempPath.clear();
    m_inPlace = true;
    return commitInPlace();
}

bool AtomicFile::failClosing(int fd)
{
    const int error = errno;
    ::close(fd);
    errno = error;
    return fail();
}

bool AtomicFile::commit()
{
    if (!m_open) {
        m_error = "file not open";
        return false;
    }
    if (m_inPlace)
        return commitInPlace();
    // The file replaced takes its owner, group, ACL and attributes as they are now, with
    // what another program changed of them since open(); where that cannot be, and where
    // the folder refuses the rename, the file is written in place.
    struct stat existing {};
    const bool replacesFile = ::stat(m_target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
    if (replacesFile && takeOverOwnerAndAttributes(m_fd, m_target, existing) != 0)
        return commitInPlaceFromTemporary();
    if (::fchmod(m_fd, modeForContents()) != 0 || ::fsync(m_fd) != 0)
        return fail();
    if (::close(m_fd) != 0) {
        m_fd = -1;
        return fail();
    }
    m_fd = -1;
    if (::rename(m_tempPath.c_str(), m_target.c_str()) != 0) {
        if (replacesFile && isRefusedRename(errno))
            return commitInPlaceFromTemporary();
        return fail();
    }
    m_tempPath.clear();
    m_open = false;
    // Until the folder is on the disk, a power cut can bring the old file back.
    if (const int error = syncFolder(folderOf(m_target)))
        return failed(error);
    return true;
}

unsigned AtomicFile::modeForContents() const
{
    // Keep the mode of a file being replaced; a new file gets the usual 0666 less umask.
    if (m_ownerOnly)
        return 0600;
    struct stat existing {};
    if (::stat(m_target.c_str(), &existing) == 0)
        return existing.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

int AtomicFile::keepContentsAs(const std::filesystem::path &kept)
{
    if (!m_open)
        return EBADF;
    const mode_t mode = modeForContents();
    int error = 0;
    if (!m_inPlace) {
        if (::fchmod(m_fd, mode) != 0 || ::fsync(m_fd) != 0)
            error = errno;
        else
            error = renameNoReplace(m_tempPath, kept);
        if (error == 0) {
            m_tempPath.clear();
            discard();
            return 0;
        }
    } else {
        // The contents of a rewrite in place are in memory or in a scratch file in another
        // folder (maybe on another disk): they go into a new file of that name.
        std::string scratch;
        std::span<const std::uint8_t> bytes = m_image;
        std::string readError;
        if (!m_scratchPath.empty()) {
            if (!readWholeFile(m_scratchPath, scratch, readError))
                return EIO;
            bytes = {reinterpret_cast<const std::uint8_t *>(scratch.data()), scratch.size()};
        }
        const int fd = ::open(kept.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0)
            return errno;
        error = writeAllAt(fd, 0, bytes);
        if (error == 0 && (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0))
            error = errno;
        if (::close(fd) != 0 && error == 0)
            error = errno;
        if (error == 0) {
            discard();
            return 0;
        }
        ::unlink(kept.c_str());
    }
    m_errorCode = error;
    m_error = std::strerror(error);
    return error;
}

void AtomicFile::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_tempPath.empty()) {
        ::unlink(m_tempPath.c_str());
        m_tempPath.clear();
    }
    if (!m_scratchPath.empty()) {
        ::unlink(m_scratchPath.c_str());
        m_scratchPath.clear();
    }
    m_image.clear();
    m_image.shrink_to_fit();
    m_inPlace = false;
    m_open = false;
}

int reserveRoom(int fd, std::uint64_t size)
{
    if (size == 0)
        return 0;
    // A file size limit holds for every byte past it, not only for growth: a write there
    // fails part way also in a file that is already longer.
    rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size > limit.rlim_cur)
        return EFBIG;
    struct stat before {};
    if (::fstat(fd, &before) != 0)
        return errno;
    if (const int error = ::posix_fallocate(fd, 0, static_cast<off_t>(size))) {
        putBack(fd, before);
        return error;
    }
    return 0;
}

int renameNoReplace(const std::filesystem::path &from, const std::filesystem::path &to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    if (::link(from.c_str(), to.c_str()) != 0)
        return errno;
    ::unlink(from.c_str());
    return 0;
}

int writeAllAt(int fd, std::uint64_t offset, std::span<const std::uint8_t> bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return ENOSPC;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

bool isSameFile(const std::filesystem::path &a, const std::filesystem::path &b)
{
    struct stat sa {}, sb {};
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool writeWholeFile(const std::filesystem::path &path, std::span<const std::uint8_t> bytes, std::string &error,
                    bool ownerOnly)
{
    AtomicFile file(path);
    if (ownerOnly)
        file.setOwnerOnly();
    if (file.open() && file.write(bytes) && file.commit())
        return true;
    error = file.error();
    return false;
}

bool readWholeFile(const std::filesystem::path &path, std::string &contents, std::string &error)
{
    contents.clear();
    const int fd = openRegularForReading(path);
    if (fd < 0) {
        error = openErrorText(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0)
        contents.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        contents.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}
