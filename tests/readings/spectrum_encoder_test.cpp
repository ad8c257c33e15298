#include "readings/spectrum_encoder.h"

#include <gtest/gtest.h>

#include <vector>

// Hand-made expectations: the round trips through the decoder are in the codec's tests.

TEST(SpectrumEncoder, ModeAUsesTheSmallestCodeAndNoPayloadForNoChange)
{
    // Values 0, 5, 5, 3, then zeros: differences -5, 0, 2, 3, then all 0.
    const std::vector<std::int32_t> channels = {1234, 5, 5, 3};
    const auto block = encodeSpectrum(channels);
    ASSERT_EQ(block.size(), 1u + 4u + 999u);
    EXPECT_EQ(block[0], 0);
    EXPECT_EQ(block[1], 0x51); // codes 1, 0, 1, 1 from bit 0 up
    EXPECT_EQ(block[2], 0xFB);
    EXPECT_EQ(block[3], 0x02);
    EXPECT_EQ(block[4], 0x03);
    for (std::size_t i = 5; i < block.size(); ++i)
        ASSERT_EQ(block[i], 0x00) << i;
}

TEST(SpectrumEncoder, WideDifferencesAreBigEndianInBothModes)
{
    // Differences -300, 70000, -0x01000000 and 0xFEEFBC: each needs a different code.
    const std::vector<std::int32_t> channels = {0, 300, -69700, 16707516, 0};
    const auto a = encodeSpectrum(channels, false);
    // Mode A: -300 → code 2 (FE D4); 70000 → code 3 (00 01 11 70); -0x01000000 → code 3
    // (FF 00 00 00); 16707516 → code 3 (00 FE EF BC).
    const std::vector<std::uint8_t> expectA = {0x00, 0xFE, 0xFE, 0xD4, 0x00, 0x01, 0x11, 0x70,
                                               0xFF, 0x00, 0x00, 0x00, 0x00, 0xFE, 0xEF, 0xBC};
    ASSERT_GE(a.size(), expectA.size());
    EXPECT_EQ(std::vector<std::uint8_t>(a.begin(), a.begin() + expectA.size()), expectA);
    EXPECT_EQ(a.size(), expectA.size() + 999u);

    // Mode B: -300 → code 1; 70000 → code 2 (01 11 70); -0x01000000 → code 3 (it does
    // not fit 24 bits signed); 16707516 → code 3.
    const auto b = encodeSpectrum(channels, true);
    const std::vector<std::uint8_t> expectB = {0x01, 0xF9, 0xFE, 0xD4, 0x01, 0x11, 0x70,
                                               0xFF, 0x00, 0x00, 0x00, 0x00, 0xFE, 0xEF, 0xBC};
    ASSERT_GE(b.size(), expectB.size());
    EXPECT_EQ(std::vector<std::uint8_t>(b.begin(), b.begin() + expectB.size()), expectB);
    // Every later difference is 0: one-byte payloads in mode B.
    EXPECT_EQ(b[expectB.size()], 0x00);
    EXPECT_EQ(b.size(), expectB.size() + 999u * 5u);
}
