#pragma once
// The one writer every program saves through. A failure, or an object destroyed without
// commit(), leaves the target byte for byte as it was.
//
// The new contents always go into one holder: a new file of mode 0600 while it is
// written, under a hidden name (".NAME.XXXXXX") beside the target, or in $TMPDIR (else
// /tmp) where the target's folder takes no new file or, for what write() and writeAt()
// write, its disk is full, or where it has no name left for the safety copy (the target
// is then written in place, which needs no new room; its safety copy is then only as
// lasting as that folder). Callers that write through
// contentsPath() fail on a full disk. One function decides how the holder reaches
// the target, at open() and again at commit():
//
//   way       taken for                                       the target keeps
//   --------  ----------------------------------------------  --------------------------------
//   rename    a new file, or one the holder can stand in      owner, group, mode, ACL and
//             for: it lies beside it and takes the file's     attributes, given to the holder
//             owner, group, attributes and ACL                before it is renamed over it
//   in place  a file with several names, in a folder that     its inode: all of the above,
//             takes no new file, whose owner, group, ACL or   and every name
//             attributes the holder cannot take, or whose
//             folder refuses the rename (sticky, mounted)
//
// commit() runs one sequence whichever way is taken:
//   1. decide again (the target may have gained a name or changed hands since open());
//   2. rename: the holder takes the target's rights and is synced; in place: the holder
//      becomes the safety copy, no wider than the file (file_rights.h), is synced and only
//      then, whole, takes the name "NAME (being saved N).EXT" in its folder (a new link to
//      the open file, which replaces nothing, in place of its hidden name), and the folder
//      is synced (where no name is left there, the holder moves to $TMPDIR and takes one
//      there);
//   3. the last check: the target is still the file the caller read (expectTarget()), or
//      else the one open() found, by the one test of file_as_read.h, which weighs the
//      bytes where the file's times cannot tell; a file another program wrote meanwhile
//      is left as it is and changedMeanwhile() says so. A file whose mode alone another
//      program changed since step 2 is still the file read: the holder of a rename first
//      takes the narrower of the two modes, so that the save opens the file no wider;
//   4. rename: the holder is renamed over the target (only while the hidden name is still
//      the holder; a new file only to a name still free, else changedMeanwhile() says that
//      another program made a file there), and the folder is synced; in place: the room is
//      reserved, so that a full disk or a file size limit fails with the target untouched,
//      the bytes are written, the file cut to their size and synced, and the copy goes.
// A crash in step 4 in place leaves the safety copy whole; N is higher than that of every
// copy already there, so the highest is the newest.
//
// The target is the file a path finally names: symbolic links are followed as the system
// follows them, also its rule for a world-writable sticky folder (like /tmp): a link there
// that belongs neither to the saver nor to the folder's owner is not followed, since
// another account may have planted it. Links that never end are refused. A file the user
// may not write is refused at open(), also where the folder would take a new file in its
// place.

#include "common/file_as_read.h"
#include "common/file_identity.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <sys/stat.h>

class AtomicFile {
public:
    explicit AtomicFile(std::filesystem::path target);
    ~AtomicFile();
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    // The file is written readable and writable by its owner only (mode 0600), also when
    // it replaces a file with a wider mode and when it is rewritten in place; a file
    // rewritten in place that the user may write but not narrow (another user's) is then
    // refused. On a disk that keeps no modes the file is written as that disk keeps every
    // file, whichever way it is written. Call before commit().
    void setOwnerOnly() { m_ownerOnly = true; }
    // The target as the caller read it (its identity taken before the read, and the digest
    // of what it read with the way to take it again, for where the identity cannot tell):
    // commit() writes over that file only. Without it, over the file as open() found it (or
    // over no file, where there was none). Call after open().
    void expectTarget(FileAsRead readAs) { m_expected = std::move(readAs); }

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
    // After a failed commit(): another program wrote the target (or put another file in
    // its place) since it was read. Nothing was written over it, and the object is still
    // open: what was written can be kept under another name, or discarded.
    bool changedMeanwhile() const { return m_changedMeanwhile; }

    // The file that commit() replaces: the given path with its symbolic links followed.
    const std::filesystem::path &target() const { return m_target; }
    // The holder's hidden name, after open().
    const std::filesystem::path &temporaryPath() const { return m_holderPath; }
    // For a writer that names its output file itself (a library storing a workbook, a
    // printer storing a PDF), in place of write(): the name to write the whole contents
    // into, after open(). It names the holder through this process's open descriptor of
    // it, so no other account can swap it for a link of its own. Empty, with error() set,
    // when not open.
    std::filesystem::path contentsPath();
    // The way open() chose; commit() may still find that the target must be written in place.
    bool writesInPlace() const { return m_way == Way::InPlace; }
    // For a writer that must not replace the target after all (it stopped before its end):
    // gives what was written so far (through write() or contentsPath()) the name `kept`,
    // with the rights commit() would give it, and leaves the target as it was. The holder
    // is renamed where it lies beside `kept`, else copied into a new file. An existing file
    // of that name is never replaced. 0 when done (the object is then closed), else the
    // errno, with the object still open for another name: EEXIST when the name is taken.
    int keepContentsAs(const std::filesystem::path &kept);
    // Why the last step failed: the system's description of its errno, or a sentence of
    // file_messages.h where the errno alone would mislead; empty when none.
    const std::string &error() const { return m_error; }
    // The errno of the last failure; 0 when none.
    int errorCode() const { return m_errorCode; }

private:
    enum class Way { Rename, InPlace };

    // The one decision between the ways (the table above), at open() and again at commit()
    // (`final`: the holder then takes every right of the target it is to replace).
    Way chooseWay(const struct stat *existing, bool final);
    bool makeHolder(const struct stat *existing);
    // A file written in place needs no new room on its own disk, only its safety copy
    // does: where that disk is full, or its folder has no name left for the copy, the
    // holder moves to the temporary folder with what it holds and the file is written in
    // place, so that contents no longer than the old ones are still saved. 0; the errno of
    // the temporary folder's failure; or kHolderStays where the holder stands for a new
    // file (or one no longer there), which only its own folder can take.
    int moveHolderApart();
    bool commitByRename(const struct stat *existing);
    // Right before the last check of a rename over `existing` (the status the holder took
    // its rights from): where another program changed the file's mode since, the holder
    // takes the narrower of the two modes. 0 or the errno.
    int narrowToModeNow(const struct stat *existing);
    bool commitInPlace(const struct stat &existing);
    // Gives the holder, whole and synced, the first free name "NAME (being saved N).EXT" in
    // its folder above every copy already there, and syncs the folder; 0 or the errno.
    int nameSafetyCopy();
    // Step 3: true while the target is the file expected: `now` is its identity as the path
    // names it now, or as the descriptor opened on it sees it, and `weighAt` names that
    // file for weighing its bytes.
    bool isTheFileExpected(const std::optional<FileIdentity> &now, const std::string &weighAt);
    bool stopChangedMeanwhile();
    // A new descriptor of the holder for reading, opened by its name (the safety copy's, else
    // its hidden one) where that still names it; -1 where none does.
    int openHolderForReading() const;
    // The name (the holder's hidden name, the safety copy's) still names the holder.
    bool namesHolder(const std::filesystem::path &name) const;
    void removeNameIfHolder(const std::filesystem::path &name) const;
    // The mode the target gets by the rename.
    unsigned modeForContents(const struct stat *existing) const;
    // The rights of contents kept under another name: as commit() would give them.
    void giveKeptRights(int fd, const struct stat *existing);
    // Sets the error of the errno given; false.
    bool failed(int error);
    // The same, and the holder goes.
    bool fail(int error);
    // The same for a failure of the holder itself, which in `holderFolder` apart from the
    // target's folder is the safety copy: the message then names its place.
    bool failHolder(int error, const std::filesystem::path &holderFolder);
    // The same with the reason given; where the copy was `apart`, the message names both
    // places and why the target's own folder did not take it.
    bool failCopyPlace(int error, bool apart, const std::filesystem::path &holderFolder, const std::string &reason);

    std::filesystem::path m_givenPath;
    std::filesystem::path m_target;
    std::filesystem::path m_holderPath; // empty once the holder lost its hidden name
    std::filesystem::path m_copyPath;   // the safety copy's name, while it has one
    int m_fd = -1;
    bool m_holderBeside = false;
    // The holder went apart because the target's disk was full, not because its folder
    // takes no new file.
    bool m_holderApartForRoom = false;
    // The holder went apart because the safety copy's last name beside the target (this
    // one) was taken.
    std::filesystem::path m_copyNamesTakenBeside;
    Way m_way = Way::Rename;
    bool m_renameRefused = false;
    bool m_open = false;
    // The target as open() found it, with the digest of its bytes where its times may hide
    // a write after open(); nothing when there was none.
    std::optional<FileAsRead> m_openedAs;
    std::optional<FileAsRead> m_expected;
    bool m_changedMeanwhile = false;
    std::uint64_t m_size = 0;
    std::uint64_t m_writeBackFrom = 0; // what startWriteBack has not handed to the system yet
    std::string m_error;
    int m_errorCode = 0;
    bool m_ownerOnly = false;
};

// Follows every symbolic link of the path's last part (a link to a link too), as the
// system would for this process: 0 with the file in `resolved`; ELOOP for links that never
// end, and EACCES for a link the system's rule for world-writable sticky folders refuses,
// with `resolved` the link where it stopped.
int resolveSymlinks(const std::filesystem::path &path, std::filesystem::path &resolved);
// The same, giving the path where it stopped whatever the reason.
std::filesystem::path followSymlinks(const std::filesystem::path &path);

// Takes every block an open file of `size` bytes needs (posix_fallocate) before any of its
// bytes is overwritten, so that a full disk or a file size limit (which `size` must not
// pass, also in a file already longer) fails here and not part way through the writes. A
// failed reservation puts the file's size and times back as they were (the times where
// this user may set them). 0 or the errno of the failure.
int reserveRoom(int fd, std::uint64_t size);

// Moves a file to a new name, never over an existing file: 0, EEXIST when the name is
// taken, or the errno. Where the file system cannot rename without replacing, a hard link
// does the same; where it has no hard links either (FAT, exFAT and other FUSE file systems),
// the name is claimed with a new empty file that only a free name takes, and the file is
// renamed over that claim only while the name still holds it, empty.
int renameNoReplace(const std::filesystem::path &from, const std::filesystem::path &to);

// Writes all the bytes at the offset of an open file, going on after short writes and
// interruptions; 0 or the errno of the failure.
int writeAllAt(int fd, std::uint64_t offset, std::span<const std::uint8_t> bytes);

// True when both paths name one existing file (same device and inode), whatever their text.
bool isSameFile(const std::filesystem::path &a, const std::filesystem::path &b);

// Writes the whole file through an AtomicFile (owner-only when asked); false with the
// writer's error in error when it cannot, the target then left as it was. For files no
// document shows (exports, new outputs, downloads): a document writes its own file through
// saveDocumentFile (document_save.h), which holds the writer to what the document read.
bool writeWholeFile(const std::filesystem::path &path, std::span<const std::uint8_t> bytes, std::string &error,
                    bool ownerOnly = false);

// Reads a whole regular file (opened by openRegularForReading, so a FIFO or a device is
// refused at once); false with the failure's text in error when it cannot.
bool readWholeFile(const std::filesystem::path &path, std::string &contents, std::string &error);
