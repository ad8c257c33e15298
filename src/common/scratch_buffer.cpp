#include "common/scratch_buffer.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <mutex>
#include <utility>
#include <vector>

#include <sys/mman.h>

namespace {
// What the cache may hold at most, whatever the sizes.
constexpr std::size_t kCachedBytes = std::size_t{32} << 20;
// Buffers of this size or more start on a boundary of it, so the system may back them
// with huge pages: one fault for 2 MiB instead of 512.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Buffers of the same size kept at most: the blocks one walk has in flight at once.
constexpr std::size_t kCachedOfOneSize = 34;

struct Cached {
    std::size_t size;
    ScratchBuffer::Bytes bytes;
};

ScratchBuffer::Bytes allocate(std::size_t size)
{
    if (size < kHugePage)
        return ScratchBuffer::Bytes(static_cast<std::uint8_t *>(std::malloc(size)));
    const std::size_t rounded = (size + kHugePage - 1) / kHugePage * kHugePage;
    void *bytes = std::aligned_alloc(kHugePage, rounded);
    if (bytes)
        ::madvise(bytes, rounded, MADV_HUGEPAGE);
    return ScratchBuffer::Bytes(static_cast<std::uint8_t *>(bytes));
}

class Cache {
public:
    ScratchBuffer::Bytes take(std::size_t size)
    {
        std::lock_guard lock(m_mutex);
        const auto it = std::find_if(m_buffers.begin(), m_buffers.end(), [size](const Cached &c) { return c.size == size; });
        if (it == m_buffers.end())
            return nullptr;
        auto bytes = std::move(it->bytes);
        m_bytes -= size;
        m_buffers.erase(it);
        return bytes;
    }

    // Keeps the buffer when there is room; else it is freed when the caller drops it.
    void keep(std::size_t size, ScratchBuffer::Bytes &bytes)
    {
        std::lock_guard lock(m_mutex);
        const auto sameSize = std::count_if(m_buffers.begin(), m_buffers.end(), [size](const Cached &c) { return c.size == size; });
        if (m_bytes + size > kCachedBytes || static_cast<std::size_t>(sameSize) >= kCachedOfOneSize)
            return;
        m_bytes += size;
        m_buffers.push_back({size, std::move(bytes)});
    }

private:
    std::mutex m_mutex;
    std::vector<Cached> m_buffers;
    std::size_t m_bytes = 0;
};

Cache &cache()
{
    // Never destroyed: a pool thread may still give a buffer back while the program ends.
    static Cache *instance = new Cache;
    return *instance;
}
} // namespace

ScratchBuffer::ScratchBuffer(std::size_t size) : m_size(size)
{
    if (size == 0)
        return;
    m_bytes = cache().take(size);
    if (!m_bytes)
        m_bytes = allocate(size);
    if (!m_bytes)
        throw std::bad_alloc();
}

ScratchBuffer::~ScratchBuffer()
{
    giveBack();
}

ScratchBuffer::ScratchBuffer(ScratchBuffer &&other) noexcept
    : m_bytes(std::move(other.m_bytes)), m_size(std::exchange(other.m_size, 0))
{
}

ScratchBuffer &ScratchBuffer::operator=(ScratchBuffer &&other) noexcept
{
    if (this != &other) {
        giveBack();
        m_bytes = std::move(other.m_bytes);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

void ScratchBuffer::giveBack()
{
    if (m_bytes)
        cache().keep(m_size, m_bytes);
    m_bytes.reset();
    m_size = 0;
}

void ScratchBuffer::Free::operator()(std::uint8_t *bytes) const
{
    std::free(bytes);
}
