#pragma once
// A digest of bytes (64-bit XXH3), to tell bytes read again from the bytes read before:
// fast enough to take of every record of a large reading file as it loads, with one
// chance in 2^64 of missing a change. Only ever compared within one run.

#include <cstdint>
#include <memory>
#include <span>

std::uint64_t byteDigest(std::span<const std::uint8_t> bytes);

// The same digest of bytes handed over in parts, for bytes too many to hold at once: the
// parts' bytes, one after the other, give what byteDigest gives of them in one span.
class ByteDigestStream {
public:
    ByteDigestStream();
    ~ByteDigestStream();
    ByteDigestStream(const ByteDigestStream &) = delete;
    ByteDigestStream &operator=(const ByteDigestStream &) = delete;

    void add(std::span<const std::uint8_t> part);
    std::uint64_t digest() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};
