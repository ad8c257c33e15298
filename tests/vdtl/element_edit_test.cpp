/*
 * Drives the element and version edit helpers against a one-library CVDTlAlloyLibrary built by the
 * fixture. It checks what each typed text stores, what the cell then shows and which messages
 * reach the prompter. Each case builds its own prompter and library, so a stored value or message
 * from one case cannot leak into the next.
 */
#include "vdtl_fixture.h"

#include "common/text.h"
#include "vdtl/element_edit.h"
#include "vdtl/messages.h"

#include <gtest/gtest.h>

TEST(ElementEdit, TypedValuesAndWhatTheyStore)
{
    struct Case {
        const char *typed;
        int column;             // 1 minimum, 2 maximum
        std::int16_t stored;    // the slot's value afterwards
        const char *cell;       // the cell afterwards
        const char *message;
    };
    // Cr starts at 10.00 to 20.00.
    const Case cases[] = {
        {"12.345", 1, 1234, "12.35", nullptr},
        {"0.29", 1, 29, "0.29", nullptr},
        {"0.015", 1, 1, "0.01", nullptr},
        {"20", 1, 2000, "20.00", nullptr},          // a minimum equal to the maximum
        {"20.01", 1, 1000, "10.00", msg::kMinimumAboveMaximum},
        {"100", 2, 10000, "100.00", nullptr},
        {"100.01", 2, 2000, "20.00", nullptr},       // with the message below
        {"9.99", 2, 2000, "20.00", msg::kMaximumBelowMinimum},
        {"-3", 1, 0, "0.00", nullptr},               // a negative minimum stores 0
        {"abc", 1, 0, "0.00", nullptr},
    };
    // Normal alloy ranges are kept in hundredths, so 10.00 is 1000. "12.345" stores 1234 while the
    // cell shows 12.35, and "0.015" stores 1. A refused value leaves the slot at its old 1000 or
    // 2000 and shows that again.
    for (const auto &c : cases) {
        ScriptedPrompter prompter;
        CVDTlAlloyLibrary set(prompter);
        addLibrary(set, LibraryKind::Normal, "x.alb", {alloyNamed("A", 1000, 2000)});
        const std::string shown = c.column == 1 ? "10.00" : "20.00";
        // Slot 2 is Cr. The shown text is passed alongside the typed text because an edit equal to
        // what the cell already shows stores nothing.
        const auto result = applyElementEdit(set, 0, 2, c.column, c.typed, shown, prompter);
        const auto range = set.GetAlloy(0).elements[2];
        EXPECT_EQ(c.column == 1 ? range.min : range.max, c.stored) << c.typed;
        EXPECT_EQ(result.cellText, c.cell) << c.typed;
        // Above 100.00 the expected message is built from the format with 100.0 as the limit, not
        // taken as a fixed text from the case table.
        if (std::string(c.typed) == "100.01")
            EXPECT_EQ(prompter.texts(), (std::vector<std::string>{formatText(msg::kConcentrationTooHigh, 100.0)}));
        else
            EXPECT_EQ(prompter.texts(), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{})
                << c.typed;
    }
    EXPECT_EQ(formatText(msg::kConcentrationTooHigh, 100.0), "Element Concentration cannot be more than 100.00");
}

TEST(ElementEdit, UnchangedTextStoresNothing)
{
    ScriptedPrompter prompter;
    CVDTlAlloyLibrary set(prompter);
    addLibrary(set, LibraryKind::SuperAlloy, "s.slb", {}, {superNamed("IN718", 18.456f)});
    set.SetModified(false);
    // Typing the shown text stores nothing, so the unrounded 18.456 survives even though 18.46
    // differs from it, and the modified flag stays clear.
    auto result = applyElementEdit(set, 0, 2, 1, "18.46", "18.46", prompter);
    EXPECT_FALSE(result.changed);
    EXPECT_EQ(set.GetSuperAlloy(0).values[2], 18.456f);
    EXPECT_FALSE(set.IsModified());

    // Super alloy values are floats, and here 150 is accepted with no message, unlike the 100.00
    // limit on normal ranges.
    result = applyElementEdit(set, 0, 2, 1, "150", "18.46", prompter);
    EXPECT_TRUE(result.changed);
    EXPECT_EQ(result.cellText, "150.00");
    EXPECT_EQ(set.GetSuperAlloy(0).values[2], 150.0f);
    EXPECT_TRUE(prompter.texts().empty());

    set.SetModified(false);
    // "4.00" leaves the library unmodified, while "5.5" sets the flag and comes back with two
    // decimals.
    EXPECT_EQ(applyVersionEdit(set, "4.00"), "4.00");
    EXPECT_FALSE(set.IsModified());
    EXPECT_EQ(applyVersionEdit(set, "5.5"), "5.50");
    EXPECT_TRUE(set.IsModified());
}

TEST(ElementEdit, SourcesFromTheList)
{
    // A selection yields both a bit value and a space-terminated list of names. A selection that
    // gives 0 is named NOSOURCE.
    EXPECT_EQ(sourcesOfSelection({1, 0}).sources, 0);
    EXPECT_EQ(sourcesOfSelection({1, 0}).text, "NOSOURCE ");
    EXPECT_EQ(sourcesOfSelection({1, 3}).sources, 5);
    EXPECT_EQ(sourcesOfSelection({1, 3}).text, "FE55 AM241 ");
    EXPECT_EQ(sourcesOfSelection({6}).sources, 32);
    EXPECT_EQ(sourcesLineText(0), "NOSOURCE");
    EXPECT_EQ(sourcesLineText(0x0A), "CD109  XRTUBE  ");
}
