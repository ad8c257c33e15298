/*
 * Walks a reading file's records and hands each body that opens as a ReadingBodyView to the
 * caller. It then sorts the walker's stop reason into done, corrupt or truncated, and keeps the
 * offset where the walk ended.
 */
#include "vdtr/download_walk.h"

#include "readings/reading_body.h"
#include "readings/reading_walk.h"

DownloadWalk walkDownloadedRecords(const std::string &path, const std::function<void(const ReadingBodyView &)> &visit)
{
    bool corrupt = false;
    const WalkResult walk = walkRecordsInFile(path, [&](const WalkedRecord &record) {
        const auto view = ReadingBodyView::open(record.body);
        if (!view) {
            // Returning false stops the walk. The walker still counts the rejected record, so one
            // is taken off below.
            corrupt = true;
            return false;
        }
        visit(*view);
        return true;
    });
    DownloadWalk result;
    result.records = corrupt ? walk.records - 1 : walk.records;
    result.tableOffset = walk.offset;
    switch (walk.stop) {
    case WalkStop::TableSignature:
    case WalkStop::NotARecord:
        result.end = DownloadWalkEnd::Done;
        break;
    case WalkStop::EndOfFile:
        // Nothing after the header is a file without readings; a file that ends right
        // after a record has lost its table.
        result.end = walk.records == 0 ? DownloadWalkEnd::Done : DownloadWalkEnd::Truncated;
        break;
    case WalkStop::Stopped:
    case WalkStop::LengthTooLarge:
    case WalkStop::LengthTooShort:
    case WalkStop::ZeroLength:
        result.end = DownloadWalkEnd::Corrupt;
        break;
    case WalkStop::Truncated:
    case WalkStop::ReadError:
        result.end = DownloadWalkEnd::Truncated;
        break;
    }
    return result;
}
