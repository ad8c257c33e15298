#pragma once
// The record walk of reading files, over bytes in memory or over a file on disk. Every
// reader in the system walks the records this way; the walk only frames the records
// (marker, length, bytes) and says why it stopped, and each caller shows its own message.
// Checking what a body holds is ReadingBodyView's job.

#include "readings/reading_records.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>

enum class WalkStop {
    TableSignature,  // the next 4 bytes are "VDTH": the normal end
    EndOfFile,       // fewer than 4 bytes where the next record or the table should start
    NotARecord,      // current files: 4 bytes that are neither the marker nor "VDTH"
    LengthTooLarge,  // a body length above kMaxReadingBodyLength
    LengthTooShort,  // a body length too short for its body header (not 0 in version 1.0)
    ZeroLength,      // version-1.0 files: a body length of 0, which ends their walk
    Truncated,       // the file ends inside a head or a body
    Stopped,         // the visitor asked to stop
    ReadError,       // the file could not be opened or read
};

const char *describeWalkStop(WalkStop stop);

struct WalkResult {
    WalkStop stop = WalkStop::EndOfFile;
    std::size_t records = 0;   // records (or version-1.0 bodies) handed to the visitor
    std::uint64_t offset = 0;  // file offset where the walk stopped: of "VDTH" at TableSignature
};

// One record as the walk hands it over. The spans point into the walk's buffer and are
// valid during the visitor's call only.
struct WalkedRecord {
    std::uint64_t offset = 0;                // file offset of the head (of the body in 1.0 files)
    READING_HEAD head;                       // zero in version-1.0 files
    std::span<const std::uint8_t> record;    // head and body (the body alone in 1.0 files)
    std::span<const std::uint8_t> body;      // exactly the body's length
};

// The record whose framed bytes (a head of headSize bytes, 0 in 1.0 files, then the
// body) start at file offset `offset`.
WalkedRecord walkedRecordAt(std::uint64_t offset, std::span<const std::uint8_t> bytes, std::size_t headSize);

// Returns false to stop the walk (WalkStop::Stopped).
using RecordVisitor = std::function<bool(const WalkedRecord &)>;

// Current files (4.0, 5.0): from start, records while the next 4 bytes are the marker.
WalkResult walkRecords(std::span<const std::uint8_t> file, const RecordVisitor &visit,
                       std::uint64_t start = kReadingFileHeaderSize);
WalkResult walkRecordsInFile(const std::filesystem::path &path, const RecordVisitor &visit,
                             std::uint64_t start = kReadingFileHeaderSize);

// Version-1.0 files: from start, bare bodies until "VDTH", a 0 length or the end.
WalkResult walkBodiesV1(std::span<const std::uint8_t> file, const RecordVisitor &visit,
                        std::uint64_t start = kReadingFileHeaderSize);
WalkResult walkBodiesV1InFile(const std::filesystem::path &path, const RecordVisitor &visit,
                              std::uint64_t start = kReadingFileHeaderSize);

bool isTableSignature(std::span<const std::uint8_t> fourBytes);

// What the bytes at a record's place in a current file hold: a whole record, the reason
// the records end there, or too few bytes to tell. bytes run from that place on; atEnd
// says that the file has nothing after them. Every walk of current files frames its
// records with this, so they all stop at the same place for the same reason.
struct NextRecord {
    enum class Kind { Record, End, NeedBytes };
    Kind kind = Kind::End;
    std::size_t size = 0;                 // Record: head and body; NeedBytes: bytes wanted
    WalkStop stop = WalkStop::EndOfFile;  // End
};
NextRecord nextCurrentRecord(std::span<const std::uint8_t> bytes, bool atEnd);
