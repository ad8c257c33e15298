#pragma once
// The reading file a report loaded, held open for as long as the report shows it. The
// rows get their texts from it, and Save As and Save Selected Readings As write its
// readings from it: an open file stays readable after another program deleted it, moved
// it or saved another file under its name, so the user can always keep what the window
// shows.
//
// What the load read of each record (where it lies, its size and a digest of its bytes)
// tells a record still as the report showed it from one another program rewrote in place
// since. Every record is compared with its digest whenever it is read again, so no row is
// ever built from bytes the report did not load, however the file's times were set.
//
// The file as a whole is told by its identity (FileIdentity). A write moves its size or
// its modification time: from then on nothing more is read from it. The status-change
// time moves too, but it also moves when the file's names or mode change (another file
// saved over its name, a delete, a move, a chmod), which leaves its bytes as they were; a
// writer that puts the modification time back (cp -p, rsync -t --inplace, unpackers)
// changes nothing else. Those changes are weighed by the records' digests instead: the
// records the writer changed are found when read, and the others stay readable.

#include "common/byte_digest.h"
#include "common/file_identity.h"
#include "common/read_only_file.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

class HeldReadingFile {
public:
    explicit HeldReadingFile(const std::string &path);
    HeldReadingFile(const HeldReadingFile &) = delete;
    HeldReadingFile &operator=(const HeldReadingFile &) = delete;

    bool ok() const { return m_file.ok(); }
    int descriptor() const { return m_file.descriptor(); }
    // A path that opens the held file again wherever its name went, for the readers that
    // take a path: the process's link to its open descriptor.
    std::string readablePath() const;

    // --- what the load read ---
    struct Record {
        std::uint64_t offset = 0; // of the record (its head; the bare body in 1.0 files)
        std::uint32_t size = 0;
        std::uint64_t digest = 0;
        bool shown = true; // a reading of the report's own type
    };
    // In file order, as the load walks the records.
    void addRecord(std::uint64_t offset, std::uint32_t size, std::uint64_t digest, bool shown);
    const std::vector<Record> &records() const { return m_records; }
    // The record the load found at offset, or null.
    const Record *recordAt(std::uint64_t offset) const;
    // Where the records the load walked end: what follows was not read as a record.
    std::uint64_t recordsEnd() const;

    // The record's bytes when they are still those the load read; false otherwise.
    bool readRecord(const Record &record, std::vector<std::uint8_t> &bytes) const;
    // The record's bytes as they are now when another program rewrote them in place but
    // left a whole record of the same size there; for readings the report never showed.
    bool readRecordAsItIs(const Record &record, std::vector<std::uint8_t> &bytes) const;

    // The name table the load found behind the records: what Save As writes when another
    // program cut the file short of it since. Empty when the load found none, or one too
    // large to keep.
    void keepTable(std::vector<std::uint8_t> table) { m_table = std::move(table); }
    // The load found the file ending before its table, or inside it, where the report's
    // opening had read it whole: another program cut it short in between. The table the
    // opening read, whose names the window shows, stands in for the one cut off.
    void keepOpeningTable(std::vector<std::uint8_t> table)
    {
        m_table = std::move(table);
        m_cutBeforeLoad = true;
    }
    const std::vector<std::uint8_t> &loadedTable() const { return m_table; }
    // The file is shorter now than the load (or this program's last write) left it, or the
    // load found it cut short of the table the opening read: another program cut it short.
    bool cutShort() const;
    // Asked where no whole table follows the records now: true when the load found one
    // there and the file is no shorter, so another program is still writing its end.
    bool endBeingWritten() const { return !m_table.empty() && !cutShort(); }

    // The report itself rewrote the record at offset in place (a save over the held
    // file): these are now the bytes it holds.
    void noteOwnRecord(std::uint64_t offset, std::uint64_t digest);

    // --- the file as a whole ---
    // False once the file was written to since the load (its size or modification time
    // moved, not by this program), or a record was found rewritten. One system call:
    // asked before and after each batch of rows.
    bool StillAsLoaded() const;
    void markChanged() const { m_changed = true; }
    // The file as the load opened it; nothing when it could not be asked.
    const std::optional<FileIdentity> &loadedIdentity() const { return m_loaded; }
    // When the load opened it, before any of its bytes were read.
    std::chrono::system_clock::time_point openedAt() const { return m_openedAt; }
    // Tells a write of this program (a save of the report, or of another window of the
    // same file) from another program's: given the file's identity now, true when this
    // program wrote it so. Such a write moves the file on without changing it for the
    // rows, whose records it leaves in place (those of the window's readings are checked
    // by their digests all the same). Called on the thread that asks StillAsLoaded.
    void setOwnWriteTest(std::function<bool(const FileIdentity &)> test) { m_ownWrite = std::move(test); }

private:
    std::chrono::system_clock::time_point m_openedAt = std::chrono::system_clock::now();
    ReadOnlyFile m_file;
    std::vector<Record> m_records;
    std::vector<std::uint8_t> m_table;
    bool m_cutBeforeLoad = false;
    mutable std::optional<FileIdentity> m_loaded;
    // Set by whichever thread first finds the file changed; never cleared.
    mutable std::atomic<bool> m_changed{false};
    std::function<bool(const FileIdentity &)> m_ownWrite;
};
