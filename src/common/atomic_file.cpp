#include "common/atomic_file.h"

#include "common/file_messages.h"
#include "common/file_rights.h"
#include "common/marked_name.h"
#include "common/paths.h"
#include "common/read_only_file.h"
#include "common/text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {
// Links followed one after the other before the path is taken as it is (the system's
// own limit for a path lookup).
constexpr int kMaxLinksFollowed = 40;
// What mkstemp replaces with a unique text.
constexpr const char *kUniqueSuffix = ".XXXXXX";
// Numbered names a safety copy may take beside one file.
constexpr int kMaxSafetyCopies = 99;
// The block a rewrite in place copies from the holder at a time.
constexpr std::size_t kCopyBlockBytes = 1 << 20;
// The errno of a commit stopped by another program's write; changedMeanwhile() tells it.
constexpr int kChangedMeanwhileError = ESTALE;
// What moveHolderApart() gives where the holder cannot go: it stands for a new file, or
// for one that is not there.
constexpr int kHolderStays = -1;

std::filesystem::path folderOf(const std::filesystem::path &file)
{
    return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

// "run.vdt" becomes "run (being saved).vdt", then "run (being saved 2).vdt", ...
std::filesystem::path safetyCopyName(const std::filesystem::path &folder, const std::filesystem::path &target, int n)
{
    return markedName(folder, target, "being saved", n);
}

// The number of the newest safety copy of the target in the folder; 0 when there is none.
int newestSafetyCopyIn(const std::filesystem::path &folder, const std::filesystem::path &target)
{
    int newest = 0;
    struct stat st {};
    for (int n = 1; n <= kMaxSafetyCopies; ++n)
        if (::lstat(safetyCopyName(folder, target, n).c_str(), &st) == 0)
            newest = n;
    return newest;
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

// The target as open() finds it. Where its times may not move for a write made after this
// (one in the same second on a disk that keeps whole seconds), the last check has its bytes
// to weigh: the whole file is read then, which only a file changed a moment ago costs.
FileAsRead foundAtOpen(const std::filesystem::path &target, const struct stat &existing)
{
    return S_ISREG(existing.st_mode) ? wholeFileAsFoundAt(target.string()) : fileAsFoundAt(target.string());
}

bool isSameInode(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The system's rule for links in a world-writable sticky folder (like /tmp), where any
// account may plant one: such a link is followed only when it belongs to the one who
// follows it or to the folder's owner.
bool mayFollow(const std::filesystem::path &link, const struct stat &linkStatus)
{
    if (linkStatus.st_uid == ::geteuid())
        return true;
    struct stat folder {};
    if (::stat(folderOf(link).c_str(), &folder) != 0)
        return true;
    const bool stickyForEveryone = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return !stickyForEveryone || folder.st_uid == linkStatus.st_uid;
}

// A new file "FOLDER/.NAME.XXXXXX" for this user only, open for reading and writing and
// closed on exec; its descriptor and name, or -1 with errno set.
int makeHiddenFile(const std::filesystem::path &folder, const std::filesystem::path &target,
                   std::filesystem::path &name)
{
    std::string pattern = nameThatFits(folder, ".", target.filename().string(), kUniqueSuffix).string();
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0)
        name = pattern;
    return fd;
}

// Gives the open file a further name, never replacing one: by its descriptor, so it is
// this very file whatever another program did to its other names. 0, EEXIST when the name
// is taken, or the errno (no /proc, a file system without hard links).
int linkOpenFile(int fd, const std::filesystem::path &name)
{
    if (::linkat(AT_FDCWD, descriptorPath(fd).c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    return errno;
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

// A rename over the target that the folder refuses while the file itself may be written:
// another user's file in a sticky folder, a file mounted over its name.
bool isRefusedRename(int error)
{
    return error == EPERM || error == EACCES || error == EBUSY;
}

// A mode change of the file (whose status is `file`) refused by a file system that keeps no
// modes (FAT: its FUSE drivers answer "Function not implemented", the kernel's "Operation
// not permitted" for a file of this user's own), which refuses it for every file alike.
bool isModeRefusedByFileSystem(int error, const struct stat &file)
{
    return error == ENOSYS || error == ENOTSUP || (error == EPERM && file.st_uid == ::geteuid());
}

// Gives the open file the mode. Where its file system keeps no modes, the file keeps the
// mode it has, where that is no wider than `widest`. 0 or the errno.
int giveMode(int fd, mode_t mode, mode_t widest)
{
    if (::fchmod(fd, mode) == 0)
        return 0;
    const int error = errno;
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return error;
    return isModeRefusedByFileSystem(error, st) && (st.st_mode & 07777 & ~widest) == 0 ? 0 : error;
}

// A link(2) refused because the file system has no hard links (FAT, many FUSE file
// systems), not because of the name or the file.
bool hasNoHardLinks(int error)
{
    return error == EPERM || error == ENOTSUP || error == ENOSYS; // ENOTSUP is EOPNOTSUPP here
}

// The rename that replaces nothing, where the file system has neither a rename that refuses
// to replace nor hard links: the name is claimed first by a new empty file of this
// process's own (which only a free name takes), and `from` is renamed over that claim only
// while the name still holds it, empty. A file another program put there, before the
// claim or in its place, or wrote into the claim, stays (EEXIST). What is left between the
// last look and the rename is the system's own moment, as small as this can make it.
int renameOverOwnClaim(const std::filesystem::path &from, const std::filesystem::path &to)
{
    const int claim = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (claim < 0)
        return errno;
    struct stat claimed {}, named {};
    const bool stillOurs = ::fstat(claim, &claimed) == 0 && ::lstat(to.c_str(), &named) == 0
        && isSameInode(claimed, named) && claimed.st_size == 0 && named.st_size == 0;
    // Closed before the rename: a FUSE file system hides a file renamed over while open
    // under a name of its own until it is closed.
    ::close(claim);
    if (!stillOurs)
        return EEXIST;
    if (::rename(from.c_str(), to.c_str()) == 0)
        return 0;
    const int error = errno;
    // The claim goes again, unless another program has taken the name meanwhile.
    if (::lstat(to.c_str(), &named) == 0 && isSameInode(claimed, named) && named.st_size == 0)
        ::unlink(to.c_str());
    return error;
}

// Copies `size` bytes from the start of one open file to the start of another; 0 or the
// errno of the failure.
int copyContents(int from, int to, std::uint64_t size)
{
    std::vector<std::uint8_t> block(static_cast<std::size_t>(std::min<std::uint64_t>(size, kCopyBlockBytes)));
    for (std::uint64_t done = 0; done < size;) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size - done, block.size()));
        const ssize_t got = ::pread(from, block.data(), want, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        if (got == 0)
            return EIO; // the holder is shorter than it was a moment ago
        if (const int error = writeAllAt(to, done, {block.data(), static_cast<std::size_t>(got)}))
            return error;
        done += static_cast<std::uint64_t>(got);
    }
    return 0;
}
} // namespace

int resolveSymlinks(const std::filesystem::path &path, std::filesystem::path &resolved)
{
    resolved = path;
    for (int i = 0; i < kMaxLinksFollowed; ++i) {
        struct stat link {};
        if (::lstat(resolved.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
            return 0;
        if (!mayFollow(resolved, link))
            return EACCES;
        std::error_code ec;
        const std::filesystem::path next = std::filesystem::read_symlink(resolved, ec);
        if (ec)
            return ec.value();
        resolved = next.is_absolute() ? next : resolved.parent_path() / next;
    }
    return ELOOP;
}

std::filesystem::path followSymlinks(const std::filesystem::path &path)
{
    std::filesystem::path resolved;
    resolveSymlinks(path, resolved);
    return resolved;
}

AtomicFile::AtomicFile(std::filesystem::path target) : m_givenPath(std::move(target))
{
    resolveSymlinks(m_givenPath, m_target);
}

AtomicFile::~AtomicFile()
{
    discard();
}

bool AtomicFile::failed(int error)
{
    m_errorCode = error;
    m_error = std::strerror(error);
    return false;
}

bool AtomicFile::fail(int error)
{
    failed(error);
    discard();
    return false;
}

bool AtomicFile::failHolder(int error, const std::filesystem::path &holderFolder)
{
    return failCopyPlace(error, !m_holderBeside, holderFolder, std::strerror(error));
}

bool AtomicFile::failCopyPlace(int error, bool apart, const std::filesystem::path &holderFolder,
                               const std::string &reason)
{
    failed(error);
    m_error = reason;
    // Only a file written in place has its holder apart: there the holder is the safety
    // copy, and its place, not the file, is what failed. A file size limit holds for the
    // file as well.
    if (apart && error != EFBIG && error != EIO) {
        const std::string whyNotBeside = !m_copyNamesTakenBeside.empty()
            ? formatText(msg::kFolderHoldsLastCopyName, pathForMessage(m_copyNamesTakenBeside.string()).c_str())
            : m_holderApartForRoom ? msg::kFolderHasNoRoom
                                   : msg::kFolderTakesNoNewFile;
        m_error = formatText(msg::kNoPlaceForSafetyCopy, reason.c_str(),
                             pathForMessage(folderOf(m_target).string()).c_str(), whyNotBeside.c_str(),
                             pathForMessage(holderFolder.string()).c_str());
    }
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
    m_changedMeanwhile = false;
    m_renameRefused = false;
    m_holderApartForRoom = false;
    m_copyNamesTakenBeside.clear();
    m_expected.reset();
    // Links are followed again: one may have been put at the name since.
    if (const int error = resolveSymlinks(m_givenPath, m_target))
        return failed(error);
    struct stat existing {};
    const bool exists = ::stat(m_target.c_str(), &existing) == 0;
    // A file the user may not write stays as it is, even where the folder would let a new
    // file take its name.
    if (exists && S_ISREG(existing.st_mode) && !mayWrite(m_target))
        return failed(errno);
    if (exists)
        m_openedAs = foundAtOpen(m_target, existing);
    else
        m_openedAs.reset();
    if (!makeHolder(exists ? &existing : nullptr))
        return false;
    m_way = chooseWay(exists ? &existing : nullptr, false);
    m_open = true;
    return true;
}

bool AtomicFile::makeHolder(const struct stat *existing)
{
    m_holderBeside = true;
    m_fd = makeHiddenFile(folderOf(m_target), m_target, m_holderPath);
    if (m_fd >= 0)
        return true;
    const int besideError = errno;
    if (!existing || !S_ISREG(existing->st_mode))
        return failed(besideError);
    // A file that can only be written in place: the holder, which becomes its safety copy,
    // goes where this user may make a file.
    m_holderBeside = false;
    const std::filesystem::path elsewhere = temporaryFolder();
    m_fd = makeHiddenFile(elsewhere, m_target, m_holderPath);
    return m_fd >= 0 || failHolder(errno, elsewhere);
}

AtomicFile::Way AtomicFile::chooseWay(const struct stat *existing, bool final)
{
    if (!existing || !S_ISREG(existing->st_mode))
        return Way::Rename;
    if (!m_holderBeside || m_renameRefused || existing->st_nlink > 1)
        return Way::InPlace;
    // A holder the saver cannot give the old file's owner, group, ACL or attributes (the
    // saver is not the owner, or not in the file's group) would take them from the people
    // who share the file: it is written in place instead, which keeps them all.
    const RightsTaken rights = final ? RightsTaken::All : RightsTaken::AllButAcl;
    return takeOverOwnerAndAttributes(m_fd, m_target, *existing, rights) == 0 ? Way::Rename : Way::InPlace;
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
    if (const int error = writeAllAt(m_fd, offset, bytes)) {
        if (error == ENOSPC || error == EDQUOT) {
            const int apart = moveHolderApart();
            if (apart == 0) {
                m_holderApartForRoom = true;
                return writeAt(offset, bytes);
            }
            // The temporary folder could not take what the holder held: both places are said.
            if (apart != kHolderStays) {
                m_holderApartForRoom = true;
                return failCopyPlace(apart, true, temporaryFolder(), std::strerror(apart));
            }
        }
        return failHolder(error, folderOf(m_holderPath));
    }
    m_size = std::max<std::uint64_t>(m_size, offset + bytes.size());
    return true;
}

int AtomicFile::moveHolderApart()
{
    struct stat existing {}, held {};
    if (!m_holderBeside || !m_openedAs || ::stat(m_target.c_str(), &existing) != 0 || !S_ISREG(existing.st_mode)
        || ::fstat(m_fd, &held) != 0)
        return kHolderStays;
    std::filesystem::path name;
    const int fd = makeHiddenFile(temporaryFolder(), m_target, name);
    if (fd < 0)
        return errno;
    if (const int error = copyContents(m_fd, fd, static_cast<std::uint64_t>(held.st_size))) {
        ::close(fd);
        ::unlink(name.c_str());
        return error;
    }
    removeNameIfHolder(m_holderPath);
    removeNameIfHolder(m_copyPath);
    m_copyPath.clear();
    ::close(m_fd);
    m_fd = fd;
    m_holderPath = name;
    m_holderBeside = false;
    m_way = Way::InPlace;
    return 0;
}

void AtomicFile::startWriteBack()
{
    if (!m_open || m_size <= m_writeBackFrom)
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
    // Without /proc the hidden name is all there is.
    struct stat named {}, held {};
    const std::string path = descriptorPath(m_fd);
    if (::stat(path.c_str(), &named) == 0 && ::fstat(m_fd, &held) == 0 && isSameInode(named, held))
        return path;
    return m_holderPath;
}

bool AtomicFile::namesHolder(const std::filesystem::path &name) const
{
    struct stat named {}, held {};
    return !name.empty() && m_fd >= 0 && ::lstat(name.c_str(), &named) == 0 && ::fstat(m_fd, &held) == 0
        && isSameInode(named, held);
}

void AtomicFile::removeNameIfHolder(const std::filesystem::path &name) const
{
    if (namesHolder(name))
        ::unlink(name.c_str());
}

bool AtomicFile::isTheFileExpected(const std::optional<FileIdentity> &now, const std::string &weighAt)
{
    const FileAsRead &expected = m_expected ? *m_expected : m_openedAs ? *m_openedAs : FileAsRead{};
    return isStillTheFileRead(expected, now, weighAt) != StillTheFileRead::No;
}

bool AtomicFile::stopChangedMeanwhile()
{
    // Not a copy of a save that never began.
    removeNameIfHolder(m_copyPath);
    m_copyPath.clear();
    m_changedMeanwhile = true;
    m_errorCode = kChangedMeanwhileError;
    m_error = msg::kChangedWhileSaving;
    return false;
}

bool AtomicFile::commit()
{
    if (!m_open) {
        m_error = "file not open";
        return false;
    }
    m_changedMeanwhile = false;
    struct stat existing {};
    const bool exists = ::stat(m_target.c_str(), &existing) == 0;
    m_way = chooseWay(exists ? &existing : nullptr, true);
    if (m_way == Way::InPlace)
        return commitInPlace(existing);
    return commitByRename(exists ? &existing : nullptr);
}

bool AtomicFile::commitByRename(const struct stat *existing)
{
    // The holder is never wider than the file it replaces; a new file has the mode its
    // file system gives where that keeps none.
    if (const int error = giveMode(m_fd, modeForContents(existing), existing ? existing->st_mode & 07777 : 07777))
        return fail(error);
    if (::fsync(m_fd) != 0)
        return fail(errno);
    if (!namesHolder(m_holderPath)) {
        fail(EEXIST);
        m_error = msg::kTemporaryReplaced;
        return false;
    }
    if (const int error = narrowToModeNow(existing))
        return fail(error);
    if (!isTheFileExpected(fileIdentityOf(m_target.string()), m_target.string()))
        return stopChangedMeanwhile();
    // A new file takes a name that is still free, never one another program gave a file of
    // its own after the last check.
    const int renamed = existing ? (::rename(m_holderPath.c_str(), m_target.c_str()) == 0 ? 0 : errno)
                                 : renameNoReplace(m_holderPath, m_target);
    if (renamed == EEXIST && !existing)
        return stopChangedMeanwhile();
    if (renamed != 0) {
        const int error = renamed;
        if (existing && S_ISREG(existing->st_mode) && isRefusedRename(error)) {
            m_renameRefused = true;
            return commit();
        }
        return fail(error);
    }
    m_holderPath.clear();
    discard();
    // The file is saved: the folder's sync only makes the new name outlast a power cut,
    // and failing the save would not help a folder that refuses it.
    syncFolder(folderOf(m_target));
    return true;
}

int AtomicFile::narrowToModeNow(const struct stat *existing)
{
    // Another program may have changed the file's mode since the holder took it (while the
    // holder was synced). A mode of the file alone is no write, so the save goes on; the
    // holder takes the narrower of the two, so that the save never opens the file wider
    // than the file is now.
    struct stat now {};
    if (!existing || ::stat(m_target.c_str(), &now) != 0 || (now.st_mode & 07777) == (existing->st_mode & 07777))
        return 0;
    const mode_t narrower = modeForContents(existing) & now.st_mode & 07777;
    if (const int error = giveMode(m_fd, narrower, narrower))
        return error;
    return ::fsync(m_fd) == 0 ? 0 : errno;
}

int AtomicFile::nameSafetyCopy()
{
    const std::filesystem::path folder = folderOf(m_holderPath);
    for (int n = newestSafetyCopyIn(folder, m_target) + 1; n <= kMaxSafetyCopies; ++n) {
        const std::filesystem::path name = safetyCopyName(folder, m_target, n);
        int error = linkOpenFile(m_fd, name);
        if (error != 0 && error != EEXIST) {
            // No link by descriptor here: the hidden name moves instead, once it is sure to
            // be the holder's.
            if (!namesHolder(m_holderPath))
                return error;
            error = renameNoReplace(m_holderPath, name);
            if (error == 0)
                m_holderPath.clear();
        }
        if (error == EEXIST)
            continue;
        if (error != 0)
            return error;
        // One name is enough: a crash from here on leaves the copy alone.
        removeNameIfHolder(m_holderPath);
        m_holderPath.clear();
        m_copyPath = name;
        return syncFolder(folder);
    }
    return EEXIST;
}

bool AtomicFile::commitInPlace(const struct stat &existing)
{
    // The holder becomes the safety copy: whole and on the disk before it takes its name.
    // Where its folder has no name left for it (every number up to the last is taken, by
    // copies of stopped saves or by names another account put there), it goes to the
    // temporary folder and takes a name there.
    for (;;) {
        narrowToSafetyCopy(m_fd, m_target, existing, m_ownerOnly);
        const std::filesystem::path holderFolder = folderOf(m_holderPath);
        if (::fsync(m_fd) != 0)
            return failHolder(errno, holderFolder);
        const int error = nameSafetyCopy();
        if (error == 0)
            break;
        if (error != EEXIST)
            return failHolder(error, holderFolder);
        const std::filesystem::path lastName = safetyCopyName(holderFolder, m_target, kMaxSafetyCopies);
        const std::string taken = formatText(msg::kLastCopyNameTaken, pathForMessage(lastName.string()).c_str());
        if (!m_holderBeside)
            return failCopyPlace(EEXIST, true, holderFolder, taken);
        const int apart = moveHolderApart();
        if (apart == kHolderStays)
            return failCopyPlace(EEXIST, false, holderFolder, taken);
        m_copyNamesTakenBeside = lastName;
        if (apart != 0)
            return failCopyPlace(apart, true, temporaryFolder(), std::strerror(apart));
    }
    // The file keeps its inode, so its owner and every name stay as they are. It is opened
    // for reading as well where it may be: the C library's reservation on a file system
    // without one of its own reads the blocks it fills. A link put at its name since is
    // not followed.
    int fd = ::open(m_target.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == EACCES)
        fd = ::open(m_target.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // Another program's file put in its place may refuse this user.
        const int error = errno;
        return isTheFileExpected(fileIdentityOf(m_target.string()), m_target.string()) ? fail(error)
                                                                                      : stopChangedMeanwhile();
    }
    if (!isTheFileExpected(fileIdentityOf(fd), descriptorPath(fd))) {
        ::close(fd);
        return stopChangedMeanwhile();
    }
    struct stat before {}, holder {};
    if (::fstat(fd, &before) != 0 || ::fstat(m_fd, &holder) != 0) {
        const int error = errno;
        ::close(fd);
        return fail(error);
    }
    const auto size = static_cast<std::uint64_t>(holder.st_size);
    // Every block the contents need is taken before an old byte is overwritten, so a full
    // disk fails here with the old contents whole. What can still fail after this point is
    // the device itself (an I/O error), or a file system that copies on write and finds no
    // room for the copy of a block it already holds; the safety copy is there for those.
    int error = reserveRoom(fd, size);
    // Contents for the owner only narrow the file before a byte is written, and another
    // account's file, whose mode this user cannot narrow, is not written at all. A disk that
    // keeps no modes shows every file alike, as the rename's new file would be shown, so its
    // file is written as that disk keeps it.
    bool modeRefused = false;
    if (error == 0 && m_ownerOnly) {
        error = giveMode(fd, 0600, 07777);
        modeRefused = error != 0;
    }
    if (error != 0) {
        putBack(fd, before);
        ::close(fd);
        fail(error);
        if (modeRefused && error == EPERM)
            m_error = msg::kOwnerOnlyNeedsOwner;
        return false;
    }
    // The copy is read through a descriptor of its own, opened by its name: a FUSE FAT
    // driver reads a small file back through the descriptor that wrote it from what its
    // disk held before.
    const int copy = openHolderForReading();
    error = copyContents(copy >= 0 ? copy : m_fd, fd, size);
    if (copy >= 0)
        ::close(copy);
    if (error == 0 && (::ftruncate(fd, static_cast<off_t>(size)) != 0 || ::fsync(fd) != 0))
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        // The file may be part new, part old: the copy stays, and the message says where.
        const std::filesystem::path copy = m_copyPath;
        m_copyPath.clear();
        fail(error);
        m_error = formatText(msg::kNewContentsKeptIn, std::strerror(error), pathForMessage(copy.string()).c_str());
        return false;
    }
    discard();
    return true;
}

int AtomicFile::openHolderForReading() const
{
    const std::filesystem::path &name = m_copyPath.empty() ? m_holderPath : m_copyPath;
    if (name.empty())
        return -1;
    const int fd = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat opened {}, held {};
    if (fd >= 0 && ::fstat(fd, &opened) == 0 && ::fstat(m_fd, &held) == 0 && isSameInode(opened, held))
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

unsigned AtomicFile::modeForContents(const struct stat *existing) const
{
    // Keep the mode of a file being replaced; a new file gets the usual 0666 less umask.
    if (m_ownerOnly)
        return 0600;
    if (existing)
        return existing->st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

void AtomicFile::giveKeptRights(int fd, const struct stat *existing)
{
    // What commit() would give: the file's own rights where the holder could stand in for
    // it, else no more than a safety copy's.
    if (existing && S_ISREG(existing->st_mode)
        && (m_way == Way::InPlace || takeOverOwnerAndAttributes(fd, m_target, *existing, RightsTaken::All) != 0)) {
        narrowToSafetyCopy(fd, m_target, *existing, m_ownerOnly);
        return;
    }
    ::fchmod(fd, modeForContents(existing));
}

int AtomicFile::keepContentsAs(const std::filesystem::path &kept)
{
    if (!m_open)
        return EBADF;
    struct stat existing {};
    const bool exists = ::stat(m_target.c_str(), &existing) == 0;
    struct stat folder {}, keptFolder {};
    const bool beside = namesHolder(m_holderPath) && ::stat(folderOf(m_holderPath).c_str(), &folder) == 0
        && ::stat(folderOf(kept).c_str(), &keptFolder) == 0 && isSameInode(folder, keptFolder);
    int error = 0;
    if (beside) {
        giveKeptRights(m_fd, exists ? &existing : nullptr);
        error = ::fsync(m_fd) == 0 ? renameNoReplace(m_holderPath, kept) : errno;
        if (error == 0)
            m_holderPath.clear();
    } else {
        // The holder lies in another folder (maybe on another disk), or has lost its name:
        // its contents go into a new file of that name.
        struct stat holder {};
        const int fd = ::open(kept.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            failed(errno);
            return m_errorCode;
        }
        error = ::fstat(m_fd, &holder) == 0 ? copyContents(m_fd, fd, static_cast<std::uint64_t>(holder.st_size))
                                             : errno;
        if (error == 0) {
            giveKeptRights(fd, exists ? &existing : nullptr);
            if (::fsync(fd) != 0)
                error = errno;
        }
        if (::close(fd) != 0 && error == 0)
            error = errno;
        if (error != 0)
            ::unlink(kept.c_str());
    }
    if (error != 0) {
        failed(error);
        return error;
    }
    discard();
    return 0;
}

void AtomicFile::discard()
{
    if (m_fd >= 0) {
        removeNameIfHolder(m_copyPath);
        removeNameIfHolder(m_holderPath);
        ::close(m_fd);
        m_fd = -1;
    }
    m_copyPath.clear();
    m_holderPath.clear();
    m_way = Way::Rename;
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
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return 0;
    }
    if (!hasNoHardLinks(errno))
        return errno;
    return renameOverOwnClaim(from, to);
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
    return isSameInode(sa, sb);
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
