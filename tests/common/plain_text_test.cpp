/*
 * Checks the byte scrambling of text buffers and the digits-and-points test used on report text.
 */
#include "common/plain_text.h"

#include <gtest/gtest.h>

#include <array>

TEST(ScrambleText, TwiceRestoresATextWithoutTheKeyByte)
{
    std::string text = "Secret key";
    text += '\0';
    text += "tail";
    const auto original = text;
    // The scramble stops at the first NUL, so only the 10 bytes before it change, and that count
    // is returned.
    EXPECT_EQ(ScrambleText(text, 0x1F), 10u);
    EXPECT_NE(text.substr(0, 10), original.substr(0, 10));
    EXPECT_EQ(text.substr(10), original.substr(10)); // the NUL and what follows stay
    ScrambleText(text, 0x1F);
    EXPECT_EQ(text, original);
}

TEST(ScrambleText, AByteEqualToTheKeyEndsTheSecondPass)
{
    std::array<std::uint8_t, 6> buffer = {'a', 'b', 'K', 'c', 0, 'z'};
    // The 'K' at index 2 scrambles to 0, so this pass runs to the NUL at 4 but the next stops at
    // 2.
    EXPECT_EQ(ScrambleText(buffer, 'K'), 4u);
    EXPECT_EQ(buffer[2], 0);
    EXPECT_EQ(ScrambleText(buffer, 'K'), 2u);
    EXPECT_EQ(buffer, (std::array<std::uint8_t, 6>{'a', 'b', 0, 'c' ^ 'K', 0, 'z'}));
}

TEST(ScrambleText, StopsAtTheEndOfABufferWithoutNul)
{
    std::array<char, 8> guarded = {'a', 'b', 'c', 'd', 'X', 'X', 'X', 'X'};
    // With no NUL in the four-byte span the pass ends at the span's end, and the guard bytes stay.
    EXPECT_EQ(ScrambleText(std::span<char>(guarded.data(), 4), 0x20), 4u);
    EXPECT_EQ(std::string(guarded.data(), 8), "ABCDXXXX");
    EXPECT_EQ(ScrambleText(std::span<char>(), 0x20), 0u);
}

TEST(ReportText, IsNumericAcceptsDigitsAndPointsOnly)
{
    // An empty text counts as numeric; signs, exponents, letters, spaces and commas do not.
    struct Case {
        const char *text;
        bool numeric;
    } cases[] = {{"", true}, {"0123456789", true}, {"1.2.3", true}, {".", true},
                 {"-1", false}, {"1e5", false}, {"12a", false}, {" 1", false}, {"1,5", false}};
    for (const auto &c : cases)
        EXPECT_EQ(IsNumeric(c.text), c.numeric) << '"' << c.text << '"';
    EXPECT_TRUE(IsDigitOrPoint('.'));
    EXPECT_FALSE(IsDigitOrPoint('/'));
    EXPECT_FALSE(IsDigitOrPoint(':'));
}
