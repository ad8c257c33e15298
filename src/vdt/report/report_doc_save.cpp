// Writing a report's reading file: Save, Save As, Save Selected Readings As and the
// version-1.0 conversion. Every one of them writes a temporary file in the target's
// folder and renames it over the target only when everything was written, so a failure
// leaves the source and any existing target as they were.
//
// Save writes into the file at the path what the user changed in the window (asking
// first when it is not the file the window shows). A file another program wrote while
// Save read it is not written over: Save asks again, and reads it again. Save As and
// Save Selected Readings As keep the readings the window shows, read from the file the
// report holds open when the path no longer names that file, or what is left of it when
// another program cut it short.

#include "common/atomic_file.h"
#include "common/byte_digest.h"
#include "common/byte_reader.h"
#include "common/byte_writer.h"
#include "common/file_as_read.h"
#include "common/file_identity.h"
#include "common/file_messages.h"
#include "common/file_reader.h"
#include "common/paths.h"
#include "common/profile.h"
#include "common/prompter.h"
#include "common/read_only_file.h"
#include "common/text.h"
#include "readings/byte_sink.h"
#include "readings/data_field_table.h"
#include "readings/reading_body.h"
#include "readings/reading_conversion.h"
#include "readings/reading_file_writer.h"
#include "readings/reading_walk.h"
#include "vdt/framework/messages.h"
#include "vdt/report/held_reading_file.h"
#include "vdt/report/messages.h"
#include "vdt/report/reading_file_digest.h"
#include "vdt/report/report_doc.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace {
constexpr std::uint32_t kVersionOneBits = 0x3F800000; // the float 1.0

float floatAt(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    float value = 0;
    readF32At(bytes, offset, value);
    return value;
}

void putU32(std::vector<std::uint8_t> &bytes, std::size_t pos, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[pos + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

void putF32(std::vector<std::uint8_t> &bytes, std::size_t pos, float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    putU32(bytes, pos, bits);
}

bool isCurrentVersion(float version)
{
    return version == 4.0f || version == 5.0f;
}

// Both name one existing file, whatever the text of the paths.
bool sameFile(const std::string &a, const std::string &b)
{
    return a == b || isSameFile(a, b);
}

// Bytes of the table from offset to the end of the file.
bool readTail(const std::string &path, std::uint64_t offset, std::vector<std::uint8_t> &tail)
{
    FileReader file;
    std::string error;
    return file.open(path, error) && file.readToEnd(offset, tail);
}

// Whether the file holds nothing but zero bytes from offset to its end (true when it
// cannot be read there: the walk that got there already reported that).
bool onlyZerosFrom(const std::string &path, std::uint64_t offset)
{
    std::vector<std::uint8_t> rest;
    if (!readTail(path, offset, rest))
        return true;
    return std::all_of(rest.begin(), rest.end(), [](std::uint8_t b) { return b == 0; });
}

// Appends the last bytes and puts the file in place; one message when that fails.
bool finishFile(AtomicFile &file, std::span<const std::uint8_t> tail, Prompter &prompter)
{
    if (file.write(tail) && file.commit())
        return true;
    prompter.show(PromptIcon::Error, formatText(msg::kFileNotWritten, file.error().c_str()));
    return false;
}

// The header read gives the table the offset at which the walk of the records found it. A
// header another program wrote for more readings (or fewer) than the records walked was
// met half way through that program's write.
bool headerMatchesRecords(std::span<const std::uint8_t> header, const WalkResult &walk)
{
    std::uint32_t tableOffset = 0;
    return readU32At(header, kTableOffsetFileOffset, tableOffset) && tableOffset == walk.offset;
}

// Whether the file at path still holds what Save read of it (whose digest is digestRead,
// taken as the load takes its own, so that the file can be weighed by readingFileDigest).
// `read` takes the digest, for the writer's last check.
bool stillHoldsWhatWasRead(const std::string &path, FileAsRead &read, std::uint64_t digestRead)
{
    read.digest = digestRead;
    read.digestOf = readingFileDigest;
    return isStillTheFileRead(read, fileIdentityOf(path), path) != StillTheFileRead::No;
}

enum class Finished { Saved, Failed, ChangedMeanwhile };

// Save's last step over the file it read. The writer checks right before the rename (or
// the first byte written in place) that the file is still the one read, weighing it by the
// digest of what Save read where its times cannot tell: one another program wrote
// meanwhile, even after every record was read, is not written over, and Save reads it
// again and asks, as over a file written while Save read it.
Finished finishFileRead(AtomicFile &file, const FileAsRead &readFrom, std::span<const std::uint8_t> tail,
                        Prompter &prompter)
{
    file.expectTarget(readFrom);
    if (file.write(tail) && file.commit())
        return Finished::Saved;
    if (file.changedMeanwhile()) {
        file.discard();
        return Finished::ChangedMeanwhile;
    }
    prompter.show(PromptIcon::Error, formatText(msg::kFileNotWritten, file.error().c_str()));
    return Finished::Failed;
}
} // namespace

void CReportDoc::reportHiddenColumnsNotStored(const std::string &path) const
{
    m_prompter.show(PromptIcon::Warning, formatText(msg::kHiddenColumnsNotStored, pathForMessage(path).c_str()));
}

bool CReportDoc::confirmSaveOverAnotherFile(FileChange change) const
{
    if (change != FileChange::Unchanged)
        return ConfirmWriteOverWatchedFile(m_watched, m_prompter, msg::kProgramTitle);
    // The path named another file than the one read once the load ended.
    Prompt prompt;
    prompt.icon = PromptIcon::Warning;
    prompt.buttons = PromptButtons::YesNo;
    prompt.caption = msg::kProgramTitle;
    prompt.text = formatText(msg::kWriteOverChangedFile, pathForMessage(GetPathName()).c_str());
    return m_prompter.ask(prompt) == PromptAnswer::Yes;
}

std::string CReportDoc::sourceOfShownReadings() const
{
    return m_held ? m_held->readablePath() : GetPathName();
}

SaveResult CReportDoc::OnFileSave(const FileWorkHooks &hooks, const std::vector<std::int32_t> &columnOrder)
{
    // Over a file that is not the one the window shows the save asks first, and then
    // writes only what the user changed in the window. A file another program wrote while
    // the save read it is read again, after the question again.
    bool changedWhileRead = false;
    for (;;) {
        const FileChange change = m_held ? m_watched.Check() : FileChange::Unchanged;
        const bool overAnotherFile = change != FileChange::Unchanged || m_askBeforeSave || changedWhileRead;
        if (overAnotherFile && !confirmSaveOverAnotherFile(change))
            return SaveResult::Cancelled;
        const std::string path = GetPathName();
        if (m_fVersion == 1.0f) {
            Prompt prompt;
            prompt.icon = PromptIcon::Question;
            prompt.buttons = PromptButtons::YesNo;
            prompt.caption = msg::kProgramTitle;
            prompt.text = msg::kConvertBeforeSave;
            if (m_prompter.ask(prompt) != PromptAnswer::Yes)
                return SaveResult::Cancelled;
            return ConvertFileV1(change == FileChange::Gone ? sourceOfShownReadings() : path, path, hooks);
        }
        if (change == FileChange::Gone)
            return saveWhereTheFileWas(columnOrder);
        if (const auto result = saveIntoFileAtPath(overAnotherFile, columnOrder))
            return *result;
        changedWhileRead = true;
    }
}

std::optional<SaveResult> CReportDoc::saveIntoFileAtPath(bool overAnotherFile,
                                                         const std::vector<std::int32_t> &columnOrder)
{
    const std::string path = GetPathName();
    // The header, the records and the table are read from one open file, and the file at
    // the path must still be that one, holding what was read, when they are written.
    const ReadOnlyFile source(path);
    if (!source.ok()) {
        m_prompter.show(PromptIcon::Error, formatText(msg::kFileCouldNotBeOpened, openErrorText(errno).c_str()));
        SaveColumnOrder(columnOrder);
        return SaveResult::Failed;
    }
    const std::string sourcePath = descriptorPath(source.descriptor());
    FileAsRead readFrom = fileAsFoundAt(sourcePath);
    std::vector<std::uint8_t> header(kReadingFileHeaderSize);
    const bool wholeHeader = readAt(source.descriptor(), 0, header) == header.size();
    const float version = floatAt(header, 0);
    if (!wholeHeader || !isCurrentVersion(version)) {
        if (wholeHeader || !tellFileCutShort(path))
            m_prompter.show(PromptIcon::Information,
                            formatText(msg::kVersionNotSupported, static_cast<double>(version), 5.0));
        return SaveResult::Failed;
    }

    AtomicFile target(path);
    if (!target.open() || !target.write(header)) {
        m_prompter.show(PromptIcon::Error, formatText(msg::kFileNotWritten, target.error().c_str()));
        SaveColumnOrder(columnOrder);
        return SaveResult::Failed;
    }
    // Written in place, the held file is the one written: its records take their new
    // bytes as the window's own.
    const auto heldIdentity = m_held ? fileIdentityOf(m_held->descriptor()) : std::nullopt;
    const auto pathIdentity = fileIdentityOf(path);
    const bool rewritesHeldFile =
        target.writesInPlace() && heldIdentity && pathIdentity && heldIdentity->sameFileAs(*pathIdentity);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> rewritten; // offset, digest

    const bool ownChangesOnly = overAnotherFile || !m_rowsMatchFile;
    const SaveScope scope = ownChangesOnly ? SaveScope::OwnChanges : SaveScope::FileShown;
    SavedRows rows = rowsToSaveInto(sourcePath, ownChangesOnly);
    std::vector<std::uint8_t> record;
    bool written = true;
    ReadingFileDigest bytesRead(header);
    const WalkResult walk = walkRecordsInFile(sourcePath, [&](const WalkedRecord &walked) {
        bytesRead.addRecord(byteDigest(walked.record));
        record.assign(walked.record.begin(), walked.record.end());
        prepareRecord(record, walked.offset, rows, scope);
        // Only a record still as the load read it: one another program rewrote stays
        // unreadable for the rows.
        const HeldReadingFile::Record *held = rewritesHeldFile ? m_held->recordAt(walked.offset) : nullptr;
        if (held && held->size == walked.record.size() && byteDigest(walked.record) == held->digest)
            rewritten.emplace_back(walked.offset, byteDigest(record));
        written = target.write(record);
        return written;
    });
    SaveResult result = SaveResult::Failed;
    std::vector<std::uint8_t> table;
    if (!written) {
        m_prompter.show(PromptIcon::Error, formatText(msg::kFileNotWritten, target.error().c_str()));
    } else if (walk.stop != WalkStop::TableSignature || !readTail(sourcePath, walk.offset, table) || tableCutShort(table)) {
        // The file ends before its table or inside it: cut short, before the save or while
        // it read the file.
        const bool endsEarly = walk.stop == WalkStop::EndOfFile || walk.stop == WalkStop::Truncated
            || walk.stop == WalkStop::TableSignature;
        if (!(endsEarly && tellFileCutShort(path)))
            m_prompter.show(PromptIcon::None, msg::kUnexpectedErrorDuringSave);
    } else if (rows.changedWhileRead || !stillHoldsWhatWasRead(path, readFrom, bytesRead.finish(table))) {
        // Another program wrote to the file (or put another in its place) while it was
        // read: what was read may hold its old bytes beside its new ones, and writing it
        // would undo that program's write. Nothing is written.
        target.discard();
        return std::nullopt;
    } else if (!headerMatchesRecords(header, walk)) {
        // The file holds what was read, but its header was written for other records than
        // it holds (another program's write met half done): written back, it would make a
        // file that no longer opens.
        m_prompter.show(PromptIcon::Error, formatText(msg::kSaveOfHalfWrittenFile, pathForMessage(path).c_str()));
    } else {
        // The window's hidden columns go into the table; into another program's file only
        // when the user changed them. An empty list with no place in the table loses
        // nothing.
        const bool writeHiddenList = !ownChangesOnly || m_FileHidden != m_FileHiddenAsSaved;
        const bool hiddenStored = !writeHiddenList || RewriteHiddenList(table) == 0 || m_FileHidden.empty();
        const Finished finished = finishFileRead(target, readFrom, table, m_prompter);
        if (finished == Finished::ChangedMeanwhile)
            return std::nullopt;
        if (finished == Finished::Saved) {
            for (const auto &[offset, digest] : rewritten)
                m_held->noteOwnRecord(offset, digest);
            // A save over the file the window shows is one for every window of the file;
            // over another program's, the file holds readings the window does not show.
            if (overAnotherFile)
                m_watched.Remember(path);
            else
                m_watched.NoteOwnWrite(path);
            m_rowsMatchFile = m_rowsMatchFile && !overAnotherFile;
            m_askBeforeSave = false;
            const bool editsStored = noteRowsSaved(rows, path);
            if (hiddenStored)
                m_FileHiddenAsSaved = m_FileHidden;
            else
                reportHiddenColumnsNotStored(path);
            if (hiddenStored && editsStored) {
                SetModifiedFlag(false);
                result = SaveResult::Saved;
            }
        }
    }
    SaveColumnOrder(columnOrder);
    return result;
}

SaveResult CReportDoc::saveWhereTheFileWas(const std::vector<std::int32_t> &columnOrder)
{
    const std::string path = GetPathName();
    std::vector<std::uint8_t> header(kReadingFileHeaderSize);
    const std::size_t headerBytes = readAt(m_held->descriptor(), 0, header);
    ShownReadingsWritten written;
    const SaveResult result = writeShownReadings(path, m_held->readablePath(), true, std::move(header), headerBytes,
                                                 written);
    if (written.notCreated) {
        // Save, not Save As: the words say why, and where the readings can still go.
        const std::filesystem::path folder = std::filesystem::path(path).parent_path();
        std::error_code ec;
        if (!folder.empty() && !std::filesystem::is_directory(folder, ec))
            m_prompter.show(PromptIcon::Error,
                            formatText(msg::kSaveFolderGone, pathForMessage(path).c_str(),
                                       pathForMessage(folder.string()).c_str(), written.notCreatedWhy.c_str()));
        else
            m_prompter.show(PromptIcon::Error, formatText(msg::kSaveNotCreated, pathForMessage(path).c_str(),
                                                          written.notCreatedWhy.c_str()));
        SaveColumnOrder(columnOrder);
    }
    if (result != SaveResult::Saved)
        return result;
    m_watched.NoteOwnWrite(path);
    m_rowsMatchFile = written.leftOut == 0 && written.missing == 0;
    m_askBeforeSave = false;
    return finishShownReadings(written, path, path, columnOrder) ? SaveResult::Saved : SaveResult::Failed;
}

std::string CReportDoc::SaveAsTarget(const std::string &chosenPath)
{
    std::string path = chosenPath;
    const auto dot = path.rfind('.');
    const auto slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || path.substr(dot + 1) != "vdt")
        path += ".vdt";
    return path;
}

std::string CReportDoc::SaveSelectedTarget(const std::string &chosenPath)
{
    std::string ending = chosenPath.size() >= 4 ? chosenPath.substr(chosenPath.size() - 4) : chosenPath;
    for (auto &c : ending)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return ending == ".vdt" ? chosenPath : chosenPath + ".vdt";
}

SaveResult CReportDoc::SaveAs(const std::string &chosenPath, const FileWorkHooks &hooks,
                              const std::vector<std::int32_t> &columnOrder)
{
    const std::string newPath = SaveAsTarget(chosenPath);
    if (sameFile(newPath, GetPathName()))
        return OnFileSave(hooks, columnOrder);
    // The readings are those the window shows: nothing to ask whatever became of the file
    // at its path. While the path still names the file the window shows, they are read
    // there, beside what the other windows of the file saved into it; else from the file
    // the window holds. A file that changes while it is read is read again from there.
    ShownReadingsWritten written;
    SaveResult result = SaveResult::Failed;
    for (const bool fromHeld : {m_held && !FileUnchanged(), true}) {
        const std::string source = fromHeld ? m_held->readablePath() : GetPathName();
        FileReader reader;
        std::string error;
        if (!reader.open(source, error)) {
            m_prompter.show(PromptIcon::None, formatText(msg::kSourceFileError, errno));
            return SaveResult::Failed;
        }
        std::vector<std::uint8_t> header(kReadingFileHeaderSize);
        const std::size_t headerBytes = reader.read(header);
        reader.close();
        if (headerBytes >= 4 && floatAt(header, 0) == 1.0f)
            return ConvertFileV1(source, newPath, hooks);
        written = {};
        result = writeShownReadings(newPath, source, fromHeld, std::move(header), headerBytes, written);
        if (written.notCreated) {
            m_prompter.show(PromptIcon::None, formatText(msg::kErrorCreatingFile, pathForMessage(newPath).c_str(),
                                                         written.notCreatedCode));
            return SaveResult::Failed;
        }
        if (!written.sourceChanged || fromHeld)
            break;
    }
    if (result != SaveResult::Saved)
        return result;
    const std::string oldPath = GetPathName();
    SetPathName(newPath);
    SetReportTitle(titleFor(newPath));
    m_watched.NoteOwnWrite(newPath);
    m_rowsMatchFile = written.leftOut == 0 && written.missing == 0;
    m_askBeforeSave = false;
    finishShownReadings(written, oldPath, newPath, columnOrder);
    return SaveResult::Saved;
}

bool CReportDoc::finishShownReadings(const ShownReadingsWritten &written, const std::string &shownFrom,
                                     const std::string &target, const std::vector<std::int32_t> &columnOrder)
{
    const std::string to = pathForMessage(target);
    const std::string from = pathForMessage(shownFrom);
    if (written.leftOut == 1)
        m_prompter.show(PromptIcon::Warning, formatText(msg::kReadingLeftOut, to.c_str(), from.c_str()));
    else if (written.leftOut > 1)
        m_prompter.show(PromptIcon::Warning,
                        formatText(msg::kReadingsLeftOut, written.leftOut, to.c_str(), from.c_str()));
    if (written.missing == 1)
        m_prompter.show(PromptIcon::Warning, formatText(msg::kReadingMissing, to.c_str(), from.c_str()));
    else if (written.missing > 1)
        m_prompter.show(PromptIcon::Warning,
                        formatText(msg::kReadingsMissing, written.missing, to.c_str(), from.c_str()));
    const bool editsStored = noteRowsSaved(written.rows, target);
    if (written.hiddenStored)
        m_FileHiddenAsSaved = m_FileHidden;
    else
        reportHiddenColumnsNotStored(target);
    const bool allStored = written.hiddenStored && editsStored;
    if (allStored)
        SetModifiedFlag(false);
    SaveColumnOrder(columnOrder);
    return allStored;
}

SaveResult CReportDoc::writeShownReadings(const std::string &newPath, const std::string &source, bool fromHeld,
                                          std::vector<std::uint8_t> header, std::size_t headerBytes,
                                          ShownReadingsWritten &out)
{
    AtomicFile target(newPath);
    if (!target.open()) {
        out.notCreated = true;
        out.notCreatedCode = target.errorCode();
        out.notCreatedWhy = target.error();
        return SaveResult::Failed;
    }
    if (headerBytes < kReadingFileHeaderSize) {
        m_prompter.show(PromptIcon::None, msg::kTooFewBytesInSource);
        return SaveResult::Failed;
    }
    const float version = floatAt(header, 0);
    if (!isCurrentVersion(version)) {
        m_prompter.show(PromptIcon::Information,
                        formatText(msg::kVersionNotSupported, static_cast<double>(version), 5.0));
        return SaveResult::Failed;
    }

    // The header read is copied, but its reading count and table offset are those of the
    // records written: the file may have been read half way through another program's
    // write of it (its header written for more readings or fewer than it holds, or a
    // reading added behind the window's while they were read).
    ByteReader headerReader(header);
    AtomicFileSink sink(target);
    ReadingFileWriter writer(sink);
    bool written = writer.begin(readReadingFileHeaderBlock(headerReader));
    RecordWriteStatus recordStatus = RecordWriteStatus::Ok;
    out.rows = fromHeld ? rowsToSave() : rowsToSaveInto(source, false);
    std::vector<std::uint8_t> record;
    const auto copy = [&](std::uint64_t offset) {
        prepareRecord(record, offset, out.rows, SaveScope::WindowCopy);
        if (written)
            recordStatus = writer.appendRecord(record);
        written = written && recordStatus == RecordWriteStatus::Ok;
        return written;
    };
    // The records the load read, each as it read it. One of the window's readings that
    // another program rewrote in place is not the reading shown: it is left out. A
    // reading of another type, which the window never showed, is taken as it is now.
    // Records the file no longer reaches were cut off by another program: missing, not
    // rewritten.
    std::uint64_t resume = kReadingFileHeaderSize;
    if (fromHeld) {
        const std::optional<FileIdentity> now = fileIdentityOf(m_held->descriptor());
        const std::uint64_t sizeNow = now ? now->size : 0;
        for (const HeldReadingFile::Record &held : m_held->records()) {
            if (!written)
                break;
            if (m_held->readRecord(held, record) || (!held.shown && m_held->readRecordAsItIs(held, record))) {
                copy(held.offset);
                continue;
            }
            if (held.shown) {
                m_held->markChanged();
                out.rows.leaveOut(held.offset);
            }
            if (held.offset + held.size > sizeNow)
                ++out.missing;
            else
                ++out.leftOut;
        }
        resume = m_held->recordsEnd();
    }
    // What follows them (the table, or records the load did not take) as the file holds it.
    const WalkResult walk = walkRecordsInFile(source, [&](const WalkedRecord &walked) {
        record.assign(walked.record.begin(), walked.record.end());
        return copy(walked.offset);
    }, resume);
    if (!written && (writer.failed() || recordStatus == RecordWriteStatus::WriteFailed)) {
        m_prompter.show(PromptIcon::Error, formatText(msg::kFileNotWritten, target.error().c_str()));
        return SaveResult::Failed;
    }
    // A record the writer refuses (one past the 4 GB a table offset reaches) is as
    // corrupt as one whose length the walk refuses.
    if (!written || walk.stop == WalkStop::LengthTooLarge || walk.stop == WalkStop::LengthTooShort) {
        m_prompter.show(PromptIcon::None, msg::kInvalidOrCorruptFile);
        return SaveResult::Failed;
    }
    // The table is read again by its offset: what another program wrote there since the
    // walk found it is not a table.
    std::vector<std::uint8_t> source_table;
    const bool tableRead = walk.stop == WalkStop::TableSignature && readTail(source, walk.offset, source_table)
        && isTableSignature(source_table) && !tableCutShort(source_table);
    // Read by its name, a file that ends before its table or inside it is read again from
    // the file the window holds, with the table the window read.
    if (!tableRead && !fromHeld && m_held) {
        out.sourceChanged = true;
        return SaveResult::Failed;
    }
    // A file cut short of its table (or inside it) since the opening: the table is the one
    // the window read.
    const bool tableAsLoaded = fromHeld && !tableRead && !m_held->loadedTable().empty() && m_held->cutShort();
    // Nor is the file's end while another program writes it: the load found a whole table
    // behind the window's readings and the file is no shorter, yet no whole table follows
    // them now.
    const bool beingWritten = fromHeld && !tableRead && m_held->endBeingWritten();
    if (tableAsLoaded)
        source_table = m_held->loadedTable();
    else if (beingWritten) {
        m_prompter.show(PromptIcon::Error,
                        formatText(msg::kSaveOfHalfWrittenFile, pathForMessage(GetPathName()).c_str()));
        return SaveResult::Failed;
    } else if (!tableRead) {
        m_prompter.show(PromptIcon::None, msg::kIncorrectHeaderPositionSaveAs);
        return SaveResult::Failed;
    }

    // The table is copied as it stands, with this window's hidden list put in.
    std::vector<std::uint8_t> table;
    const bool copiedWhole = copyTableWithHiddenList(source_table, table, out.hiddenStored);
    // Read by its name, the file must still be the one the window shows once read.
    if (!fromHeld && m_held && (out.rows.changedWhileRead || !FileUnchanged())) {
        out.sourceChanged = true;
        return SaveResult::Failed;
    }
    // A damaged table is copied only where the copy's reports show what the file's own
    // show, as they read it: no columns lost with the blocks after one that does not start
    // as a block, none gained from a name the file's end cut off.
    if (!copiedWhole || !tablesShowTheSameLists(source_table, table, m_nReadingType)) {
        m_prompter.show(PromptIcon::Error, formatText(msg::kCopyOfDamagedTable, pathForMessage(newPath).c_str(),
                                                      pathForMessage(GetPathName()).c_str()));
        return SaveResult::Failed;
    }
    if (!writer.finish(table)) {
        m_prompter.show(PromptIcon::Error, formatText(msg::kFileNotWritten, target.error().c_str()));
        return SaveResult::Failed;
    }
    return finishFile(target, {}, m_prompter) ? SaveResult::Saved : SaveResult::Failed;
}

SaveResult CReportDoc::SaveSelectedReadings(const std::string &chosenPath, const std::vector<ReadingKey> &keys,
                                            const FileWorkHooks &hooks)
{
    const std::string target = SaveSelectedTarget(chosenPath);
    if (sameFile(target, GetPathName())) {
        m_prompter.show(PromptIcon::None, msg::kSourceAndTargetSame);
        return SaveResult::Failed;
    }
    m_profile.setString("Settings", "VDTFileFolder", folderOfPath(target));

    AtomicFile file(target);
    if (!file.open()) {
        m_prompter.show(PromptIcon::None, std::string(msg::kErrorOpeningFile) + pathForMessage(target));
        return SaveResult::Failed;
    }
    // The readings are those the window shows, read from the file it holds.
    const std::string sourcePath = sourceOfShownReadings();
    FileReader source;
    std::string error;
    std::vector<std::uint8_t> header(kReadingFileHeaderSize);
    if (!source.open(sourcePath, error)) {
        m_prompter.show(PromptIcon::None, msg::kUnableToOpenSource);
        return SaveResult::Failed;
    }
    const std::size_t headerBytes = source.read(header);
    source.close();
    const float version = floatAt(header, 0);
    if (headerBytes < kReadingFileHeaderSize || !isCurrentVersion(version)) {
        m_prompter.show(PromptIcon::Information,
                        formatText(msg::kVersionNotSupported, static_cast<double>(version), 5.0));
        return SaveResult::Failed;
    }
    ByteReader headerReader(header);
    const ReadingFileHeaderBlock headerBlock = readReadingFileHeaderBlock(headerReader);

    AtomicFileSink sink(file);
    ReadingFileWriter writer(sink);
    writer.begin(headerBlock);
    CDataFieldTable table;
    SavedRows rows = rowsToSave();
    std::vector<std::uint8_t> record;
    bool cancelled = false;
    // Which selected readings are written: one another program renumbered or rewrote in
    // place since the report read the file is not, and the user is told how many.
    std::vector<bool> found(keys.size(), false);
    // A selected reading whose record's head gives another number than its body (whose
    // number the report shows) is damaged: it is not written, and the user is told why.
    std::vector<bool> damaged(keys.size(), false);
    const auto take = [&](const WalkedRecord &walked) {
        const auto body = ReadingBodyView::open(walked.body);
        bool chosen = false;
        for (std::size_t k = 0; body && k < keys.size(); ++k) {
            if (!std::equal(keys[k].stamp.begin(), keys[k].stamp.end(), body->stamp().begin()))
                continue;
            if (keys[k].readingNumber == walked.head.readingNumber) {
                chosen = true;
                found[k] = true;
            } else if (keys[k].readingNumber == static_cast<std::uint16_t>(body->number())) {
                damaged[k] = true;
            }
        }
        if (chosen) {
            std::vector<std::uint8_t> chosenRecord(walked.record.begin(), walked.record.end());
            prepareRecord(chosenRecord, walked.offset, rows, SaveScope::WindowCopy);
            if (writer.appendRecord(chosenRecord) == RecordWriteStatus::WriteFailed)
                return false;
            table.AddReading(chosenRecord);
        }
        if (hooks.pump)
            hooks.pump();
        if (hooks.cancelled && hooks.cancelled()) {
            cancelled = true;
            return false;
        }
        return true;
    };
    // The window's readings as the load read them, then whatever follows them in the file.
    // Those another program cut off are missing from it, not rewritten: told apart.
    bool stopped = false;
    std::uint64_t resume = kReadingFileHeaderSize;
    std::vector<ReportRowKey> cutOff;
    if (m_held) {
        const std::optional<FileIdentity> now = fileIdentityOf(m_held->descriptor());
        const std::uint64_t sizeNow = now ? now->size : 0;
        for (const HeldReadingFile::Record &held : m_held->records()) {
            if (!held.shown)
                continue;
            if (!m_held->readRecord(held, record)) {
                m_held->markChanged();
                if (const auto *row = rows.leaveOut(held.offset); row && held.offset + held.size > sizeNow)
                    cutOff.push_back(rowKeyOf(*row->row));
                continue;
            }
            if (!take(walkedRecordAt(held.offset, record, READING_HEAD_SIZE))) {
                stopped = true;
                break;
            }
        }
        resume = m_held->recordsEnd();
    }
    WalkResult walk;
    walk.stop = WalkStop::Stopped;
    if (!stopped)
        walk = walkRecordsInFile(sourcePath, take, resume);
    if (cancelled)
        return SaveResult::Cancelled;
    if (writer.failed()) {
        m_prompter.show(PromptIcon::Error, formatText(msg::kFileNotWritten, file.error().c_str()));
        return SaveResult::Failed;
    }
    // A file another program cut short since the load ends with the readings it still
    // holds: those are written, and the others counted.
    const bool cutShort = m_held && !stopped && m_held->cutShort();
    switch (walk.stop) {
    case WalkStop::EndOfFile:
    case WalkStop::Truncated:
    case WalkStop::ReadError:
        if (cutShort)
            break;
        // Said in the words of Save As for the same file.
        if (m_held && m_held->endBeingWritten())
            m_prompter.show(PromptIcon::Error,
                            formatText(msg::kSaveOfHalfWrittenFile, pathForMessage(GetPathName()).c_str()));
        else
            m_prompter.show(PromptIcon::None, msg::kUnexpectedErrorOpening460);
        return SaveResult::Failed;
    case WalkStop::LengthTooLarge:
    case WalkStop::LengthTooShort:
        m_prompter.show(PromptIcon::None, msg::kInvalidOrCorruptReading);
        return SaveResult::Failed;
    default:
        break;
    }
    if (!writer.finish(table) || !finishFile(file, {}, m_prompter)) {
        if (writer.failed())
            m_prompter.show(PromptIcon::Error, formatText(msg::kFileNotWritten, file.error().c_str()));
        return SaveResult::Failed;
    }
    int missing = 0; // rewritten in place or renumbered
    int cut = 0;     // cut off
    int broken = 0;  // damaged records
    for (std::size_t k = 0; k < keys.size(); ++k) {
        if (found[k])
            continue;
        const ReportRowKey key{keys[k].readingNumber, keys[k].stamp};
        if (std::find(cutOff.begin(), cutOff.end(), key) != cutOff.end())
            ++cut;
        else if (damaged[k])
            ++broken;
        else
            ++missing;
    }
    const int selected = static_cast<int>(keys.size());
    const std::string to = pathForMessage(target);
    const std::string from = pathForMessage(GetPathName());
    // How many selected readings were not written, and why: the words for the one reading
    // selected, for one of several, or for several.
    const auto tellNotWritten = [&](int count, const char *theOne, const char *oneOf, const char *several) {
        if (count == 1 && selected == 1)
            m_prompter.show(PromptIcon::Warning, formatText(theOne, to.c_str(), from.c_str()));
        else if (count == 1)
            m_prompter.show(PromptIcon::Warning, formatText(oneOf, selected, to.c_str(), from.c_str()));
        else if (count > 1)
            m_prompter.show(PromptIcon::Warning, formatText(several, count, selected, to.c_str(), from.c_str()));
    };
    tellNotWritten(broken, msg::kTheSelectedReadingDamaged, msg::kSelectedReadingDamaged,
                   msg::kSelectedReadingsDamaged);
    tellNotWritten(missing, msg::kTheSelectedReadingNotWritten, msg::kSelectedReadingNotWritten,
                   msg::kSelectedReadingsNotWritten);
    if (cut == 1)
        m_prompter.show(PromptIcon::Warning, formatText(msg::kReadingMissing, to.c_str(), from.c_str()));
    else if (cut > 1)
        m_prompter.show(PromptIcon::Warning, formatText(msg::kReadingsMissing, cut, to.c_str(), from.c_str()));
    if (openFile)
        openFile(target);
    return SaveResult::Saved;
}

SaveResult CReportDoc::ConvertFileV1(const std::string &sourcePath, const std::string &targetPath,
                                     const FileWorkHooks &)
{
    // In place the temporary file replaces the source by its rename; no fixed
    // temporary name is needed.
    const std::string target = sameFile(sourcePath, targetPath) ? sourcePath : targetPath;
    FileReader source;
    std::string error;
    if (!source.open(sourcePath, error)) {
        m_prompter.show(PromptIcon::Error, formatText(msg::kFileCouldNotBeOpened, error.c_str()));
        return SaveResult::Failed;
    }
    std::vector<std::uint8_t> header(kReadingFileHeaderSize);
    const bool wholeHeader = source.readExact(header);
    source.close();
    if (!wholeHeader) {
        m_prompter.show(PromptIcon::None, msg::kTooFewBytesInSource);
        return SaveResult::Failed;
    }
    if (floatAt(header, 0) != 1.0f) {
        m_prompter.show(PromptIcon::Information, msg::kIncorrectInputVersion);
        return SaveResult::Failed;
    }
    putF32(header, 0, 4.0f);
    putF32(header, kHeaderVersionFileOffset, 4.0f);
    putU32(header, kConvertedFromFileOffset, kVersionOneBits);

    AtomicFile file(target);
    if (!file.open() || !file.write(header)) {
        m_prompter.show(PromptIcon::Error, formatText(msg::kFileNotWritten, file.error().c_str()));
        return SaveResult::Failed;
    }
    CDataFieldTable table;
    std::vector<std::uint8_t> record;
    bool failed = false;
    std::uint32_t converted = 0;
    UserFieldLosses losses;
    SavedRows rows = rowsToSaveInto(sourcePath, false, true);
    const WalkResult walk = walkBodiesV1InFile(sourcePath, [&](const WalkedRecord &walked) {
        std::uint32_t number = 0;
        readU32At(walked.body, 4, number);
        // Each reading takes its own row's state, as a saved record does; one the window
        // shows no row for keeps its own.
        const SavedRows::Row *row = rows.rowFor(walked.offset, walked.record);
        const auto own = ReadingBodyV1View::open(walked.body);
        const bool hidden = row ? row->hidden : own && own->hiddenFlag() == 1;
        record.clear();
        int userFieldsLeftOut = 0;
        if (convertBodyV1(walked.body, hidden ? 1 : 0, m_prompter, record, &userFieldsLeftOut) != BodyStatus::Ok) {
            m_prompter.show(PromptIcon::None, msg::kInvalidOrCorruptReading);
            failed = true;
            return false;
        }
        table.AddReading(record);
        if (!file.write(record)) {
            m_prompter.show(PromptIcon::Error, formatText(msg::kFileNotWritten, file.error().c_str()));
            failed = true;
            return false;
        }
        ++converted;
        losses.note(number, userFieldsLeftOut);
        return true;
    });
    if (failed)
        return SaveResult::Failed;
    if (walk.stop == WalkStop::LengthTooLarge) {
        m_prompter.show(PromptIcon::None, msg::kTooLargeForReadBuffer);
        return SaveResult::Failed;
    }
    if (walk.stop == WalkStop::Truncated || walk.stop == WalkStop::LengthTooShort || walk.stop == WalkStop::ReadError) {
        m_prompter.show(PromptIcon::None, msg::kDesiredLengthNotRead);
        return SaveResult::Failed;
    }
    // A length of 0 ends the bodies. Only zeros may follow it: readings or the name lists
    // after it could not be carried over, and replacing the source would lose them.
    if (walk.stop == WalkStop::ZeroLength && !onlyZerosFrom(sourcePath, walk.offset)) {
        m_prompter.show(PromptIcon::Warning,
                        formatText(msg::kConversionWouldLoseReadings, pathForMessage(sourcePath).c_str(),
                                   static_cast<unsigned long long>(walk.offset)));
        return SaveResult::Failed;
    }

    const auto tableOffset = file.size();
    ByteWriter w;
    w.text("VDTH");
    std::vector<std::uint8_t> sourceTable;
    if (walk.stop == WalkStop::TableSignature && readTail(sourcePath, walk.offset, sourceTable)) {
        std::size_t pos = 4;
        const RawNameList dataFields = readRawNameList(sourceTable, pos);
        if (!dataFields.complete) {
            m_prompter.show(PromptIcon::None, msg::kUnexpectedEofR201);
            return SaveResult::Failed;
        }
        const RawNameList results = readRawNameList(sourceTable, pos);
        if (!results.complete) {
            m_prompter.show(PromptIcon::None, msg::kUnexpectedEofR202);
            return SaveResult::Failed;
        }
        w.text(dataFields.text);
        w.u8(0);
        w.text(results.text);
        w.u8(0);
    } else {
        // Without the old table the names gathered from the converted readings stand in
        // for its lists, so the new file still has a table its readers find.
        m_prompter.show(PromptIcon::None, msg::kUnexpectedHeader);
        writeNameList(w, table.allTypes().dataFields);
        writeNameList(w, table.allTypes().results);
    }
    const auto hiddenList = hiddenListBytes();
    w.bytes(hiddenList);
    for (const auto &entry : table.entries())
        writeTypeBlock(w, entry.type, entry.dataFields, entry.results, entry.hidden);

    putU32(header, kTableOffsetFileOffset, static_cast<std::uint32_t>(tableOffset));
    putU32(header, kReadingCountFileOffset, converted);
    if (!file.writeAt(0, header) || !finishFile(file, w.bytes(), m_prompter))
        return SaveResult::Failed;
    if (!losses.empty())
        m_prompter.show(PromptIcon::Warning, losses.message());

    SetModifiedFlag(false);
    if (closeWindow)
        closeWindow();
    if (openFile)
        openFile(target);
    return SaveResult::Saved;
}

bool CReportDoc::ReadPrintHeaderFooter(std::array<std::uint8_t, 256> &block)
{
    FileReader file;
    std::string error;
    if (!file.open(GetPathName(), error) || !file.seek(kPrintHeaderFileOffset) || !file.readExact(block)) {
        m_prompter.show(PromptIcon::Error, formatText(msg::kFileCouldNotBeOpened, error.c_str()));
        return false;
    }
    return true;
}

bool CReportDoc::WritePrintHeaderFooter(const std::array<std::uint8_t, 256> &block)
{
    // Only these 256 bytes change; the rest of the file is copied as it is.
    std::string contents;
    std::string error;
    if (!readWholeFile(GetPathName(), contents, error) || contents.size() < kReadingFileHeaderSize) {
        m_prompter.show(PromptIcon::Error,
                        formatText(msg::kFileCouldNotBeOpened, error.empty() ? "" : error.c_str()));
        return false;
    }
    std::memcpy(contents.data() + kPrintHeaderFileOffset, block.data(), block.size());
    const bool wasUnchanged = m_watched.Check() == FileChange::Unchanged;
    AtomicFile file(GetPathName());
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(contents.data());
    if (!file.open()) {
        m_prompter.show(PromptIcon::Error, formatText(msg::kFileNotWritten, file.error().c_str()));
        return false;
    }
    if (!finishFile(file, {bytes, contents.size()}, m_prompter))
        return false;
    // A file another program changed stays one: only the header changed here.
    if (wasUnchanged)
        m_watched.NoteOwnWrite(GetPathName());
    return true;
}
