#pragma once
// The record walk of a reading file as the download and its CSV copy take it: every body
// is checked before it is handed on, and the walk ends well at the first four bytes that
// are not a record (normally the table), or right after the header of a file without
// readings.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class ReadingBodyView;

enum class DownloadWalkEnd {
    Done,       // at the table (or what stands in its place)
    Corrupt,    // a body length out of bounds, or a body that does not hold together
    Truncated,  // the file ends inside a record or right after one, or cannot be read
};

struct DownloadWalk {
    DownloadWalkEnd end = DownloadWalkEnd::Done;
    std::size_t records = 0;       // records handed on
    std::uint64_t tableOffset = 0; // where the walk ended well: where the next record goes
};

DownloadWalk walkDownloadedRecords(const std::string &path, const std::function<void(const ReadingBodyView &)> &visit);
