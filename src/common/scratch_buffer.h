#pragma once
// A large work buffer for one file operation (a read-ahead block, an output block) that
// goes back to a small cache when the operation ends, so the next operation writes into
// memory the program has already touched. Fresh memory costs a page fault for every
// 4 KiB the first time it is written, which for a buffer of a few megabytes costs more
// than the file work itself. The cache keeps a few buffers of each size, up to a bound;
// a buffer of 2 MiB or more is laid out so the system may back it with huge pages.
// Safe to use from several threads.

#include <cstddef>
#include <cstdint>
#include <memory>

class ScratchBuffer {
public:
    struct Free {
        void operator()(std::uint8_t *bytes) const;
    };
    using Bytes = std::unique_ptr<std::uint8_t, Free>;

    // size bytes whose contents are whatever they were.
    explicit ScratchBuffer(std::size_t size);
    ~ScratchBuffer();
    ScratchBuffer(ScratchBuffer &&other) noexcept;
    ScratchBuffer &operator=(ScratchBuffer &&other) noexcept;
    ScratchBuffer(const ScratchBuffer &) = delete;
    ScratchBuffer &operator=(const ScratchBuffer &) = delete;

    std::uint8_t *data() const { return m_bytes.get(); }
    char *chars() const { return reinterpret_cast<char *>(m_bytes.get()); }
    std::size_t size() const { return m_size; }

private:
    void giveBack();

    Bytes m_bytes;
    std::size_t m_size = 0;
};
