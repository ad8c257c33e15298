#include "common/watched_file.h"

#include "common/atomic_file.h"
#include "common/byte_digest.h"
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

std::optional<std::uint64_t> digestOfFile(const std::string &path)
{
    std::string contents;
    std::string error;
    if (!readWholeFile(path, contents, error))
        return std::nullopt;
    return byteDigest(std::span(reinterpret_cast<const std::uint8_t *>(contents.data()), contents.size()));
}

bool pathHoldsNothing(const std::string &path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

} // namespace

struct WatchedFile::Record {
    std::string path;         // as the document gave it
    std::string resolvedPath; // one spelling, to find the other windows of the file
    std::optional<FileIdentity> identity; // none: the file was not there, or changed as it was read
    bool existed = false;
    std::optional<std::uint64_t> digest;
    std::uint64_t digestSize = 0;
    // When the bytes the record stands for were read (or written) at the latest, and the
    // step of the file system's times: see mayHideAWrite.
    std::chrono::system_clock::time_point readAt{};
    std::chrono::nanoseconds step{};
    // Set for a document that keeps no bytes: how digest is taken of the file at a path,
    // and the identity last found to hold other bytes (never weighed again).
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
// read after it) and the step of its file system.
void takeIdentity(WatchedFile::Record &record, const std::string &path)
{
    record.readAt = std::chrono::system_clock::now();
    record.identity = fileIdentityOf(path);
    if (record.identity)
        record.step = timestampStepOf(path, *record.identity);
}

std::shared_ptr<WatchedFile::Record> recordOf(const std::string &path)
{
    auto record = std::make_shared<WatchedFile::Record>();
    record->path = path;
    record->resolvedPath = resolvedPath(path);
    takeIdentity(*record, path);
    record->existed = record->identity.has_value();
    return record;
}

// Another program's write after the bytes were read can have left the identity as it was
// only while the read lay within one step of the file's last change: a write after that
// moves the status-change time on (and the modification time, unless the writer put it
// back). The latest of the two times is taken, as some file systems leave the
// status-change time alone on a write.
bool mayHideAWrite(const WatchedFile::Record &record)
{
    return record.identity && record.readAt < lastChangeOf(*record.identity) + record.step;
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
    if (!contents.empty() || (record->identity && record->identity->size == 0)) {
        record->digest = byteDigest(contents);
        record->digestSize = contents.size();
        // The bytes were read before the identity was taken: a write in between would
        // otherwise pass for the file the document holds.
        if (record->identity && digestOfFile(path) != record->digest)
            record->identity.reset();
    }
    keep(std::move(record), sharing);
}

void WatchedFile::Remember(const std::string &path, const DigestedBytes &bytes, Sharing sharing)
{
    auto record = recordOf(path);
    record->digestOf = bytes.digestOf;
    // The digest is of the file as the document read it: not of one written since.
    if (record->identity == bytes.readAs) {
        record->digest = bytes.digest;
        record->readAt = std::min(record->readAt, bytes.readAt);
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
    if (record->identity) {
        for (const auto &weak : records) {
            auto other = weak.lock();
            // Bytes of another digest under the same identity: the file was rewritten in
            // the step the older window read it in, which that window must still see.
            if (!other || other->resolvedPath != record->resolvedPath || other->identity != record->identity
                || (other->digest && record->digest && other->digest != record->digest))
                continue;
            if (!other->digest && record->digest) {
                other->digest = record->digest;
                other->digestSize = record->digestSize;
                other->digestOf = record->digestOf;
            }
            other->readAt = std::min(other->readAt, record->readAt);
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
                    m_record->identity = taken.identity;
                    m_record->readAt = taken.readAt;
                    m_record->step = taken.step;
                } else {
                    takeIdentity(*m_record, path);
                }
                m_record->digest = taken.digest;
            } else {
                takeIdentity(*m_record, path);
                if (!contents.empty() || (m_record->identity && m_record->identity->size == 0)) {
                    m_record->digest = byteDigest(contents);
                    m_record->digestSize = contents.size();
                } else {
                    m_record->digest.reset();
                }
            }
            m_record->existed = m_record->identity.has_value();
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
    const bool sameIdentity = now == m_record->identity;
    if (sameIdentity && !mayHideAWrite(*m_record))
        return FileChange::Unchanged;
    // Without bytes or a digest to weigh, the identity is all there is to go by.
    if (!m_record->digest)
        return sameIdentity ? FileChange::Unchanged : FileChange::Changed;
    if (m_record->digestOf) {
        // A document that keeps only a digest: a move of the status-change time alone, or
        // an identity that may hide a write, is weighed by the bytes, once for each
        // identity. The digest reads the whole file, so it is taken without the lock (the
        // record may be shared with windows on other threads) and the new identity kept
        // only if nothing moved the record on meanwhile.
        const std::shared_ptr<Record> record = m_record;
        if (!record->identity || !now->sameWritesAs(*record->identity) || record->weighedChanged == now)
            return FileChange::Changed;
        const std::optional<FileIdentity> was = record->identity;
        const std::optional<std::uint64_t> digest = record->digest;
        const FileDigest digestOf = record->digestOf;
        const std::string path = record->path;
        guard.unlock();
        const auto weighedAt = std::chrono::system_clock::now();
        const bool sameBytes = digestOf(path) == digest && fileIdentityOf(path) == now;
        guard.lock();
        if (record->identity != was || record->digest != digest)
            return FileChange::Changed;
        if (!sameBytes) {
            record->weighedChanged = now;
            return FileChange::Changed;
        }
        record->identity = now;
        record->readAt = weighedAt;
        return FileChange::Unchanged;
    }
    if (now->size != m_record->digestSize)
        return FileChange::Changed;

    // The same bytes written again are no change, and the record takes the identity and
    // the time they were weighed at, so that the next look is one system call again.
    const auto weighedAt = std::chrono::system_clock::now();
    if (digestOfFile(m_record->path) != m_record->digest || fileIdentityOf(m_record->path) != now)
        return FileChange::Changed;
    m_record->identity = now;
    m_record->readAt = weighedAt;
    m_record->step = timestampStepOf(m_record->path, *now);
    return FileChange::Unchanged;
}

bool ConfirmWriteOverWatchedFile(const WatchedFile &file, Prompter &prompter, const std::string &caption)
{
    const FileChange change = file.Check();
    if (change == FileChange::Unchanged)
        return true;
    Prompt prompt;
    prompt.icon = PromptIcon::Warning;
    prompt.buttons = PromptButtons::YesNo;
    prompt.caption = caption;
    prompt.text = formatText(change == FileChange::Gone ? msg::kWriteOverGoneFile : msg::kWriteOverChangedFile,
                             pathForMessage(file.Path()).c_str());
    return prompter.ask(prompt) == PromptAnswer::Yes;
}
