// The calibration-factor engine of both variants against cases worked out on their own,
// and the rules that decide single entries.

#include "calfactor_cases.h"

#include "common/scripted_prompter.h"
#include "common/text.h"
#include "vdt/report/cell_text.h"

#include <gtest/gtest.h>

namespace {

CalfactorInput inputOf(const CalfactorCase &c)
{
    const int N = c.engineVariant().size;
    CalfactorInput input(N);
    input.samples = static_cast<int>(c.samples.size());
    input.elementColumns = static_cast<int>(c.names.size());
    for (std::size_t s = 0; s < c.samples.size(); ++s)
        for (std::size_t k = 0; k < c.names.size(); ++k) {
            input.R[s][k] = static_cast<float>(textToDouble(c.samples[s].R[k]));
            input.M[s][k] = static_cast<float>(textToDouble(c.samples[s].M[k]));
        }
    input.resultNames = c.names;
    input.layout = std::uint8_t(c.layout);
    input.sourceFlags = c.flags;
    return input;
}

// A small input of the general variant in default order: one sample rich in each base
// element (60 of it, 5 of everything else), every measured value the reference value
// divided by `factor`, so that every group's factors are `factor`.
CalfactorInput smallInput(float factor = 1.0f)
{
    const CalfactorVariant &v = generalCalfactors();
    CalfactorInput input(v.size);
    input.resultNames.assign(v.symbols.begin(), v.symbols.end());
    input.elementColumns = v.size;
    int s = 0;
    for (const char *base : kBaseElements) {
        for (int k = 0; k < v.size; ++k) {
            const float r = k == v.GetElementIndex(base) ? 60.0f : 5.0f;
            input.R[std::size_t(s)][std::size_t(k)] = r;
            input.M[std::size_t(s)][std::size_t(k)] = r / factor;
        }
        ++s;
    }
    input.samples = s;
    return input;
}

int pos(const char *symbol)
{
    return generalCalfactors().GetElementIndex(symbol);
}

// The text of one entry of the file: the row with the tag (its first matrix), the column.
std::string fileEntry(const std::string &text, const std::string &tag, int column)
{
    std::size_t at = text.find(tag + "\t");
    if (at == std::string::npos)
        return {};
    at += tag.size() + 1;
    for (int c = 0; c < column; ++c)
        at = text.find(",\t", at) + 2;
    return text.substr(at, text.find(',', at) - at);
}

} // namespace

TEST(CalfactorEngine, BothVariantsGiveTheWorkedOutFile)
{
    for (const char *stem : {"calfactor_general", "calfactor_customer"}) {
        SCOPED_TRACE(stem);
        const CalfactorCase c = loadCalfactorCase(stem);
        ScriptedPrompter prompter;
        const CalfactorResult result = ComputeCalfactorMatrices(c.engineVariant(), inputOf(c), prompter);
        EXPECT_EQ(result.fileText, goldenText(stem));
        if (c.variant == "customer") {
            // W has no place in the customer table; its row keeps its tag all the same.
            EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Unexpected element [11] [W]"});
            EXPECT_EQ(result.T1[11], "/*W*/");
            EXPECT_EQ(result.T1[21], "");
        } else {
            EXPECT_TRUE(prompter.prompts().empty());
            EXPECT_EQ(result.T2[6], "/*Re*/"); // Pb is the first reading's seventh result
        }
    }
}

TEST(CalfactorEngine, FileLayoutSeparatesRowsWithABareCarriageReturn)
{
    ScriptedPrompter prompter;
    const CalfactorResult result = ComputeCalfactorMatrices(generalCalfactors(), smallInput(), prompter);
    const std::string &text = result.fileText;
    const auto gap = text.find("\r\r\n\r\r\n");
    ASSERT_NE(gap, std::string::npos);
    EXPECT_EQ(std::count(text.begin(), text.begin() + std::ptrdiff_t(gap), '\r'), 21);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
    EXPECT_EQ(text.substr(0, 20), "/*Sb*/\t1.000,\t1.000,");
    EXPECT_EQ(text.substr(gap + 6, 7), "/*Sb*/\t");
    EXPECT_EQ(text.back(), '\r');
}

TEST(CalfactorEngine, GroupsTakeOnlySamplesAboveTheThreshold)
{
    ScriptedPrompter prompter;
    CalfactorInput input = smallInput(2.0f);
    // The Fe sample at exactly 45.0 is not rich enough; the Fe group is empty and its
    // column takes the defaults.
    input.R[2][std::size_t(pos("Fe"))] = 45.0f;
    const CalfactorResult result = ComputeCalfactorMatrices(generalCalfactors(), input, prompter);
    // Every other group's factors are 2, above each row's range: marked in memory, kept in
    // the file.
    EXPECT_EQ(result.f1(pos("Cr"), pos("Ni")), kMarkedFactor);
    EXPECT_EQ(fileEntry(result.fileText, "/*Cr*/", pos("Ni")), "2.000");
    // With no Fe group, G[Fe] is 0: the Fe column's Cr entry stays 0 after its default.
    EXPECT_EQ(result.f1(pos("Cr"), pos("Fe")), kMarkedFactor); // 0 lies below the range
    EXPECT_EQ(result.f1(pos("Sb"), pos("Fe")), 1.0f);
    // The Al column is never marked.
    EXPECT_EQ(result.f1(pos("Cr"), pos("Al")), 2.0f);
}

TEST(CalfactorEngine, RowRulesMultipliersDiagonalAndSourceRule)
{
    struct Case {
        const char *name;
        std::uint8_t layout;
        std::uint32_t flags;
        float zr, pb, sn;
    };
    // Factors 1.1 everywhere from the groups; Zr and Pb rows get their multipliers below
    // layout 5; a Cd-109 analyzer without Am-241 sets the Sn, Sb and Pd rows to 1.
    const Case cases[] = {
        {"layout 5", 5, 0, 1.1f, 1.1f, 1.1f},
        {"layout 4", 4, 0, 1.1f * 0.8f, 1.1f * 1.3f, 1.1f},
        {"Cd-109 only", 5, 0x02, 1.1f, 1.1f, 1.0f},
        {"Cd-109 and Am-241", 5, 0x06, 1.1f, 1.1f, 1.1f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPrompter prompter;
        CalfactorInput input = smallInput(1.1f);
        input.layout = c.layout;
        input.sourceFlags = c.flags;
        const CalfactorResult result = ComputeCalfactorMatrices(generalCalfactors(), input, prompter);
        const int col = pos("Fe");
        EXPECT_EQ(fileEntry(result.fileText, "/*Zr*/", 0), fixedText(c.zr, 3));
        EXPECT_EQ(fileEntry(result.fileText, "/*Pb*/", col), fixedText(c.pb, 3));
        EXPECT_FLOAT_EQ(result.f2(pos("Sn"), col), c.sn);
        EXPECT_EQ(result.f2(pos("Cu"), col), 1.0f); // Pb, Zn and Cu rows of F2
        EXPECT_EQ(result.f2(pos("Zn"), 3), 1.0f);
    }
}

TEST(CalfactorEngine, RangeEdgesAndDiagonalMinimum)
{
    ScriptedPrompter prompter;
    // Factors of exactly 1.25: the top of most ranges, which is not marked.
    CalfactorResult result = ComputeCalfactorMatrices(generalCalfactors(), smallInput(1.25f), prompter);
    EXPECT_EQ(result.f1(pos("Cr"), pos("Ni")), 1.25f);
    EXPECT_EQ(result.f1(pos("Cu"), pos("Ni")), 1.25f);
    EXPECT_EQ(result.f1(pos("Pd"), pos("Ni")), kMarkedFactor); // Pd's top is 1.15
    EXPECT_EQ(calfactorText(result.f1(pos("Pd"), pos("Ni"))), "ERR");
    EXPECT_EQ(calfactorText(1.25f), "1.250");

    // Factors of 0.5: the diagonal is raised to 0.8, which lies inside Fe's range.
    result = ComputeCalfactorMatrices(generalCalfactors(), smallInput(0.5f), prompter);
    EXPECT_EQ(result.f1(pos("Fe"), pos("Fe")), 0.8f);
    EXPECT_EQ(result.f1(pos("Ni"), pos("Fe")), kMarkedFactor);
    EXPECT_EQ(fileEntry(result.fileText, "/*Fe*/", 0), "0.500");
}

TEST(CalfactorEngine, ResultNamesOutsideTheTable)
{
    ScriptedPrompter prompter;
    CalfactorInput input = smallInput();
    input.resultNames[3] = "Ru";
    ComputeCalfactorMatrices(generalCalfactors(), input, prompter);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Unexpected element [Ru]"});

    ScriptedPrompter customer;
    CalfactorInput wide(24);
    wide.resultNames = {"Fe", "W"};
    const CalfactorResult result = ComputeCalfactorMatrices(customerCalfactors(), wide, customer);
    EXPECT_EQ(customer.texts(), std::vector<std::string>{"Unexpected element [1] [W]"});
    EXPECT_EQ(result.T1[1], "/*W*/");
    EXPECT_EQ(result.T2[1], "/*W*/");
}
