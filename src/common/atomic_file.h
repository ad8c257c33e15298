#pragma once
// Writes a file through a temporary file in the target's own folder and renames it over
// the target only when everything was written. A failure, or an object destroyed without
// commit(), leaves the target as it was and removes the temporary file. The folder is put
// on the disk after the rename, so a power cut cannot bring the old file back.
//
// The target is the file a path finally names: a symbolic link is followed, so the file
// it points at is replaced and the link stays a link; links that never end (a loop) are
// refused with the system's reason. The new file takes the old one's owner, group, mode,
// ACL and extended attributes before the rename.
//
// Some files cannot take the rename: a file with further hard links (the rename would
// leave them on the old contents), a writable file in a folder where no new file may be
// made, a file whose owner, group, ACL or attributes the new file cannot take (the saver
// is not its owner, or not in its group), and a file whose folder refuses the rename (a
// sticky folder, a file mounted over its name). Those are written in place at commit,
// from a complete image of the new contents held in memory, and the room for the image is
// reserved before an old byte is touched: a full disk (or a file size limit) then fails
// the commit with the file as it was, byte for byte. A shorter image needs no new room;
// the file is cut to its size only once every byte of it was written. From the first byte
// written until the file is synced, a whole copy of the new contents lies beside it as
// "NAME (being saved).EXT" (in the system's temporary folder where its own folder takes no
// new file), so that a crash then leaves the new contents whole; the copy goes once the
// file is on the disk. A file the user may not write is refused at open(), also where the
// folder would take a new file in its place.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

class AtomicFile {
public:
    explicit AtomicFile(std::filesystem::path target);
    ~AtomicFile();
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    // The file is written readable and writable by its owner only (mode 0600), also when
    // it replaces a file with a wider mode and when it is rewritten in place; a file
    // rewritten in place that the user may write but not change the mode of (another
    // user's) is then refused. Call before commit().
    void setOwnerOnly() { m_ownerOnly = true; }

    bool open();
    bool write(std::span<const std::uint8_t> bytes);
    // Overwrites bytes already written (a header whose counts are known at the end).
    bool writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes);
    std::uint64_t size() const { return m_size; }
    // Lets the system start putting what was written so far on the disk while the writer
    // makes the rest, so that commit() waits for less. Only a hint: nothing fails.
    void startWriteBack();
    bool commit();
    void discard();

    // The file that commit() replaces: the given path with its symbolic links followed.
    const std::filesystem::path &target() const { return m_target; }
    // Empty while the contents are kept in memory for a rewrite in place.
    const std::filesystem::path &temporaryPath() const { return m_tempPath; }
    // For a writer that names its output file itself (a library storing a workbook, a
    // printer storing a PDF), in place of write(): the file it is to write the whole
    // contents into, after open(). That is the temporary file in the target's folder, or,
    // for a rewrite in place, a scratch file in the system's temporary folder whose
    // contents commit() takes as the image. Empty, with error() set, when no scratch file
    // can be made.
    std::filesystem::path contentsPath();
    bool writesInPlace() const { return m_inPlace; }
    // For a writer that must not replace the target after all (it stopped before its end):
    // gives what was written so far (through write() or contentsPath()) the name `kept`,
    // with the mode commit() would give it, and leaves the target as it was. The temporary
    // file is renamed; contents kept for a rewrite in place are copied into a new file. An
    // existing file of that name is never replaced. 0 when done (the object is then
    // closed), else the errno, with the object still open for another name: EEXIST when
    // the name is taken.
    int keepContentsAs(const std::filesystem::path &kept);
    // The system's description of the last failure (errno text); empty when none.
    const std::string &error() const { return m_error; }
    // The errno of the last failure; 0 when none.
    int errorCode() const { return m_errorCode; }

private:
    bool fail();
    // Sets the error of the errno given; false.
    bool failed(int error);
    bool failClosing(int fd);
    bool commitInPlace();
    // For a file that turns out at commit() not to take the rename: its temporary file's
    // contents are written in place.
    bool commitInPlaceFromTemporary();
    bool takeScratchContents();
    // The mode commit() gives the file.
    unsigned modeForContents() const;

    std::filesystem::path m_target;
    std::filesystem::path m_tempPath;
    std::filesystem::path m_scratchPath; // what another writer wrote for a rewrite in place
    int m_fd = -1;
    bool m_inPlace = false;
    bool m_open = false;
    std::vector<std::uint8_t> m_image;
    std::uint64_t m_size = 0;
    std::uint64_t m_writeBackFrom = 0; // what startWriteBack has not handed to the system yet
    std::string m_error;
    int m_errorCode = 0;
    bool m_ownerOnly = false;
};

// The path with every symbolic link of its last part followed (a link to a link too);
// the path itself when it is no link, or when a link cannot be read.
std::filesystem::path followSymlinks(const std::filesystem::path &path);

// Takes every block an open file of `size` bytes needs (posix_fallocate) before any of its
// bytes is overwritten, so that a full disk or a file size limit (which `size` must not
// pass, also in a file already longer) fails here and not part way through the writes. A
// failed reservation puts the file's size and times back as they were (the times where
// this user may set them). 0 or the errno of the failure.
int reserveRoom(int fd, std::uint64_t size);

// Moves a file to a new name, never over an existing file: 0, EEXIST when the name is
// taken, or the errno. Where the file system cannot rename without replacing, a hard link
// does the same.
int renameNoReplace(const std::filesystem::path &from, const std::filesystem::path &to);

// Writes all the bytes at the offset of an open file, going on after short writes and
// interruptions; 0 or the errno of the failure.
int writeAllAt(int fd, std::uint64_t offset, std::span<const std::uint8_t> bytes);

// True when both paths name one existing file (same device and inode), whatever their text.
bool isSameFile(const std::filesystem::path &a, const std::filesystem::path &b);

// Writes the whole file through an AtomicFile (owner-only when asked); false with the errno
// text in error when it cannot, the target then left as it was.
bool writeWholeFile(const std::filesystem::path &path, std::span<const std::uint8_t> bytes, std::string &error,
                    bool ownerOnly = false);

// Reads a whole regular file (opened by openRegularForReading, so a FIFO or a device is
// refused at once); false with the failure's text in error when it cannot.
bool readWholeFile(const std::filesystem::path &path, std::string &contents, std::string &error);
