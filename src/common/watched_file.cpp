#include "common/watched_file.h"

#include "common/atomic_file.h"
#include "common/byte_digest.h"
#include "common/file_as_read.h"
#include "common/file_messages.h"
#include "common/paths.h"
#include "common/prompter.h"
#include "common/text.h"
#include "common/timestamp_step.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace {

bool pathHoldsNothing(const std::string &path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

} // namespace

struct WatchedFile::Record {
    std::string path;         // as the document gave it
    std::string resolvedPath; // one spelling, to find the other windows of the file
    // The file as the bytes the record stands for were read (or written) at the latest:
    // its identity (none: the file was not there, or changed as it was read), when it was
    // taken and the step of its file system's times, and what there is to weigh its bytes.
    FileAsRead read;
    bool existed = false;
    // Set for a document that keeps no bytes: how its digest is taken of the file at a
    // path, and the identity last found to hold other bytes (never weighed again).
    FileDigest digestOf;
    std::optional<FileIdentity> weighedChanged;
    bool shared = true;       // other windows of the file may take this record
};

namespace {

// Every record of the run still held by a window. Guarded by one lock: records are
// looked at rarely (opening, saving) and may be from any thread.
std::mutex &registryLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<std::weak_ptr<WatchedFile::Record>> &registry()
{
    static std::vector<std::weak_ptr<WatchedFile::Record>> records;
    return records;
}

} // namespace

WatchedFile::WatchedFile() = default;

WatchedFile::~WatchedFile()
{
    Forget();
}

namespace {

// The file's identity as the record's, with the time it was taken (no later than any byte
// read after it) and the step of its file system; what there was to weigh goes with the
// old identity.
void takeIdentity(WatchedFile::Record &record, const std::string &path)
{
    FileAsRead found = fileAsFoundAt(path);
    record.read.identity = found.identity;
    record.read.readAt = found.readAt;
    record.read.step = found.step;
}

// The bytes a document keeps, weighed against the whole file.
void keepBytes(FileAsRead &read, std::span<const std::uint8_t> contents)
{
    read.digest = byteDigest(contents);
    read.sizeRead = contents.size();
    read.digestOf = digestOfWholeFile;
}

void keepNoBytes(FileAsRead &read)
{
    read.digest.reset();
    read.sizeRead.reset();
    read.digestOf = nullptr;
}

std::shared_ptr<WatchedFile::Record> recordOf(const std::string &path)
{
    auto record = std::make_shared<WatchedFile::Record>();
    record->path = path;
    record->resolvedPath = resolvedPath(path);
    takeIdentity(*record, path);
    record->existed = record->read.identity.has_value();
    return record;
}

// The digest of the file at path and its identity, taken so that the digest is of the
// bytes the file held under that identity: nothing of the digest when it changed meanwhile.
struct DigestTaken {
    std::optional<std::uint64_t> digest;
    std::optional<FileIdentity> identity;
    std::chrono::system_clock::time_point readAt{};
    std::chrono::nanoseconds step{};
};
DigestTaken takeDigest(const std::string &path, const WatchedFile::FileDigest &digestOf)
{
    DigestTaken taken;
    taken.readAt = std::chrono::system_clock::now();
    taken.identity = fileIdentityOf(path);
    if (taken.identity) {
        taken.step = timestampStepOf(path, *taken.identity);
        taken.digest = digestOf(path);
    }
    if (fileIdentityOf(path) != taken.identity)
        taken.digest.reset();
    return taken;
}

} // namespace

void WatchedFile::Remember(const std::string &path, std::span<const std::uint8_t> contents, Sharing sharing)
{
    auto record = recordOf(path);
    if (!contents.empty() || (record->read.identity && record->read.identity->size == 0)) {
        keepBytes(record->read, contents);
        // The bytes were read before the identity was taken: a write in between would
        // otherwise pass for the file the document holds.
        if (record->read.identity && digestOfWholeFile(path) != record->read.digest)
            record->read.identity.reset();
    }
    keep(std::move(record), sharing);
}

void WatchedFile::Remember(const std::string &path, const DigestedBytes &bytes, Sharing sharing)
{
    auto record = recordOf(path);
    record->digestOf = bytes.digestOf;
    record->read.digestOf = bytes.digestOf;
    // The digest is of the file as the document read it: not of one written since.
    if (record->read.identity == bytes.readAs) {
        record->read.digest = bytes.digest;
        record->read.readAt = std::min(record->read.readAt, bytes.readAt);
    }
    keep(std::move(record), sharing);
}

void WatchedFile::keep(std::shared_ptr<Record> record, Sharing sharing)
{
    std::lock_guard guard(registryLock());
    auto &records = registry();
    std::erase_if(records, [](const auto &weak) { return weak.expired(); });
    m_record.reset();
    if (sharing == Sharing::None) {
        record->shared = false;
        m_record = std::move(record);
        return;
    }
    if (record->read.identity) {
        for (const auto &weak : records) {
            auto other = weak.lock();
            // Bytes of another digest under the same identity: the file was rewritten in
            // the step the older window read it in, which that window must still see.
            if (!other || other->resolvedPath != record->resolvedPath || other->read.identity != record->read.identity
                || (other->read.digest && record->read.digest && other->read.digest != record->read.digest))
                continue;
            if (!other->read.digest && record->read.digest) {
                other->read.digest = record->read.digest;
                other->read.sizeRead = record->read.sizeRead;
                other->read.digestOf = record->read.digestOf;
                other->digestOf = record->digestOf;
            }
            other->read.readAt = std::min(other->read.readAt, record->read.readAt);
            m_record = std::move(other);
            return;
        }
    }
    m_record = record;
    records.push_back(record);
}

void WatchedFile::NoteOwnWrite(const std::string &path, std::span<const std::uint8_t> contents)
{
    FileDigest digestOf;
    Sharing sharing = Sharing::WithOtherWindows;
    {
        std::lock_guard guard(registryLock());
        if (m_record) {
            digestOf = m_record->digestOf;
            if (!m_record->shared)
                sharing = Sharing::None;
        }
    }
    // Taken before the lock is held again: the digest reads the whole file.
    const DigestTaken taken = digestOf ? takeDigest(path, digestOf) : DigestTaken{};
    {
        std::lock_guard guard(registryLock());
        if (m_record && m_record->resolvedPath == resolvedPath(path)) {
            m_record->path = path;
            m_record->weighedChanged.reset();
            if (digestOf) {
                if (taken.digest) {
                    m_record->read.identity = taken.identity;
                    m_record->read.readAt = taken.readAt;
                    m_record->read.step = taken.step;
                } else {
                    takeIdentity(*m_record, path);
                }
                m_record->read.digest = taken.digest;
            } else {
                takeIdentity(*m_record, path);
                if (!contents.empty() || (m_record->read.identity && m_record->read.identity->size == 0))
                    keepBytes(m_record->read, contents);
                else
                    keepNoBytes(m_record->read);
            }
            m_record->existed = m_record->read.identity.has_value();
            return;
        }
    }
    if (digestOf)
        Remember(path, DigestedBytes{taken.digest, taken.identity.value_or(FileIdentity{}), digestOf, taken.readAt},
                 sharing);
    else
        Remember(path, contents, sharing);
}

void WatchedFile::Forget()
{
    std::lock_guard guard(registryLock());
    m_record.reset();
}

bool WatchedFile::IsWatching() const
{
    std::lock_guard guard(registryLock());
    return m_record != nullptr;
}

bool WatchedFile::Watches(const std::string &path) const
{
    std::lock_guard guard(registryLock());
    return m_record && resolvedPath(m_record->path) == resolvedPath(path);
}

std::string WatchedFile::Path() const
{
    std::lock_guard guard(registryLock());
    return m_record ? m_record->path : std::string();
}

FileChange WatchedFile::Check() const
{
    std::unique_lock guard(registryLock());
    if (!m_record)
        return FileChange::Unchanged;
    const std::optional<FileIdentity> now = fileIdentityOf(m_record->path);
    if (!now) {
        if (!m_record->existed)
            return FileChange::Unchanged; // never there: a document not yet saved
        return pathHoldsNothing(m_record->path) ? FileChange::Gone : FileChange::Changed;
    }
    if (now == m_record->read.identity && !mayHideAWrite(m_record->read))
        return FileChange::Unchanged;
    // An identity a document that keeps only a digest found to hold other bytes is not
    // weighed again.
    if (m_record->digestOf && m_record->weighedChanged == now)
        return FileChange::Changed;
    // Weighing reads the whole file, so it is done without the lock (the record may be
    // shared with windows on other threads), and what it found kept only if nothing moved
    // the record on meanwhile.
    const std::shared_ptr<Record> record = m_record;
    const FileAsRead read = record->read;
    const std::string path = record->path;
    guard.unlock();
    const auto weighedAt = std::chrono::system_clock::now();
    const StillTheFileRead still = isStillTheFileRead(read, now, path);
    guard.lock();
    if (still == StillTheFileRead::Yes)
        return FileChange::Unchanged;
    if (record->read.identity != read.identity || record->read.digest != read.digest)
        return FileChange::Changed;
    if (still == StillTheFileRead::No) {
        if (record->digestOf && read.digest && read.identity && now->sameWritesAs(*read.identity))
            record->weighedChanged = now;
        return FileChange::Changed;
    }
    // The same bytes under a new identity, or weighed in the step of the read: the record
    // takes the identity and the time they were weighed at, so that the next look is one
    // system call again.
    record->read.identity = now;
    record->read.readAt = weighedAt;
    record->read.step = timestampStepOf(path, *now);
    return FileChange::Unchanged;
}

FileAsRead WatchedFile::AsRead() const
{
    std::lock_guard guard(registryLock());
    return m_record ? m_record->read : FileAsRead{};
}

bool ConfirmWriteOverWatchedFile(const WatchedFile &file, Prompter &prompter, const std::string &caption)
{
    const FileChange change = file.Check();
    return change == FileChange::Unchanged || AskToWriteOver(change, file.Path(), prompter, caption);
}

bool AskToWriteOver(FileChange change, const std::string &path, Prompter &prompter, const std::string &caption)
{
    Prompt prompt;
    prompt.icon = PromptIcon::Warning;
    prompt.buttons = PromptButtons::YesNo;
    prompt.caption = caption;
    prompt.text = formatText(change == FileChange::Gone ? msg::kWriteOverGoneFile : msg::kWriteOverChangedFile,
                             pathForMessage(path).c_str());
    return prompter.ask(prompt) == PromptAnswer::Yes;
}
