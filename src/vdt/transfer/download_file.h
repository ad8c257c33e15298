#pragma once
// The reading file a download writes, kept valid after every step: its header's count
// and table offset and the "VDTH" table at the end always describe exactly the records
// in it. A record is appended by writing it, with the grown table behind it, where the
// old table began, and then the header; a failed step puts the file back as it was.
//
// A file that already existed is not touched while the download runs: the new file grows
// apart and replaces it through the common writer (AtomicFile) only when the download
// finishes, under that writer's rules. Mostly the new file grows under a temporary name
// beside the target and is renamed over it; a target with further names (hard links), or
// one in a folder that takes no new file, is rewritten in place instead, with the room for
// it reserved before an old byte is touched. A failure at the end thus leaves the old file
// as it was. A replacement that lacks readings (the download stopped), or whose target
// another program wrote while the readings came in, is kept beside the old file under a
// name that says so instead, where the folder takes a new file.
//
// Only the bytes are this class's business; the caller builds the header and the table.

#include "common/atomic_file.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class DownloadFile {
public:
    enum class CreateResult {
        Created,
        Exists,        // the file is there; create again with replaceExisting to overwrite
        PathNotFound,  // a folder of the path is missing or is not a folder
        AccessDenied,
        Failed,        // any other error
    };

    DownloadFile() = default;
    ~DownloadFile();
    DownloadFile(const DownloadFile &) = delete;
    DownloadFile &operator=(const DownloadFile &) = delete;

    // Creates the file, failing when it exists unless replaceExisting is set. The errno
    // of a failure is left in errorCode(). A replacement replaces the file a symbolic link
    // leads to, never the link; path() then names that file.
    CreateResult create(const std::filesystem::path &path, bool replaceExisting);

    // Writes the first header and the table of a file without readings. False (and
    // errorCode() set) when they could not be written whole.
    bool begin(std::span<const std::uint8_t> header, std::span<const std::uint8_t> table);

    // The file offset where the next record goes, which is where the table starts.
    std::uint64_t recordsEnd() const { return m_recordsEnd; }

    // Appends one record; header and table describe the file with it. False when the
    // record could not be written; the file then holds what it held before (broken()
    // tells when even that failed).
    bool append(std::span<const std::uint8_t> record, std::span<const std::uint8_t> header,
                std::span<const std::uint8_t> table);

    // Rewrites header and table (the final header with its date) and closes the file;
    // a replacement takes the target's place. False when that failed; the target is then
    // as it was, and a replacement is gone, unless another program wrote the target since
    // the download began (targetChangedMeanwhile()): it then waits for keepBeside(true).
    bool finish(std::span<const std::uint8_t> header, std::span<const std::uint8_t> table);
    bool targetChangedMeanwhile() const { return m_targetChanged; }

    // For a replacement that must not take the target's place (it lacks readings): rewrites
    // header and table as finish() does, closes the file and gives it the first free name
    // of "<name> (incomplete).vdt", "<name> (incomplete 2).vdt", ... beside the target,
    // which stays as it was. The name taken, or nothing when that failed (the file is then
    // removed and errorCode() says why: EACCES where the folder takes no new file).
    std::optional<std::filesystem::path> finishBeside(std::span<const std::uint8_t> header,
                                                      std::span<const std::uint8_t> table);
    // Gives a finished replacement that must not take the target's place the first free
    // name beside it: "<name> (downloaded).vdt", ... for a whole one, else as finishBeside.
    std::optional<std::filesystem::path> keepBeside(bool whole);
    // The n-th name (1 to kNamesBeside) that keepBeside() tries.
    std::filesystem::path nameBeside(bool whole, int n) const;
    // More downloads kept beside one file than anyone would look through.
    static constexpr int kNamesBeside = 99;

    // Gives up a file that could not be finished: a replacement is removed and the target
    // left alone; a new file that is no longer valid is removed.
    void abandon();

    bool isOpen() const { return m_fd >= 0; }
    // The file is written apart, to replace the target that exists.
    bool replacesExisting() const { return m_fd >= 0 && m_replacement != nullptr; }
    // The replacement is to be written into the target in place (see above).
    bool replacesInPlace() const { return m_replacement && m_replacement->writesInPlace(); }
    // The file is not valid any more (a failed step could not be undone).
    bool broken() const { return m_broken; }
    int errorCode() const { return m_error; }
    // The common writer's own text for a replacement that could not take the target's
    // place, where it says more than the errno; else empty.
    const std::string &errorText() const { return m_errorText; }
    const std::filesystem::path &path() const { return m_target; }

private:
    // Writes the final header and table.
    bool writeFinal(std::span<const std::uint8_t> header, std::span<const std::uint8_t> table);
    bool writeAll(std::uint64_t offset, std::span<const std::uint8_t> bytes);
    bool writeTail(std::span<const std::uint8_t> record, std::span<const std::uint8_t> table);
    // The header and table the file now holds, to put back after a failed step.
    void remember(std::span<const std::uint8_t> header, std::span<const std::uint8_t> table);
    // Puts them back; the file is broken when even that fails. The failed step's error stays.
    void restore();
    void closeFile();

    std::filesystem::path m_target;
    std::filesystem::path m_writePath;   // the target, or the replacement's contents
    // The common writer that puts a replacement in the target's place.
    std::unique_ptr<AtomicFile> m_replacement;
    int m_fd = -1;
    std::uint64_t m_recordsEnd = 0;
    std::vector<std::uint8_t> m_header; // what the file's header and table hold now
    std::vector<std::uint8_t> m_table;
    bool m_broken = false;
    bool m_targetChanged = false;
    int m_error = 0;
    std::string m_errorText;
};
