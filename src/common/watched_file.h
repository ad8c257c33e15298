#pragma once
// What a document knows of the file it shows: the file as the document read it or last
// wrote it. Before a write, the file the path names now is compared with it, so that a
// save never puts back over what another program saved in the meantime without asking.
//
// Windows of one file in one program share one record: a save from one of them moves the
// record on for all, so that the others do not take their own program's save for another
// program's. A window shares the record of the windows already open on the file only when
// the file is still as they knew it; otherwise it starts a record of its own, and the
// older windows go on seeing the change.
//
// A document that keeps its file's bytes (the small documents: data fields, users,
// libraries, equations) hands them over: a file whose identity moved on but whose bytes
// are the same (a `touch`, another program saving the same contents) is then no change.
// A document that keeps only a digest of them (a report of a large reading file) hands
// that over with the way to take it again: a file whose status-change time alone moved is
// then weighed by it. Without either, any write to the file counts as one.
//
// A file system keeps its times in steps (a second on some disks, two on FAT, a clock tick
// on the finest): another program's write of the same size in the step the document read
// the file in leaves the identity as it was. While the document's read lies within one
// step of the file's last change, its bytes (or digest) are weighed even when the
// identity looks the same; a document that keeps neither cannot see such a write.

#include "common/file_as_read.h"
#include "common/file_identity.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

class Prompter;

enum class FileChange {
    Unchanged, // the file at the path is the one the document read or wrote last
    Changed,   // written to, or replaced by another file, by someone else
    Gone,      // nothing at the path any more: deleted, or moved away
};

class WatchedFile {
public:
    WatchedFile();
    ~WatchedFile();
    WatchedFile(const WatchedFile &) = delete;
    WatchedFile &operator=(const WatchedFile &) = delete;

    // The document has just read the file at path; contents are the bytes it read, when
    // it keeps them. A document that is a copy of its own, which another window of the
    // same file does not show (two editors each holding the file they opened), does not
    // share: a save from the other window is then a change for it like any other.
    enum class Sharing { WithOtherWindows, None };
    void Remember(const std::string &path, std::span<const std::uint8_t> contents = {},
                  Sharing sharing = Sharing::WithOtherWindows);
    // What a document that keeps none of its file's bytes knows of them: digestOf's digest
    // of the bytes it read (none when it cannot tell), and the file's identity when it had
    // read them. A change of the file's status-change time alone (a chmod, a name made or
    // removed, a move away and back, a writer that put the modification time back) is
    // then weighed by digestOf: the same bytes are no change. A change of its size or
    // modification time stays one, as it is for the document's own reads. The document's
    // own writes take the digest again (NoteOwnWrite). readAt is when readAs was taken,
    // before the first byte was read; left at its default, the read is taken to lie within
    // a step of the file's last change, so that the first look weighs the bytes.
    using FileDigest = std::function<std::optional<std::uint64_t>(const std::string &path)>;
    struct DigestedBytes {
        std::optional<std::uint64_t> digest;
        FileIdentity readAs;
        FileDigest digestOf;
        std::chrono::system_clock::time_point readAt{};
    };
    void Remember(const std::string &path, const DigestedBytes &bytes, Sharing sharing = Sharing::WithOtherWindows);
    // The document has just written the file at path itself, with these contents (when it
    // keeps them; a document that gave a FileDigest has it take the file's digest again).
    // Over the file it watched, every window sharing the record takes the write as its
    // own; another path (Save As) starts watching that file instead.
    void NoteOwnWrite(const std::string &path, std::span<const std::uint8_t> contents = {});
    void Forget();

    bool IsWatching() const;
    // Whether the path names the file remembered (the paths resolved alike): a write there
    // is one over the file this document showed.
    bool Watches(const std::string &path) const;
    // The path remembered, as given.
    std::string Path() const;
    // What became of the file since; Unchanged while nothing is watched.
    FileChange Check() const;
    // The file as the document read it or last wrote it, with what there is to weigh its
    // bytes by: what the writer's last check holds the file to (AtomicFile::expectTarget),
    // so that a write after the document's own look is told as well. No file while
    // nothing is watched.
    FileAsRead AsRead() const;

    struct Record; // shared by the windows of one file

private:
    // Keeps record as this document's, shared with the other windows of the file unless
    // sharing says otherwise.
    void keep(std::shared_ptr<Record> record, Sharing sharing);

    std::shared_ptr<Record> m_record;
};

// Before a document's write over the file it shows. Unchanged: true at once. Changed:
// asks whether to save over it anyway. Gone: says that the file is no longer at its path
// and asks whether to save there anyway. True to write; the question names the file.
// A document writing its own file asks through saveDocumentFile (document_save.h), which
// also holds the writer to the file the user was asked about.
bool ConfirmWriteOverWatchedFile(const WatchedFile &file, Prompter &prompter, const std::string &caption);
// The question itself, over the file at path that changed (or went) so.
bool AskToWriteOver(FileChange change, const std::string &path, Prompter &prompter, const std::string &caption);
