/*
 * Checks the array lookups: Find gives the index of an exact, case-sensitive match or -1, Contains
 * and ContainsNoCase answer yes or no, and the sorted word array puts each value in place,
 * duplicates included.
 */
#include "common/string_arrays.h"

#include <gtest/gtest.h>

TEST(StringArrayEx, LookUpsMatchExactlyOrIgnoringCase)
{
    const CStringArrayEx names = {"sample", "Fe", "Sample"};
    // Both spellings are present, so each finds its own index: 2 for "Sample", not the 0 of
    // "sample".
    EXPECT_EQ(names.Find("Sample"), 2);
    EXPECT_EQ(names.Find("sample"), 0);
    EXPECT_EQ(names.Find("SAMPLE"), -1);
    EXPECT_TRUE(names.Contains("Fe"));
    EXPECT_FALSE(names.Contains("fe"));
    EXPECT_TRUE(CStringArrayEx{"DEPTH INDEX"}.ContainsNoCase("depth index"));
    EXPECT_FALSE(names.ContainsNoCase("Fe "));

    const CStringArrayEx none;
    EXPECT_EQ(none.Find(""), -1);
    EXPECT_FALSE(none.Contains(""));
    EXPECT_FALSE(none.ContainsNoCase(""));
}

TEST(SortedWordArray, InsertsInAscendingOrderKeepingDuplicates)
{
    CSortedWordArray numbers;
    numbers.InsertSorted(5);
    EXPECT_EQ(numbers, (CSortedWordArray{5}));
    for (const std::uint16_t n : {1, 9, 0xFFFF, 5, 0})
        numbers.InsertSorted(n);
    EXPECT_EQ(numbers, (CSortedWordArray{0, 1, 5, 5, 9, 0xFFFF})); // unsigned order
    EXPECT_TRUE(numbers.Contains(0xFFFF));
    EXPECT_FALSE(numbers.Contains(2));
}
