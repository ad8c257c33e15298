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
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The file is read in blocks of about this size: enough records for a pool thread to
// take a while over, few enough that every thread gets blocks.
constexpr std::size_t kBlockBytes = std::size_t{256} << 10;
// A block's bytes are read behind room for the unfinished record the one before it ended
// with, which is at most a whole record, so blocks can be read before the one in front of
// them has been framed.
constexpr std::size_t kCarryRoom = READING_HEAD_SIZE + kMaxReadingBodyLength;
constexpr std::size_t kBlockCapacity = kCarryRoom + kBlockBytes;
static_assert(kBlockBytes >= READING_HEAD_SIZE + kMaxReadingBodyLength,
              "a block read to its size holds the rest of any record carried into it");
// Blocks read ahead of the one being framed. Copying a file out of the system's cache
// runs at the speed of one core's memory bus, so a few threads read at once.
constexpr std::size_t kBlocksReadAhead = 6;

struct Block {
    ScratchBuffer bytes{kBlockCapacity};
    std::uint64_t fileOffset = 0; // of the bytes read at kCarryRoom
    std::size_t read = 0;         // bytes read at kCarryRoom
    bool atEnd = false;           // the file ends after them (or could not be read further)
    bool failed = false;          // a read failed
    WorkerPool::JobHandle reading;
    std::size_t begin = 0;    // where its bytes start: the carried ones, then the ones read
    std::size_t size = 0;     // bytes from begin on
    std::size_t framed = 0;   // bytes of its whole records from begin; the rest goes to the next block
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

// Reads the file block after block, each at the place the one before it ends, a few
// blocks ahead on the pool.
class FileBlocks {
public:
    FileBlocks(WorkerPool &pool, const std::filesystem::path &path, std::uint64_t start) : m_pool(pool), m_next(start)
    {
        m_fd = std::make_shared<FileHandle>(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        struct stat info {};
        if (m_fd->fd >= 0 && ::fstat(m_fd->fd, &info) == 0)
            m_sizeHint = static_cast<std::uint64_t>(info.st_size);
    }

    // A read still running holds its block and the file until it ends; the others are
    // not wanted.
    ~FileBlocks()
    {
        for (const auto &block : m_ahead)
            m_pool.withdraw(block->reading);
    }
    FileBlocks(const FileBlocks &) = delete;
    FileBlocks &operator=(const FileBlocks &) = delete;

    bool ok() const { return m_fd->fd >= 0; }

    // The next block, once it has been read.
    std::shared_ptr<Block> take()
    {
        startReads();
        std::shared_ptr<Block> block = std::move(m_ahead.front());
        m_ahead.pop_front();
        m_pool.wait(block->reading);
        block->reading.reset();
        if (block->atEnd)
            m_ended = true;
        startReads();
        return block;
    }

private:
    struct FileHandle {
        explicit FileHandle(int f) : fd(f) {}
        ~FileHandle()
        {
            if (fd >= 0)
                ::close(fd);
        }
        FileHandle(const FileHandle &) = delete;
        FileHandle &operator=(const FileHandle &) = delete;
        int fd;
    };

    // Reads ahead while the file has bytes there by its size at the start (one block past
    // them finds its end); a file that grows meanwhile is read on one block at a time, and
    // there is always a block to take.
    void startReads()
    {
        while (m_ahead.empty() || (!m_ended && m_ahead.size() < kBlocksReadAhead && m_next <= m_sizeHint)) {
            auto block = std::make_shared<Block>();
            block->fileOffset = m_next;
            m_next += kBlockBytes;
            block->reading = m_pool.start([block, fd = m_fd] { readBlock(*block, fd->fd); });
            m_ahead.push_back(std::move(block));
        }
    }

    static void readBlock(Block &block, int fd)
    {
        std::uint8_t *into = block.bytes.data() + kCarryRoom;
        while (block.read < kBlockBytes) {
            const ssize_t n = ::pread(fd, into + block.read, kBlockBytes - block.read,
                                      static_cast<off_t>(block.fileOffset + block.read));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                block.atEnd = true;
                block.failed = n < 0;
                return;
            }
            block.read += static_cast<std::size_t>(n);
        }
    }

    WorkerPool &m_pool;
    std::shared_ptr<FileHandle> m_fd;
    std::uint64_t m_next = 0;
    std::uint64_t m_sizeHint = 0;
    bool m_ended = false;
    std::deque<std::shared_ptr<Block>> m_ahead;
};

// Frames the block's whole records, which start at file offset `offset`; why the records
// end, when they end in this block.
std::optional<WalkStop> frameRecords(Block &block, std::uint64_t &offset)
{
    const std::span<const std::uint8_t> bytes(block.bytes.data() + block.begin, block.size);
    std::size_t at = 0;
    for (;;) {
        const NextRecord next = nextCurrentRecord(bytes.subspan(at), block.atEnd);
        if (next.kind == NextRecord::Kind::NeedBytes)
            break;
        if (next.kind == NextRecord::Kind::End) {
            block.framed = at;
            const bool shortData = next.stop == WalkStop::EndOfFile || next.stop == WalkStop::Truncated;
            return shortData && block.failed ? WalkStop::ReadError : next.stop;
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
    WorkerPool &pool = WorkerPool::shared();
    FileBlocks file(pool, path, start);
    if (!file.ok())
        return {WalkStop::ReadError, 0, start};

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
    std::size_t recordsPerBlock = 0;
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
        std::shared_ptr<Block> block = file.take();
        // The unfinished record the last block ended with starts this one. The framing
        // leaves bytes over only for a record it has not all of, and a record fits the room.
        block->begin = kCarryRoom - carried.size();
        if (!carried.empty())
            std::memcpy(block->bytes.data() + block->begin, carried.data(), carried.size());
        block->size = carried.size() + block->read;
        // Blocks of one file hold about as many records each.
        block->records.reserve(recordsPerBlock + recordsPerBlock / 4 + 1);
        stop = frameRecords(*block, framedTo);
        recordsPerBlock = block->records.size();
        carried.assign(block->bytes.data() + block->begin + block->framed,
                       block->bytes.data() + block->begin + block->size);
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
