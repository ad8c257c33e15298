#pragma once
// The calibration-factor computation of both averages dialogs, driven by a table: the
// general variant works on 21 elements, the customer variant on 24 (with In, Cd, Au and Pt,
// without W). Everything the two differ in - the element table, the tag presets, the range
// of each matrix row, the default rule of each row element and the order the rules run in -
// is a CalfactorVariant; the steps are one.
//
// From the averages (reference values R and measured values M per sample and element
// column), the result names of the reading file's first reading, its layout byte and the
// analyzer's source flags, it builds two factor matrices F1 and F2 with their row tags and
// the text of globalCalfactors.txt. All arithmetic is single precision.

#include <cstdint>
#include <string>
#include <vector>

class Prompter;

// How an entry of a row is filled when the group factors left it at 0.
struct CalfactorRule {
    const char *element;      // the row element
    const char *group;        // base element of the group whose factor is taken; null: 1.0
    const char *factorOf;     // the element whose factor in that group is taken
    float multiplierBelow5;   // applied to the row after its rule when the layout byte is below 5
};

struct CalfactorRange {
    float min;
    float max;
};

struct CalfactorVariant {
    int size;                                 // elements, samples and tags: 21 or 24
    std::vector<const char *> symbols;        // the element table, by default position
    std::vector<const char *> tags1;          // presets of T1 ("" for none)
    std::vector<const char *> tags2;          // presets of T2
    std::vector<CalfactorRange> ranges;       // by matrix row
    std::vector<CalfactorRule> rules;         // in the order they are applied within a column
    bool unexpectedWithIndex;                 // "Unexpected element [%i] [%s]" instead of "[%s]"

    // The table row of a symbol (exact comparison), -1 for any other.
    int GetElementIndex(const std::string &symbol) const;
};

const CalfactorVariant &generalCalfactors();
const CalfactorVariant &customerCalfactors();

// The base elements of the eight groups, and the order their factors are placed in F1.
inline constexpr const char *kBaseElements[] = {"Pb", "Sn", "Fe", "Ni", "Cu", "Co", "Al", "Ti"};
inline constexpr const char *kGroupFillOrder[] = {"Fe", "Co", "Ni", "Cu", "Al", "Ti", "Sn", "Pb"};
// A group takes the samples whose reference value of its base element is above this.
inline constexpr float kBaseElementThreshold = 45.0f;
inline constexpr float kMinimumDiagonal = 0.8f;
// An entry outside its row's range, once the file is written.
inline constexpr float kMarkedFactor = -999.99f;
// Entries shown as "ERR": the marked ones.
inline constexpr float kShownAsError = -900.0f;

struct CalfactorInput {
    int samples = 0;                          // rows of R and M in use, at most size
    int elementColumns = 0;                   // columns of R and M in use, at most size
    std::vector<std::vector<float>> R;        // size x size, reference values
    std::vector<std::vector<float>> M;        // size x size, measured values
    std::vector<std::string> resultNames;     // of the first reading, trailing blanks removed
    std::uint8_t layout = 5;                  // of the first reading
    std::uint32_t sourceFlags = 0;            // of the file's analyzer information block

    explicit CalfactorInput(int size = 0);
};

struct CalfactorResult {
    int size = 0;
    std::vector<float> F1;                    // size x size, row-major, marked
    std::vector<float> F2;
    std::vector<std::string> T1;
    std::vector<std::string> T2;
    std::string fileText;                     // globalCalfactors.txt, written before the marking

    float f1(int r, int c) const { return F1[std::size_t(r * size + c)]; }
    float f2(int r, int c) const { return F2[std::size_t(r * size + c)]; }
};

// The factors. The input must fit the variant (samples, element columns and result names
// at most its size; callers check and refuse larger inputs). A result name outside the
// element table is reported and the computation goes on.
CalfactorResult ComputeCalfactorMatrices(const CalfactorVariant &variant, const CalfactorInput &input,
                                         Prompter &prompter);

// A factor as the result dialog shows it: "%.3f", or "ERR" for a marked one.
std::string calfactorText(float value);
