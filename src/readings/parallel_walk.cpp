#include "readings/parallel_walk.h"

#include "common/read_only_file.h"
#include "common/scratch_buffer.h"
#include "common/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cerrno>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>

#include <unistd.h>

namespace {

// The file is read in blocks of about this size: enough records for a pool thread to
// take a while over, few enough that every thread gets blocks.
constexpr std::size_t kBlockBytes = std::size_t{256} << 10;
// Room before a block's own bytes for the unfinished record the block before it ended
// with, which is at most a whole record.
constexpr std::size_t kCarriedRoom = READING_HEAD_SIZE + kMaxReadingBodyLength;
constexpr std::size_t kBlockCapacity = kCarriedRoom + kBlockBytes;
static_assert(kBlockBytes >= READING_HEAD_SIZE + kMaxReadingBodyLength,
              "a block read to its size holds at least one whole record");

struct Block {
    ScratchBuffer bytes{kBlockCapacity};
    std::uint64_t fileOffset = 0; // of the block's own bytes, which follow the carried room
    std::size_t first = kCarriedRoom; // where the carried bytes start
    std::size_t size = kCarriedRoom;  // end of the bytes read
    std::size_t framed = 0;           // end of its whole records; the rest goes to the next block
    bool readEnded = false;           // the file ended (or could not be read) within the block
    bool readFailed = false;
    // The records the reading thread framed in the block's own bytes from aheadStart to
    // aheadEnd (offsets in them), the first found where a record's head seemed to start.
    std::vector<WalkedRecord> ahead;
    std::size_t aheadStart = 0;
    std::size_t aheadEnd = 0;
    std::atomic<bool> read{false};    // the block's own bytes are in
    WorkerPool::JobHandle reading;    // a pool thread's turn at reading them
    std::vector<WalkedRecord> records;
    std::size_t slot = 0;
    WorkerPool::JobHandle job;        // a pool thread's turn at its records
    std::atomic<std::size_t> next{0}; // the next record to work on
    std::atomic<std::size_t> done{0}; // records worked on
    std::exception_ptr error;         // the first a record's work threw (under the walk's mutex)

    std::span<const std::uint8_t> held() const { return {bytes.data() + first, size - first}; }
};

// What the walk shares with the pool's jobs for its blocks. A job may still start after
// the walk has ended; it then finds no record left and touches nothing else.
struct WalkShared {
    const std::function<void(const RecordBlock &, std::size_t)> *work = nullptr;
    std::mutex mutex;
    std::condition_variable blockDone;
    // Set when the walk ends early: it then waits for records already started, so each
    // that ends is told, not only the last of a block.
    std::atomic<bool> settling{false};
};

// Records taken at once by a thread: few enough that a thread the system sets aside holds
// up little, enough that the threads do not queue for the counters when a record's work
// is light.
constexpr std::size_t kRecordsTakenAtOnce = 8;

// The bytes of a block were put in place by the thread that read it, most likely on
// another core: a record's first kilobytes (its head, texts and numbers) are fetched
// while the record before it is worked on, so that the work does not wait for each of
// them in turn.
void prefetchRecord(const WalkedRecord &record)
{
    constexpr std::size_t kLine = 64;
    constexpr std::size_t kMost = std::size_t{16} << 10;
    const std::uint8_t *bytes = record.record.data();
    const std::size_t size = std::min(record.record.size(), kMost);
    for (std::size_t at = 0; at < size; at += kLine)
        __builtin_prefetch(bytes + at);
}

// Works on the block's records until none is left to start, or on one handful of them
// only; false when none was left.
bool workOn(Block &block, WalkShared &shared, bool oneHandful = false)
{
    const std::size_t count = block.records.size();
    bool worked = false;
    for (std::size_t first = block.next.fetch_add(kRecordsTakenAtOnce); first < count;
         first = block.next.fetch_add(kRecordsTakenAtOnce)) {
        worked = true;
        const std::size_t end = std::min(first + kRecordsTakenAtOnce, count);
        prefetchRecord(block.records[first]);
        for (std::size_t i = first; i < end; ++i) {
            if (i + 1 < end)
                prefetchRecord(block.records[i + 1]);
            try {
                (*shared.work)(RecordBlock{block.records, block.slot}, i);
            } catch (...) {
                std::lock_guard lock(shared.mutex);
                if (!block.error)
                    block.error = std::current_exception();
            }
        }
        if (block.done.fetch_add(end - first) + (end - first) == count || shared.settling.load()) {
            std::lock_guard lock(shared.mutex);
            shared.blockDone.notify_all();
        }
        if (oneHandful)
            break;
    }
    return worked;
}

// Frames the block's own bytes where the thread that read them still has them at hand:
// the thread that takes the blocks in file order learns where the block's first whole
// record starts only once it has framed the blocks before, and reaching for every
// record's head from another core would cost it more than the framing itself. The first
// place whose bytes read as a record's head is taken for the start; the taking thread
// uses these records only when its own framing arrives exactly there, and frames the
// block itself otherwise (a record's data that happened to hold a head's marker).
void frameAhead(Block &block)
{
    const std::span<const std::uint8_t> own(block.bytes.data() + kCarriedRoom, block.size - kCarriedRoom);
    // The record carried over from the block before ends within this many bytes.
    const std::size_t searched = std::min(own.size(), kCarriedRoom);
    std::size_t at = 0;
    for (;; ++at) {
        const auto *found = static_cast<const std::uint8_t *>(
            std::memchr(own.data() + at, READING_FILE_MARKER & 0xFF, searched - std::min(at, searched)));
        if (!found)
            return;
        at = static_cast<std::size_t>(found - own.data());
        if (nextCurrentRecord(own.subspan(at), false).kind == NextRecord::Kind::Record)
            break;
    }
    block.aheadStart = at;
    for (;;) {
        const NextRecord next = nextCurrentRecord(own.subspan(at), false);
        if (next.kind != NextRecord::Kind::Record)
            break;
        block.ahead.push_back(walkedRecordAt(block.fileOffset + at, own.subspan(at, next.size), READING_HEAD_SIZE));
        at += next.size;
    }
    block.aheadEnd = at;
}

// Reads the block's own bytes from its file offset on, on any thread, until it holds
// kBlockBytes of them or the file ends, and frames them ahead.
void readBlock(const ReadOnlyFile &file, Block &block)
{
    while (block.size < kBlockCapacity && !block.readEnded) {
        const std::size_t done = block.size - kCarriedRoom;
        const ssize_t n = ::pread(file.descriptor(), block.bytes.data() + block.size, kBlockCapacity - block.size,
                                  static_cast<off_t>(block.fileOffset + done));
        if (n < 0) {
            if (errno != EINTR)
                block.readEnded = block.readFailed = true;
        } else if (n == 0) {
            block.readEnded = true;
        } else {
            block.size += static_cast<std::size_t>(n);
        }
    }
    frameAhead(block);
    block.read.store(true, std::memory_order_release);
    block.read.notify_all();
}

// Frames the block's whole records, which start at file offset `offset`; why the records
// end, when they end in this block.
std::optional<WalkStop> frameRecords(Block &block, std::uint64_t &offset)
{
    const std::span<const std::uint8_t> bytes = block.held();
    std::size_t at = 0;
    for (;;) {
        if (!block.ahead.empty() && block.first + at == kCarriedRoom + block.aheadStart) {
            // The records framed ahead start right here: they are the ones this framing
            // would find, up to where they end.
            block.records.insert(block.records.end(), block.ahead.begin(), block.ahead.end());
            block.ahead.clear();
            offset += block.aheadEnd - block.aheadStart;
            at += block.aheadEnd - block.aheadStart;
            continue;
        }
        const NextRecord next = nextCurrentRecord(bytes.subspan(at), block.readEnded);
        if (next.kind == NextRecord::Kind::NeedBytes)
            break;
        if (next.kind == NextRecord::Kind::End) {
            block.framed = block.first + at;
            const bool shortData = next.stop == WalkStop::EndOfFile || next.stop == WalkStop::Truncated;
            return shortData && block.readFailed ? WalkStop::ReadError : next.stop;
        }
        block.records.push_back(walkedRecordAt(offset, bytes.subspan(at, next.size), READING_HEAD_SIZE));
        at += next.size;
        offset += next.size;
    }
    block.framed = block.first + at;
    return std::nullopt;
}

} // namespace

WalkResult walkRecordBlocksInFile(const std::filesystem::path &path, const RecordBlockWork &work, std::uint64_t start)
{
    const ReadOnlyFile file(path);
    if (!file.ok())
        return {WalkStop::ReadError, 0, start};

    WorkerPool &pool = WorkerPool::shared();
    const std::size_t inFlight = std::min(kRecordBlocksInFlight, 4 * pool.threadCount() + 4);
    // Blocks being read ahead, at most: pool threads read them while others work on
    // records, so the file is not read by the calling thread alone.
    const std::size_t readAhead = std::min(pool.threadCount() + 1, inFlight / 2);
    auto shared = std::make_shared<WalkShared>();
    shared->work = &work.work;
    std::deque<std::shared_ptr<Block>> reading; // in file order, being read
    std::deque<std::shared_ptr<Block>> blocks;  // in file order, framed and not yet taken
    std::vector<std::size_t> freeSlots;
    for (std::size_t slot = inFlight; slot > 0; --slot)
        freeSlots.push_back(slot - 1);
    // However the walk ends, no record of its blocks is started afterwards, the ones
    // started have ended, and no read of the file is under way, before it returns.
    struct Settle {
        WorkerPool &pool;
        WalkShared &shared;
        std::deque<std::shared_ptr<Block>> &reading;
        std::deque<std::shared_ptr<Block>> &blocks;
        ~Settle()
        {
            for (const auto &block : reading)
                if (!pool.withdraw(block->reading))
                    block->read.wait(false);
            shared.settling = true;
            for (const auto &block : blocks) {
                pool.withdraw(block->job);
                block->job.reset();
            }
            std::unique_lock lock(shared.mutex);
            for (const auto &block : blocks) {
                const std::size_t started = std::min(block->next.exchange(block->records.size()), block->records.size());
                shared.blockDone.wait(lock, [&] { return block->done.load() >= started; });
            }
        }
    } settle{pool, *shared, reading, blocks};

    WalkResult result;
    result.offset = start;
    std::uint64_t framedTo = start;
    std::uint64_t readTo = start; // where the next block read ahead starts
    std::optional<WalkStop> stop;
    std::span<const std::uint8_t> carried;
    // Takes the oldest block once its records have been worked on (helping with those
    // and the later blocks' meanwhile); false when take stopped the walk.
    const auto takeOldest = [&] {
        Block &oldest = *blocks.front();
        const std::size_t count = oldest.records.size();
        for (const auto &block : blocks) {
            if (oldest.done.load() == count)
                break;
            workOn(*block, *shared);
        }
        {
            std::unique_lock lock(shared->mutex);
            shared->blockDone.wait(lock, [&] { return oldest.done.load() == count; });
            if (oldest.error)
                std::rethrow_exception(oldest.error);
        }
        const std::size_t taken = work.take(RecordBlock{oldest.records, oldest.slot});
        if (taken < count) {
            const WalkedRecord &last = oldest.records[taken];
            result.records += taken + 1;
            result.offset = last.offset + last.record.size();
            result.stop = WalkStop::Stopped;
            return false;
        }
        result.records += count;
        // A turn no thread has taken yet would find nothing left: it is not wanted.
        pool.withdraw(oldest.job);
        oldest.job.reset();
        freeSlots.push_back(oldest.slot);
        blocks.pop_front();
        return true;
    };

    // The block before the one being framed: its unfinished record is carried, and its
    // bytes are kept until then.
    std::shared_ptr<Block> previous;
    while (!stop) {
        while (reading.size() < readAhead) {
            auto block = std::make_shared<Block>();
            block->fileOffset = readTo;
            readTo += kBlockBytes;
            // The job holds its block until it has run, however late that is; the walk
            // does not end before it has run or been withdrawn, so the file is still open.
            block->reading = pool.start([block, &file] { readBlock(file, *block); });
            reading.push_back(std::move(block));
        }
        auto block = reading.front();
        reading.pop_front();
        // A read no thread has started is done here, at once; while a pool thread reads,
        // this thread works on records.
        if (pool.withdraw(block->reading))
            readBlock(file, *block);
        while (!block->read.load(std::memory_order_acquire)) {
            const bool worked = std::any_of(blocks.begin(), blocks.end(),
                                            [&](const auto &b) { return workOn(*b, *shared, true); });
            if (!worked)
                block->read.wait(false, std::memory_order_acquire);
        }
        block->reading.reset();
        // The unfinished record the last block ended with starts this one.
        block->first = kCarriedRoom - carried.size();
        if (!carried.empty())
            std::memcpy(block->bytes.data() + block->first, carried.data(), carried.size());
        stop = frameRecords(*block, framedTo);
        carried = {block->bytes.data() + block->framed, block->size - block->framed};
        if (!block->records.empty()) {
            block->slot = freeSlots.back();
            freeSlots.pop_back();
            work.prepare(RecordBlock{block->records, block->slot});
            blocks.push_back(block);
            // Nobody waits for the job: a block nobody has started by the time it is
            // wanted is worked on by the caller.
            block->job = pool.start([block, shared] { workOn(*block, *shared); });
        }
        previous = std::move(block);
        // Blocks read ahead count as in flight: the blocks of one walk are never more
        // than the buffers kept for the next.
        while (!blocks.empty() && blocks.size() + readAhead >= inFlight)
            if (!takeOldest())
                return result;
    }
    while (!blocks.empty())
        if (!takeOldest())
            return result;
    result.stop = *stop;
    result.offset = framedTo;
    return result;
}
