#include "common/document_save.h"

#include "common/atomic_file.h"
#include "common/file_as_read.h"
#include "common/watched_file.h"

#include <optional>

namespace {

// Asks about the file at path, which changed or went (unless it went and the save writes
// there anyway); the file the writer then holds to, as it stood when the question was put,
// or nothing when the user said No.
std::optional<FileAsRead> agreedToWriteOver(FileChange change, const std::string &path, Prompter &prompter,
                                            const DocumentSave &how)
{
    FileAsRead found = wholeFileAsFoundAt(path);
    if (change == FileChange::Gone && how.overGoneFile == OverGoneFile::WriteThere)
        return found;
    if (!AskToWriteOver(change, path, prompter, how.caption))
        return std::nullopt;
    return found;
}

DocumentSaveResult failedBy(const AtomicFile &file)
{
    return {DocumentSaved::Failed, file.error(), file.errorCode()};
}

} // namespace

DocumentSaveResult saveDocumentFile(WatchedFile &watched, const std::string &path, std::span<const std::uint8_t> bytes,
                                    Prompter &prompter, const DocumentSave &how)
{
    // Over its own file the writer holds to the file as the document knows it, or, once the
    // user agreed to write over another program's, as it stood at the question.
    std::optional<FileAsRead> expected;
    if (watched.Watches(path)) {
        const FileChange change = watched.Check();
        expected = change == FileChange::Unchanged ? std::optional(watched.AsRead())
                                                   : agreedToWriteOver(change, path, prompter, how);
        if (!expected)
            return {DocumentSaved::Declined, {}, 0};
    }
    for (;;) {
        AtomicFile file(path);
        if (how.ownerOnly)
            file.setOwnerOnly();
        if (!file.open())
            return failedBy(file);
        if (expected)
            file.expectTarget(*expected);
        if (file.write(bytes) && file.commit()) {
            watched.NoteOwnWrite(path, bytes);
            return {DocumentSaved::Saved, {}, 0};
        }
        // A file another program wrote after the look above: asked about as that one was.
        // Over a path the document does not show, nobody read what is there to ask about.
        if (!expected || !file.changedMeanwhile())
            return failedBy(file);
        file.discard();
        const FileChange change = fileIdentityOf(path) ? FileChange::Changed : FileChange::Gone;
        expected = agreedToWriteOver(change, path, prompter, how);
        if (!expected)
            return {DocumentSaved::Declined, {}, 0};
    }
}
