/*
 * Checks the text helpers: Windows-1252 to UTF-8 and back, number parsing that reads a leading
 * number and stops, trimming, case-blind comparison and printf-style formatting.
 */
#include "common/text.h"

#include <gtest/gtest.h>

TEST(Text, Cp1252RoundTripsThroughUtf8)
{
    const std::string bytes = {'1', '2', ' ', kPlusMinusByte, ' ', static_cast<char>(0x80), static_cast<char>(0x81)};
    const auto utf8 = cp1252ToUtf8(bytes);
    EXPECT_EQ(utf8, "12 \xC2\xB1 \xE2\x82\xAC\xC2\x81");
    EXPECT_EQ(utf8ToCp1252(utf8), bytes);
    EXPECT_EQ(utf8ToCp1252("\xE4\xB8\xAD"), "?"); // no Windows-1252 form
}

TEST(Text, NumbersIgnoreTheLocaleAndReadLikeTheCLibrary)
{
    struct Case {
        const char *text;
        double value;
    } cases[] = {{"  12.50 ", 12.5}, {"-3.25abc", -3.25}, {"+7", 7}, {"ND", 0}, {"", 0}, {"1.2.3", 1.2}, {"1e2", 100}};
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(textToDouble(c.text), c.value) << c.text;
    EXPECT_EQ(textToInt(" -42x"), -42);
    // Too large for an int, the value comes back as 2147483647.
    EXPECT_EQ(textToInt("99999999999"), 2147483647);
}

TEST(Text, TrimAndCaseHelpers)
{
    EXPECT_EQ(trimRight("Sample  \t"), "Sample");
    EXPECT_EQ(trim("  a b  "), "a b");
    EXPECT_TRUE(equalsNoCase("Alloy_Mode", "ALLOY_MODE"));
    EXPECT_FALSE(equalsNoCase("Fe", "Fe "));
    EXPECT_EQ(formatText("Uknown type recieved = %d", 44), "Uknown type recieved = 44");
}
