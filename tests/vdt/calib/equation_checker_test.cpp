/*
 * Checks CEquationChecker against a small set of names. CheckSyntax colours each character of a
 * row and writes a message to the output bar, for some faults also in a message box. CheckEquation
 * adds name checks through the element-name table and a library lookup, then converts a passing
 * row to postfix and appends it to CEquationBuffer. The fixture loads its table from a tiny
 * elementNames.h in SetUp, and check() supplies the source and the row number 2. Each colour
 * pattern has one letter per character of the row.
 */
#include "common/scripted_prompter.h"
#include "common/text.h"
#include "support/temp_dir.h"
#include "vdt/calib/element_names.h"
#include "vdt/calib/equation_checker.h"
#include "vdt/calib/messages.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// The checks with a small world: Fe, Fe2, Ni, Cu, Cr and Co are the library's names for every
// source (Co only for CD109), and the element-name table numbers Fe, Ni, Cu and Cr.
struct CheckerFixture : ::testing::Test {
    TempDir dir;
    ScriptedPrompter prompter;
    CElementNameTable table;
    std::string outputBar;
    CEquationBuffer buffer;
    RowColours colours;
    // The lookup trims the name first, so tokens that keep their spaces, such as " Fe ", still
    // match. Co is known only for CD109.
    CEquationChecker checker{prompter, table,
                             [](const std::string &name, const std::string &source) {
                                 const std::string n = trim(name);
                                 return n == "Fe" || n == "Fe2" || n == "Ni" || n == "Cu" || n == "Cr"
                                     || (n == "Co" && source == "CD109");
                             },
                             outputBar};

    void SetUp() override
    {
        const auto path = dir.file("elementNames.h").string();
        // Each name line gives a symbol and, after //, its number; END closes the list. Load must
        // return 0.
        std::ofstream(path) << "cElementNames\n{\"Cr\"} // 24\n{\"Fe\"} // 26\n{\"Ni\"} // 28\n{\"Cu\"} // 29\n{\"END\"}\n";
        ASSERT_EQ(table.Load(path, dir.path().string(), prompter), 0);
    }

    int check(const std::string &row, const char *source = "CD109")
    {
        // The 2 becomes the first 16-bit field of each record, as the buffer test shows with rows
        // 1 and 2.
        return checker.CheckEquation(row, source, 2, colours, buffer);
    }
};

std::string bytesOf(std::span<const std::uint8_t> bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

TEST_F(CheckerFixture, SyntaxFaultsInTheirOrder)
{
    struct Case {
        const char *row;
        std::string bar;
        const char *colours; // B dark blue, R red
        bool box;            // the same text in a message box
    } cases[] = {
        {"Fe = Ni +", "The equation can't be ended with +", "BBBBBBBBR", false},
        {"Fe = Ni+Cu - ", "The equation can't be ended with -", "BBBBBBBBBBBRB", false},
        {"Fe = 2^", "The equation can't be ended with ^", "BBBBBBR", false},
        {"Fe Ni", "There must be an '=' operator in the equation", "RRRRR", true},
        {"Fe = Ni = Cu", "Two or more '=' operators found in the equation:\n\nFe = Ni = Cu", "BBBBBBRRRBBB", true},
        {"Fe = 2*-Ni", "Duplicate operators [* -] found in equation:\n\nFe = 2*-Ni", "BBBBBBRRBB", false},
        {"Fe = (Ni + )", "There is no valid data between + and )", "BBBBBBBBBRRR", false},
        {"Fe = (Ni ^ )", "", "BBBBBBBBBBBB", false},
        {"Fe = 2 (Ni)", "A binary operator is expected between the two red characters", "BBBBBRRRBBB", false},
        {"Fe = (Ni) 2", "A binary operator is expected between the two red characters", "BBBBBBBBRRR", false},
        {"Fe = Ni)(Cu", "A binary operator is expected between the two parenthesis", "BBBBBBBRRBB", false},
        {"Fe = ( * Ni)", "'(' is followed by an unexpected character", "BBBBBBBRBBBB", false},
        {"Fe = ((Ni)", "An extra ( parenthesis found", "BBBBBBRBBB", false},
        {"Fe = (Ni))", "An extra ) parenthesis found", "BBBBBBBBBR", false},
        {"Fe = )+( ", "Unexpected '(' character at the end of equation", "BBBBBBBBR", false},
        {"Fe = (-Ni)", "", "BBBBBBBBBB", false},
    };
    // A row passes when no bar text is expected, and the bar then reads Ready. Only the missing
    // and repeated '=' faults also raise a box. "Fe = (Ni ^ )" passes here but is refused later,
    // during conversion.
    for (const auto &c : cases) {
        prompter.clear();
        const int result = checker.CheckSyntax(c.row, colours);
        EXPECT_EQ(result, c.bar.empty() ? kCheckPassed : kCheckFailed) << c.row;
        EXPECT_EQ(outputBar, c.bar.empty() ? "Ready" : c.bar) << c.row;
        EXPECT_EQ(colours.pattern(), c.colours) << c.row;
        EXPECT_EQ(prompter.texts(), c.box ? std::vector<std::string>{c.bar} : std::vector<std::string>{}) << c.row;
    }
}

TEST_F(CheckerFixture, PassedRowsGoIntoTheBufferByteForByte)
{
    ASSERT_EQ(check("Cu = (Fe + Ni) / 2"), kCheckPassed);
    EXPECT_EQ(colours.pattern(), std::string(18, 'B'));
    // Lower-case "cr" is not in the table, so the row fails and adds nothing to the buffer.
    ASSERT_EQ(checker.CheckEquation(" cr=-2*Fe", "FE55", 1, colours, buffer), kCheckFailed); // left side in another case
    ASSERT_EQ(checker.CheckEquation("Cr=-2*Fe", "FE55", 1, colours, buffer), kCheckPassed);
    // Each record holds the row number and the element number as little-endian 16-bit values (Cu
    // 29 = 0x1D, Cr 24 = 0x18), the symbol in four bytes, the postfix length and the postfix. That
    // gives 2+2+4+2+10 = 20 bytes and 2+2+4+2+8 = 18 bytes, 38 in all; -2 is stored as $2.
    const std::string expected = std::string("\x02\x00\x1D\x00" "Cu\0\0" "\x0A\x00" "Fe Ni +2 /", 20) +
                                 std::string("\x01\x00\x18\x00" "Cr\0\0" "\x08\x00" "$2 Fe  *", 18);
    EXPECT_EQ(bytesOf(buffer.body()), expected);
    EXPECT_EQ(buffer.m_wWritePos, 38);
    EXPECT_TRUE(prompter.texts().empty());
}

TEST_F(CheckerFixture, SemanticFaults)
{
    struct Case {
        const char *row;
        const char *bar;
        const char *colours;
    } cases[] = {
        // Left side unknown to the library or to the table: the whole row red, then each
        // token recoloured over itself, its delimiter and one more character.
        {"Co = Fe", "Ready", "RRRRBBB"},
        {"fe = Ni", "Ready", "RRRRBBB"},
        {"Fe = fe + Ni", "Invalid entry in the equation [ fe ]", "BBBBRRRRRBBB"},
        {"Fe = Ni + Zz * 2", "Invalid entry in the equation [ Zz ]", "BBBBBBBBBRRRRRBB"},
        {"Fe = 1.2.3", "Ready", "BBBBBBBBBB"},
    };
    for (const auto &c : cases) {
        const int result = check(c.row, "AM241");
        // Only the 1.2.3 row passes, since these name checks do not refuse a number with two
        // points.
        EXPECT_EQ(result, std::string(c.row) == "Fe = 1.2.3" ? kCheckPassed : kCheckFailed) << c.row;
        EXPECT_EQ(outputBar, c.bar) << c.row;
        EXPECT_EQ(colours.pattern(), c.colours) << c.row;
    }
    // A name the library gives only for another source.
    EXPECT_EQ(check("Fe = Co", "AM241"), kCheckFailed);
    EXPECT_EQ(check("Fe = Co", "CD109"), kCheckPassed);
    EXPECT_TRUE(prompter.texts().empty());

    // A negative left side is reported in a box; the right side is still checked.
    EXPECT_EQ(check("-Fe = Ni + Zz"), kCheckFailed);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Left Hand Side of the equation can't be negative [-Fe]"});
    EXPECT_EQ(outputBar, "Invalid entry in the equation [ Zz]");
    EXPECT_EQ(colours.pattern(), "BBBBBBBBBBRRR");
}

TEST_F(CheckerFixture, FormsTheConverterCannotCarryAreRefused)
{
    struct Case {
        const char *row;
        const char *entry; // the text the output bar names; "" when the row passes
    } cases[] = {
        {"Fe = -Ni + Cu", "-Ni"},
        {"Fe = +Ni", "+Ni"},
        {"Fe = * 2", "* 2"},
        {"Fe = ^Ni", "^Ni"},
        {"Fe = (^Ni)", "(^"},
        {"Fe = (Ni^)", "^)"},
        {"Fe = Ni + ()", "()"},
        {"Fe = Ni) + (Cu", ")"},
        {"Fe = (-Fe2)", "-Fe2"},
        {"Fe =  ", ""},
        {"Fe = .5 * Ni", " .5 "},
        {"Fe = 2 * Ni.5", " Ni.5"},
        {"Fe = 123456789012345678901234567890", " 123456789012345678901234567890"},
        // Every form the converter handles passes.
        {"Fe = (-Ni) + Cu", nullptr},
        {"Fe = 2*(-Ni)", nullptr},
        {"Fe = -2 * Ni", nullptr},
        {"Fe = -(Ni + Cu)", nullptr},
        {"Fe = (-(Ni))", nullptr},
        {"Fe = (-2.5)^2", nullptr},
        {"Fe = 12345678901234567890123456789", nullptr},
        {"Fe = Fe2 * 2", nullptr},
    };
    // Among numbers, 29 digits pass and 30 are refused. A point with no digit before it, or a
    // number joined to a name, is also refused.
    for (const auto &c : cases) {
        // The buffer is reset before each row, so a total length of 0 after a failure shows that
        // this row added nothing.
        buffer.Reset();
        const int result = check(c.row);
        // Only a null entry marks a passing row. The empty entry of "Fe =  " expects a refusal
        // whose bar names nothing between the brackets.
        if (!c.entry) {
            EXPECT_EQ(result, kCheckPassed) << c.row;
            continue;
        }
        EXPECT_EQ(result, kCheckFailed) << c.row;
        EXPECT_EQ(outputBar, std::string("Invalid entry in the equation [") + c.entry + "]") << c.row;
        EXPECT_NE(colours.pattern().find('R'), std::string::npos) << c.row;
        EXPECT_EQ(buffer.m_nTotalLength, 0u) << c.row;
    }
}

TEST_F(CheckerFixture, PostfixLongerThanTheAnalyzerTakesIsRefused)
{
    std::string row = "Fe = Ni";
    // The row starts at 7 characters and grows by 5, so it stops at 7 + 5 × 139 = 702 characters.
    while (row.size() < 700)
        row += " + Ni";
    EXPECT_EQ(check(row), kCheckFailed);
    EXPECT_EQ(outputBar.rfind("Invalid entry in the equation [Ni + Ni", 0), 0u);
    EXPECT_EQ(buffer.m_nTotalLength, 0u);
}

TEST(EquationChecker, TokensAndNumbers)
{
    std::string token;
    // ReadToken returns how many characters it consumed, delimiter included: " Fe " is 4, and the
    // + makes 5. A leading ( is consumed alone with an empty token, and at the end of the text no
    // delimiter is counted.
    EXPECT_EQ(CEquationChecker::ReadToken(" Fe + Ni", token), 5u);
    EXPECT_EQ(token, " Fe ");
    EXPECT_EQ(CEquationChecker::ReadToken("(Ni", token), 1u);
    EXPECT_EQ(token, "");
    EXPECT_EQ(CEquationChecker::ReadToken("Ni", token), 2u);
    // IsNumber accepts the empty text and surrounding spaces but not a sign.
    EXPECT_TRUE(CEquationChecker::IsNumber(""));
    EXPECT_TRUE(CEquationChecker::IsNumber(" 1.2 "));
    EXPECT_FALSE(CEquationChecker::IsNumber("-1"));
}
