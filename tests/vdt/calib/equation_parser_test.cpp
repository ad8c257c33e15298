/*
 * ToPostfix turns an infix equation into the analyzer's postfix text, and ToInfix reads such text
 * back fully parenthesised. A negative operand is stored with a $ prefix, and a negated group
 * becomes 0 minus the group. The read-back shows the grouping the postfix encodes, for example
 * Ni+Cu-Co as Ni + (Cu - Co) but Ni-Cu+Co as (Ni - Cu) + Co.
 */
#include "vdt/calib/equation_parser.h"

#include <gtest/gtest.h>

TEST(EquationParser, PostfixAsTheAnalyzerStoresIt)
{
    struct Case {
        const char *infix;
        const char *postfix;
        const char *readBack;
    } cases[] = {
        {"Fe", "Fe  ", "Fe"},
        {"2", "2 ", "2"},
        {"Fe+Ni", "Fe Ni  +", "(Fe + Ni)"},
        {"(Fe+Ni)/2", "Fe Ni +2 /", "((Fe + Ni) / 2)"},
        {"(-2)*Fe", "$2 Fe  *", "((-2) * Fe)"},
        {"(-Fe)*2", "$Fe 2 *", "((-Fe) * 2)"},
        {"-(Fe+Ni)", "0 Fe Ni +-", "(0 - (Fe + Ni))"},
        {"Ni+Cu-Co", "Ni Cu Co  -+", "(Ni + (Cu - Co))"},
        {"Ni*Cu/Co", "Ni Cu Co  /*", "(Ni * (Cu / Co))"},
        {"Ni-Cu+Co", "Ni Cu -Co  +", "((Ni - Cu) + Co)"},
        {"-2.5*Fe", "$2.5 Fe  *", "((-2.5) * Fe)"},
        {"Fe^2+1.2.3", "Fe 2 ^1.2.3 +", "((Fe ^ 2) + 1.2.3)"},
        {"2*(-Ni)+Cu", "2 $Ni *Cu  +", "((2 * (-Ni)) + Cu)"},
        {"(Cr+Mo)*(Fe-Ni)", "Cr Mo +Fe Ni -*", "((Cr + Mo) * (Fe - Ni))"},
        {"Compton*2", "Compton 2 *", "(Compton * 2)"},
    };
    const CEquationParser parser;
    for (const auto &c : cases) {
        const std::string postfix = parser.ToPostfix(c.infix);
        EXPECT_EQ(postfix, c.postfix) << c.infix;
        EXPECT_EQ(parser.ToInfix(postfix, postfix.size()), c.readBack) << c.infix;
    }
}

TEST(EquationParser, ReadBackOfMalformedTexts)
{
    const CEquationParser parser;
    // An operator short of operands combines empty texts.
    EXPECT_EQ(parser.ToInfix("Ni ^", 4), "( ^ Ni)");
    EXPECT_EQ(parser.ToInfix("+", 1), "( + )");
    EXPECT_EQ(parser.ToInfix("", 0), "");
    // Only the given length is read.
    EXPECT_EQ(parser.ToInfix("Fe Ni  +", 3), "Fe");
    // A length past the end of the text stops at the text's end.
    EXPECT_EQ(parser.ToInfix("Fe", 99), "Fe");
    // A point that follows no digit is dropped on the way to the analyzer.
    EXPECT_EQ(parser.ToPostfix(".5"), "5 ");
}
