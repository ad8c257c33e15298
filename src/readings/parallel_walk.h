#pragma once
// The record walk of a current reading file (as walkRecordsInFile) with costly work on
// each record spread over the worker pool. Pool threads read the file ahead in blocks
// (and frame what they read where they can), the calling thread frames the records of
// each block in file order, pool threads and the calling thread work on the records of
// the blocks in flight, one record at a time, and the caller takes the blocks' results
// in file order. The walk stops where walkRecordsInFile stops, for the same reasons,
// after every record before that place has been taken.
//
// A thread of the pool that the system sets aside while it works holds up only the few
// records it has taken: the other threads, the caller among them, go on with the rest.

#include "readings/reading_walk.h"

#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <span>
#include <vector>

// Blocks of records being worked on or waiting to be taken, at most.
inline constexpr std::size_t kRecordBlocksInFlight = 32;

// The records of one block. Their spans point into the block's bytes, which last until
// the caller has taken the block.
struct RecordBlock {
    std::span<const WalkedRecord> records;
    // Below kRecordBlocksInFlight; no two blocks in flight have the same slot, so the
    // work on a record may write what belongs to its block's slot and record.
    std::size_t slot = 0;
};

struct RecordBlockWork {
    // Before any work on a block, on the calling thread: room for its results.
    std::function<void(const RecordBlock &)> prepare;
    // On pool threads and the calling thread, on records of several blocks at once: reads
    // record i of the block and writes only what belongs to it.
    std::function<void(const RecordBlock &, std::size_t i)> work;
    // On the calling thread, block after block in file order, once all its records have
    // been worked on: how many of the block's records it took. Fewer than all ends the
    // walk right after the record that was not taken (WalkStop::Stopped, that record
    // counted, as when a visitor returns false).
    std::function<std::size_t(const RecordBlock &)> take;
};

WalkResult walkRecordBlocksInFile(const std::filesystem::path &path, const RecordBlockWork &blocks,
                                  std::uint64_t start = kReadingFileHeaderSize);

// One result for each record: work(record, result) on any thread, then take(record,
// result) on the calling thread in file order; take returning false ends the walk. The
// result work gets may still hold what an earlier record left in it (its storage is used
// again), so work sets all of it.
template <typename Result, typename Work, typename Take>
WalkResult walkRecordsInParallel(const std::filesystem::path &path, Work &&work, Take &&take,
                                 std::uint64_t start = kReadingFileHeaderSize)
{
    std::array<std::vector<Result>, kRecordBlocksInFlight> results;
    RecordBlockWork blocks;
    blocks.prepare = [&results](const RecordBlock &block) {
        std::vector<Result> &slot = results[block.slot];
        if (slot.size() < block.records.size())
            slot.resize(block.records.size());
    };
    blocks.work = [&results, &work](const RecordBlock &block, std::size_t i) {
        work(block.records[i], results[block.slot][i]);
    };
    blocks.take = [&results, &take](const RecordBlock &block) {
        std::vector<Result> &slot = results[block.slot];
        for (std::size_t i = 0; i < block.records.size(); ++i)
            if (!take(block.records[i], slot[i]))
                return i;
        return block.records.size();
    };
    return walkRecordBlocksInFile(path, blocks, start);
}
