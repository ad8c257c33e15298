#include "readings/parallel_walk.h"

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

#include <fcntl.h>
#include <unistd.h>

namespace {

// The file is read in blocks of about this size: enough records for a pool thread to
// take a while over, few enough that every thread gets blocks.
constexpr std::size_t kBlockBytes = std::size_t{256} << 10;
// A block also holds the unfinished record the one before it ended with, which is at
// most a whole record.
constexpr std::size_t kBlockCapacity = kBlockBytes + READING_HEAD_SIZE + kMaxReadingBodyLength;
static_assert(kBlockBytes >= READING_HEAD_SIZE + kMaxReadingBodyLength,
              "a block read to its size holds at least one whole record");

struct Block {
    ScratchBuffer bytes{kBlockCapacity};
    std::size_t size = 0;     // bytes read into it (the carried ones included)
    std::size_t framed = 0;   // bytes of its whole records; the rest goes to the next block
    std::vector<WalkedRecord> records;
    std::size_t slot = 0;
    WorkerPool::JobHandle job;        // a pool thread's turn at its records
    std::atomic<std::size_t> next{0}; // the next record to work on
    std::atomic<std::size_t> done{0}; // records worked on
    std::exception_ptr error;         // the first a record's work threw (under the walk's mutex)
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

// Works on the block's records until none is left to start.
void workOn(Block &block, WalkShared &shared)
{
    const std::size_t count = block.records.size();
    for (std::size_t first = block.next.fetch_add(kRecordsTakenAtOnce); first < count;
         first = block.next.fetch_add(kRecordsTakenAtOnce)) {
        const std::size_t end = std::min(first + kRecordsTakenAtOnce, count);
        for (std::size_t i = first; i < end; ++i) {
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
    }
}

class FileBlocks {
public:
    FileBlocks(const std::filesystem::path &path, std::uint64_t start)
    {
        m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (m_fd >= 0 && ::lseek(m_fd, static_cast<off_t>(start), SEEK_SET) < 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~FileBlocks()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileBlocks(const FileBlocks &) = delete;
    FileBlocks &operator=(const FileBlocks &) = delete;

    bool ok() const { return m_fd >= 0; }
    bool atEnd() const { return m_eof || m_failed; }
    bool failed() const { return m_failed; }

    // Reads into the block after the bytes it holds until it holds kBlockBytes or the
    // file ends.
    void fill(Block &block)
    {
        while (block.size < kBlockBytes && !atEnd()) {
            const ssize_t n = ::read(m_fd, block.bytes.data() + block.size, kBlockCapacity - block.size);
            if (n < 0) {
                if (errno != EINTR)
                    m_failed = true;
            } else if (n == 0) {
                m_eof = true;
            } else {
                block.size += static_cast<std::size_t>(n);
            }
        }
    }

private:
    int m_fd = -1;
    bool m_eof = false;
    bool m_failed = false;
};

// Frames the block's whole records, which start at file offset `offset`; why the records
// end, when they end in this block.
std::optional<WalkStop> frameRecords(Block &block, const FileBlocks &file, std::uint64_t &offset)
{
    const std::span<const std::uint8_t> bytes(block.bytes.data(), block.size);
    std::size_t at = 0;
    for (;;) {
        const NextRecord next = nextCurrentRecord(bytes.subspan(at), file.atEnd());
        if (next.kind == NextRecord::Kind::NeedBytes)
            break;
        if (next.kind == NextRecord::Kind::End) {
            block.framed = at;
            const bool shortData = next.stop == WalkStop::EndOfFile || next.stop == WalkStop::Truncated;
            return shortData && file.failed() ? WalkStop::ReadError : next.stop;
        }
        WalkedRecord record;
        record.offset = offset;
        ByteReader head(bytes.subspan(at, READING_HEAD_SIZE));
        record.head = readReadingHead(head);
        record.record = bytes.subspan(at, next.size);
        record.body = record.record.subspan(READING_HEAD_SIZE);
        block.records.push_back(record);
        at += next.size;
        offset += next.size;
    }
    block.framed = at;
    return std::nullopt;
}

} // namespace

WalkResult walkRecordBlocksInFile(const std::filesystem::path &path, const RecordBlockWork &work, std::uint64_t start)
{
    FileBlocks file(path, start);
    if (!file.ok())
        return {WalkStop::ReadError, 0, start};

    WorkerPool &pool = WorkerPool::shared();
    const std::size_t inFlight = std::min(kRecordBlocksInFlight, 4 * pool.threadCount() + 4);
    auto shared = std::make_shared<WalkShared>();
    shared->work = &work.work;
    std::deque<std::shared_ptr<Block>> blocks; // in file order, not yet taken
    std::vector<std::size_t> freeSlots;
    for (std::size_t slot = inFlight; slot > 0; --slot)
        freeSlots.push_back(slot - 1);
    // However the walk ends, no record of its blocks is started afterwards, and the ones
    // started have ended before it returns.
    struct Settle {
        WorkerPool &pool;
        WalkShared &shared;
        std::deque<std::shared_ptr<Block>> &blocks;
        ~Settle()
        {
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
    } settle{pool, *shared, blocks};

    WalkResult result;
    result.offset = start;
    std::uint64_t framedTo = start;
    std::optional<WalkStop> stop;
    std::vector<std::uint8_t> carried;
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

    while (!stop) {
        auto block = std::make_shared<Block>();
        // The unfinished record the last block ended with starts this one.
        if (!carried.empty())
            std::memcpy(block->bytes.data(), carried.data(), carried.size());
        block->size = carried.size();
        file.fill(*block);
        stop = frameRecords(*block, file, framedTo);
        carried.assign(block->bytes.data() + block->framed, block->bytes.data() + block->size);
        if (!block->records.empty()) {
            block->slot = freeSlots.back();
            freeSlots.pop_back();
            work.prepare(RecordBlock{block->records, block->slot});
            blocks.push_back(block);
            // Nobody waits for the job: a block nobody has started by the time it is
            // wanted is worked on by the caller.
            // The job holds its block until it has run, however late that is.
            block->job = pool.start([block, shared] { workOn(*block, *shared); });
        }
        while (blocks.size() >= inFlight)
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
