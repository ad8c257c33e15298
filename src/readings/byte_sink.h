#pragma once
// Where a writer of reading files puts its bytes: a growing buffer in memory, or a file
// written through AtomicFile (a temporary file renamed over the target on commit).

#include "common/atomic_file.h"
#include "common/byte_writer.h"

#include <cstdint>
#include <span>
#include <vector>

class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual bool write(std::span<const std::uint8_t> bytes) = 0;
    // Overwrites bytes already written.
    virtual bool writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) = 0;
    virtual std::uint64_t size() const = 0;
};

class MemorySink : public ByteSink {
public:
    bool write(std::span<const std::uint8_t> bytes) override;
    bool writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) override;
    std::uint64_t size() const override { return m_bytes.size(); }

    const std::vector<std::uint8_t> &bytes() const { return m_bytes; }
    std::vector<std::uint8_t> take() { return std::move(m_bytes); }

private:
    std::vector<std::uint8_t> m_bytes;
};

// Writes into an AtomicFile that the caller has opened and commits itself.
class AtomicFileSink : public ByteSink {
public:
    explicit AtomicFileSink(AtomicFile &file) : m_file(file) {}
    bool write(std::span<const std::uint8_t> bytes) override { return m_file.write(bytes); }
    bool writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) override { return m_file.writeAt(offset, bytes); }
    std::uint64_t size() const override { return m_file.size(); }

private:
    AtomicFile &m_file;
};
