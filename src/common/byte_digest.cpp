/*
 * Computes XXH3 64-bit digests, either of one span or of parts fed in order to a ByteDigestStream,
 * whose State owns one XXH3 state that is reset on creation and freed with it.
 */
#include "common/byte_digest.h"

#include <xxhash.h>

#include <new>

std::uint64_t byteDigest(std::span<const std::uint8_t> bytes)
{
    return XXH3_64bits(bytes.data(), bytes.size());
}

struct ByteDigestStream::State {
    State() : xxh(XXH3_createState())
    {
        // A failed allocation throws, so a stream never holds a null state.
        if (!xxh)
            throw std::bad_alloc();
        XXH3_64bits_reset(xxh);
    }
    ~State() { XXH3_freeState(xxh); }
    // Copying is deleted because two States would free the same XXH3 state.
    State(const State &) = delete;
    State &operator=(const State &) = delete;

    XXH3_state_t *xxh;
};

ByteDigestStream::ByteDigestStream() : m_state(std::make_unique<State>())
{
}

ByteDigestStream::~ByteDigestStream() = default;

void ByteDigestStream::add(std::span<const std::uint8_t> part)
{
    XXH3_64bits_update(m_state->xxh, part.data(), part.size());
}

std::uint64_t ByteDigestStream::digest() const
{
    return XXH3_64bits_digest(m_state->xxh);
}
