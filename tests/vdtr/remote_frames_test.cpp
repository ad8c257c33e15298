// The short frames the remote control sends and the bounds of the frames it takes.

#include "vdtr/remote_frames.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Turns a built frame into a vector so it compares against the vector literals and prints on
// failure.
template <std::size_t N>
std::vector<std::uint8_t> bytes(const std::array<std::uint8_t, N> &a)
{
    return {a.begin(), a.end()};
}

} // namespace

TEST(RemoteFrames, ShortFramesByteForByte)
{
    using V = std::vector<std::uint8_t>;
    // Checksums: the sum of every byte but the two checksum bytes, end byte included.
    EXPECT_EQ(bytes(BuildStartMeasurement(3, 5)), (V{0xB2, 10, 0, 0, 0, 3, 5, 0x56, 0x01, 0x92}));
    // Worked checksum: 0xB2 + 10 + 0 + 6 + 0x92 = 340 = 0x154, stored low byte first as 0x54,
    // 0x01.
    EXPECT_EQ(bytes(BuildStartMeasurement(0, 6)), (V{0xB2, 10, 0, 0, 0, 0, 6, 0x54, 0x01, 0x92}));
    EXPECT_EQ(bytes(BuildStopMeasurement(7)), (V{0xA6, 9, 0, 0, 0, 7, 0x48, 0x01, 0x92}));
    EXPECT_EQ(bytes(BuildRemoteControl(1, '%')), (V{0xA8, 10, 0, 0, 0, 1, 0x25, 0x6A, 0x01, 0x92}));
    EXPECT_EQ(bytes(BuildRemoteControl(2, '0')), (V{0xA8, 10, 0, 0, 0, 2, 0x30, 0x76, 0x01, 0x92}));
    // The 16-bit count 0x0102 goes low byte first, as 0x02, 0x01.
    EXPECT_EQ(bytes(BuildStartBatch(0, 0x0102, 10, 7)),
              (V{0xB4, 19, 0, 0, 0, 0, 0x02, 0x01, 10, 0, 7, 0, 0, 0, 0, 0, 0x6D, 0x01, 0x92}));
}

// Each type is probed at and beside its limits: 0xB3 passes only 10 and 76 of those tried, 0xB7
// only 145 and 345, 0x81 from 18 up to 10257, 0x94 from 54 up to 15246.
TEST(RemoteFrames, EveryHeadIsCheckedAgainstItsTypesBounds)
{
    const struct {
        std::uint8_t type;
        std::uint32_t length;
        bool allowed;
    } heads[] = {
        {0xB3, 76, true},     {0xB3, 10, true},     {0xB3, 75, false},    {0xB3, 77, false},
        {0xB3, 11, false},    {0xA8, 10, true},
        {0xA8, 9, false},     {0xA6, 10, true},     {0xB2, 11, false},    {0xB4, 10, true},
        {0x81, 17, false},    {0x81, 18, true},     {0x81, 10257, true},  {0x81, 10258, false},
        {0x82, 10258, true},  {0x82, 10257, false}, {0x82, 15246, false}, {0x94, 53, false},
        {0x94, 54, true},     {0x94, 15246, true},  {0x94, 15247, false}, {0x94, 0xFFFFFFFF, false},
        {0xB7, 145, true},    {0xB7, 345, true},    {0xB7, 146, false},   {0xB7, 344, false},
        {0x90, 10, false},    {0x00, 10, false},
    };
    for (const auto &h : heads) {
        // Both checks must pass, so a type that is not received, such as 0x90 or 0x00, fails
        // whatever its length.
        EXPECT_EQ(isReceivedType(h.type) && isAllowedLength(h.type, h.length), h.allowed)
            << std::hex << int(h.type) << " " << std::dec << h.length;
    }
}
