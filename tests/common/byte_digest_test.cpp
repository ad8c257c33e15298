#include "common/byte_digest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// A name table is digested whole when it is read with its file and in parts when it is
// weighed again: however the bytes are cut into parts, the digest is the one of them whole.
TEST(ByteDigest, PartsGiveTheDigestOfTheWhole)
{
    std::vector<std::uint8_t> bytes(300000);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 131 + i / 7);
    const std::uint64_t whole = byteDigest(bytes);
    for (const std::size_t part : {std::size_t(1), std::size_t(64), std::size_t(241), std::size_t(65536),
                                   bytes.size()}) {
        SCOPED_TRACE(part);
        ByteDigestStream stream;
        for (std::size_t at = 0; at < bytes.size(); at += part)
            stream.add(std::span(bytes).subspan(at, std::min(part, bytes.size() - at)));
        EXPECT_EQ(stream.digest(), whole);
    }
    ByteDigestStream nothing;
    EXPECT_EQ(nothing.digest(), byteDigest({}));
}
