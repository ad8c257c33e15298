#include "common/byte_digest.h"

#include <xxhash.h>

std::uint64_t byteDigest(std::span<const std::uint8_t> bytes)
{
    return XXH3_64bits(bytes.data(), bytes.size());
}
