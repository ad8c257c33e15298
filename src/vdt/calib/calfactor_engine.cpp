/*
 * Computes two matrices of calibration factors from reference and measured values of reference
 * samples, for one of two fixed element tables: general with 21 elements, customer with 24.
 * ComputeCalfactorMatrices maps each element to its column in the first reading's result list
 * through Positions, and fits a factor for each group and column as a least-squares slope through
 * the origin. It fills the first matrix from those factors and the variant's rules, derives the
 * second from it, and writes both as file text. Only after that are out-of-range values in the
 * returned matrices replaced by a marker. generalCalfactors and customerCalfactors return static
 * variants.
 */
#include "vdt/calib/calfactor_engine.h"

#include "common/prompter.h"
#include "common/text.h"
#include "vdt/calib/messages.h"
#include "vdt/report/cell_text.h"

#include <array>
#include <cstring>

namespace {

constexpr std::size_t kGroups = std::size(kBaseElements);

std::string tagOf(const std::string &name)
{
    return "/*" + name + "*/";
}

// The positions of the variant's elements: their table rows, until the first reading
// names them elsewhere.
class Positions {
public:
    // Every element starts at its own table row, so an element the first reading does not name
    // keeps that position.
    explicit Positions(const CalfactorVariant &variant) : m_variant(variant), m_position(std::size_t(variant.size))
    {
        for (int i = 0; i < variant.size; ++i)
            m_position[std::size_t(i)] = i;
    }
    // Returns -1 for a symbol the variant does not list.
    int of(const char *symbol) const
    {
        const int row = m_variant.GetElementIndex(symbol);
        return row < 0 ? -1 : m_position[std::size_t(row)];
    }
    void set(int row, int position) { m_position[std::size_t(row)] = position; }

private:
    const CalfactorVariant &m_variant;
    std::vector<int> m_position;
};

// Gives -1 for a name that is not a base element.
int groupIndex(const char *base)
{
    for (std::size_t b = 0; b < kGroups; ++b)
        if (std::strcmp(kBaseElements[b], base) == 0)
            return int(b);
    return -1;
}

} // namespace

// Exact, case-sensitive match on the first symbol found; -1 when none matches.
int CalfactorVariant::GetElementIndex(const std::string &symbol) const
{
    for (int i = 0; i < size; ++i)
        if (symbol == symbols[std::size_t(i)])
            return i;
    return -1;
}

// Both tables are size by size and zero-filled, indexed by sample and then by position, as the
// fitting loop reads them.
CalfactorInput::CalfactorInput(int size)
    : R(std::size_t(size), std::vector<float>(std::size_t(size), 0.0f)),
      M(std::size_t(size), std::vector<float>(std::size_t(size), 0.0f))
{
}

std::string calfactorText(float value)
{
    // Values below kShownAsError show the marker message instead of a number; the others show
    // three decimals.
    return value >= kShownAsError ? fixedText(value, 3) : std::string(msg::kMarkedFactor);
}

CalfactorResult ComputeCalfactorMatrices(const CalfactorVariant &variant, const CalfactorInput &input,
                                         Prompter &prompter)
{
    const int N = variant.size;
    // Row-major: with N = 21, row 2 and column 3 give index 45.
    const auto at = [N](int r, int c) { return std::size_t(r * N + c); };
    CalfactorResult result;
    result.size = N;
    result.T1.assign(variant.tags1.begin(), variant.tags1.end());
    result.T2.assign(variant.tags2.begin(), variant.tags2.end());

    // Positions and tags from the first reading's result list.
    Positions position(variant);
    const int count = static_cast<int>(input.resultNames.size());
    // Names past the first N are ignored. An unknown name still replaces the tags at its index,
    // but moves no element's position.
    for (int i = 0; i < count && i < N; ++i) {
        const std::string &name = input.resultNames[std::size_t(i)];
        const int row = variant.GetElementIndex(name);
        if (row < 0) {
            prompter.show(PromptIcon::Warning, variant.unexpectedWithIndex
                                                   ? formatText(msg::kUnexpectedElementAt, i, name.c_str())
                                                   : formatText(msg::kUnexpectedElement, name.c_str()));
        } else {
            position.set(row, i);
        }
        result.T1[std::size_t(i)] = tagOf(name);
        // The second tag list differs from the first only where Pb becomes Re.
        result.T2[std::size_t(i)] = result.T1[std::size_t(i)] == "/*Pb*/" ? "/*Re*/" : result.T1[std::size_t(i)];
    }

    // Group factors: the least-squares slope through the origin of reference against
    // measured, over the samples rich in the group's base element.
    std::array<std::vector<float>, kGroups> G;
    for (std::size_t b = 0; b < kGroups; ++b) {
        G[b].assign(std::size_t(N), 0.0f);
        const int base = position.of(kBaseElements[b]);
        for (int k = 0; k < input.elementColumns; ++k) {
            float sxy = 0.0f;
            float sxx = 0.0f;
            // Only samples whose reference value at the base element exceeds the threshold count,
            // and only where both values are positive. With x 2 and 4 against y 3 and 5, sxy is
            // 26, sxx is 20, and the slope is 1.3.
            for (int s = 0; s < input.samples; ++s) {
                if (base < 0 || !(input.R[std::size_t(s)][std::size_t(base)] > kBaseElementThreshold))
                    continue;
                const float x = input.M[std::size_t(s)][std::size_t(k)];
                const float y = input.R[std::size_t(s)][std::size_t(k)];
                if (x > 0.0f && y > 0.0f) {
                    sxy += x * y;
                    sxx += x * x;
                }
            }
            // A group without a qualifying sample, or whose base element has no position, gives 0
            // in that column.
            G[b][std::size_t(k)] = sxx != 0.0f ? sxy / sxx : 0.0f;
        }
    }
    // 0 for an element without a position.
    const auto factor = [&](const char *group, const char *element) {
        const int p = position.of(element);
        return p < 0 ? 0.0f : G[std::size_t(groupIndex(group))][std::size_t(p)];
    };

    // The first matrix: the groups' factors in their base element's column, then the
    // defaults, the layout multipliers and the diagonal minimum.
    std::vector<float> &F1 = result.F1;
    F1.assign(std::size_t(N * N), 0.0f);
    // Each base element's column receives its group's whole factor vector, one row per position.
    for (const char *base : kGroupFillOrder) {
        const int c = position.of(base);
        for (int r = 0; r < N; ++r)
            F1[at(r, c)] = G[std::size_t(groupIndex(base))][std::size_t(r)];
    }
    for (int c = 0; c < N; ++c) {
        for (const CalfactorRule &rule : variant.rules) {
            const int r = position.of(rule.element);
            // Rules only fill cells still at 0: from the named group's factor of the rule's factor
            // element, or 1 when the rule names no group.
            if (F1[at(r, c)] == 0.0f)
                F1[at(r, c)] = rule.group ? factor(rule.group, rule.factorOf) : 1.0f;
            // The multiplier applies to every cell of the rule's row, filled now or earlier. For
            // Zr at layout 4, a filled 1.1 becomes 0.88.
            if (input.layout < 5)
                F1[at(r, c)] *= rule.multiplierBelow5;
        }
    }
    // The floor comes after the multipliers, so no diagonal value ends below kMinimumDiagonal.
    for (int c = 0; c < N; ++c)
        if (F1[at(c, c)] < kMinimumDiagonal)
            F1[at(c, c)] = kMinimumDiagonal;

    // The second matrix, and the rows a Cd-109 analyzer without Am-241 does not use.
    std::vector<float> &F2 = result.F2;
    // The copy is taken after the diagonal floor, so F2 shares it except in the rows reset to 1
    // below.
    F2 = F1;
    const auto setRow = [&](std::vector<float> &F, const char *element) {
        const int r = position.of(element);
        for (int c = 0; c < N; ++c)
            F[at(r, c)] = 1.0f;
    };
    for (const char *element : {"Pb", "Zn", "Cu"})
        setRow(F2, element);
    if ((input.sourceFlags & 0x02) && !(input.sourceFlags & 0x04)) {
        for (const char *element : {"Sn", "Sb", "Pd"}) {
            setRow(F1, element);
            setRow(F2, element);
        }
    }

    // The file takes the factors as computed; the dialog shows what lies outside each row's
    // range marked, except in the Al column.
    const auto writeMatrix = [&](const std::vector<float> &F, const std::vector<std::string> &tags) {
        // Each row is its tag, a tab, every value with three decimals followed by ",\t", then
        // '\r'.
        for (int r = 0; r < N; ++r) {
            result.fileText += tags[std::size_t(r)];
            result.fileText += '\t';
            for (int c = 0; c < N; ++c) {
                result.fileText += fixedText(F[at(r, c)], 3);
                result.fileText += ",\t";
            }
            result.fileText += '\r';
        }
    };
    // The text is built before the marking below, so the file always holds the unmarked factors.
    writeMatrix(F1, result.T1);
    // Two line breaks written as "\r\n" through a text stream, which turns each '\n' into
    // "\r\n".
    result.fileText += "\r\r\n\r\r\n";
    writeMatrix(F2, result.T2);

    const int al = position.of("Al");
    // Each row is checked against the range of its table row. In the general variant row 0 allows
    // 0.75 to 1.5, so 1.6 is replaced. When Al has no position, no column is exempt.
    for (std::vector<float> *F : {&F1, &F2}) {
        for (int r = 0; r < N; ++r) {
            const CalfactorRange &range = variant.ranges[std::size_t(r)];
            for (int c = 0; c < N; ++c) {
                float &v = (*F)[at(r, c)];
                if (c != al && (v < range.min || v > range.max))
                    v = kMarkedFactor;
            }
        }
    }
    return result;
}

const CalfactorVariant &generalCalfactors()
{
    // Built on the first call and shared by every later caller. Each rule gives the element, its
    // group and factor element (null for a default of 1), and the multiplier for layouts below 5.
    // The final false keeps the position out of unexpected-name warnings.
    static const CalfactorVariant variant{
        21,
        {"Sb", "Sn", "Pd", "Ag", "Al", "Mo", "Nb", "Zr", "Bi", "Pb", "Se",
         "W",  "Zn", "Cu", "Ni", "Co", "Fe", "Mn", "Cr", "V",  "Ti"},
        {"/*Sb*/", "/*Sn*/", "/*Pd*/", "/*Ag*/", "/*Al*/", "/*Mo*/", "/*Nb*/", "/*Zr*/", "/*Bi*/", "/*Pb*/", "/*Se*/",
         "/*W*/",  "/*Zn*/", "/*Cu*/", "/*Ni*/", "/*Co*/", "/*Fe*/", "/*Mn*/", "/*Cr*/", "/*V*/",  "/*Ti*/"},
        {"/*Sb*/", "/*Sn*/", "/*Pd*/", "/*Ag*/", "/*Al*/", "/*Mo*/", "/*Nb*/", "/*Zr*/", "/*Bi*/", "/*Re*/", "/*Se*/",
         "/*W*/",  "/*Ta*/", "/*Hf*/", "/*Ni*/", "/*Co*/", "/*Fe*/", "/*Mn*/", "/*Cr*/", "/*V*/",  "/*Ti*/"},
        {{0.75f, 1.5f}, {0.75f, 2.1f},  {0.8f, 1.15f},  {0.8f, 1.15f},  {0.8f, 1.15f},  {0.75f, 1.25f}, {0.75f, 1.45f},
         {0.7f, 1.25f}, {0.9f, 1.4f},   {0.9f, 1.45f},  {0.8f, 1.45f},  {0.8f, 1.25f},  {0.8f, 1.25f},  {0.8f, 1.35f},
         {0.8f, 1.25f}, {0.75f, 1.25f}, {0.7f, 1.4f},   {0.65f, 1.25f}, {0.75f, 1.25f}, {0.75f, 1.25f}, {0.75f, 1.25f}},
        {{"Sn", "Cu", "Sn", 1.0f}, {"Sb", nullptr, nullptr, 1.0f}, {"Se", nullptr, nullptr, 1.0f},
         {"Pd", nullptr, nullptr, 1.0f}, {"Ag", nullptr, nullptr, 1.0f}, {"Al", nullptr, nullptr, 1.0f},
         {"Mo", "Ni", "Mo", 1.0f}, {"Nb", "Ni", "Nb", 1.0f}, {"Zr", "Ti", "Zr", 0.8f}, {"Bi", "Cu", "Bi", 1.0f},
         {"Pb", "Cu", "Pb", 1.3f}, {"W", "Ni", "Ni", 1.0f}, {"Zn", "Cu", "Zn", 1.0f}, {"Cu", "Fe", "Cu", 1.0f},
         {"Ni", "Ni", "Ni", 1.0f}, {"Co", "Ni", "Co", 1.0f}, {"Fe", "Fe", "Fe", 1.0f}, {"Mn", "Fe", "Mn", 1.0f},
         {"Cr", "Fe", "Cr", 1.0f}, {"V", "Fe", "V", 1.0f}, {"Ti", "Ni", "Ti", 1.0f}},
        false,
    };
    return variant;
}

const CalfactorVariant &customerCalfactors()
{
    // The final true puts the position into unexpected-name warnings. The symbols, ranges and
    // rules all have 24 entries, and the tag lists are padded with empty strings to the same
    // length.
    static const CalfactorVariant variant{
        24,
        {"Sb", "Sn", "In", "Cd", "Pd", "Ag", "Al", "Mo", "Nb", "Zr", "Bi", "Pb",
         "Se", "Au", "Pt", "Zn", "Cu", "Ni", "Co", "Fe", "Mn", "Cr", "V",  "Ti"},
        // The tags start as the general variant's 21; the first reading's names replace them.
        {"/*Sb*/", "/*Sn*/", "/*Pd*/", "/*Ag*/", "/*Al*/", "/*Mo*/", "/*Nb*/", "/*Zr*/", "/*Bi*/", "/*Pb*/", "/*Se*/",
         "/*W*/",  "/*Zn*/", "/*Cu*/", "/*Ni*/", "/*Co*/", "/*Fe*/", "/*Mn*/", "/*Cr*/", "/*V*/",  "/*Ti*/", "", "", ""},
        {"/*Sb*/", "/*Sn*/", "/*Pd*/", "/*Ag*/", "/*Al*/", "/*Mo*/", "/*Nb*/", "/*Zr*/", "/*Bi*/", "/*Re*/", "/*Se*/",
         "/*W*/",  "/*Ta*/", "/*Hf*/", "/*Ni*/", "/*Co*/", "/*Fe*/", "/*Mn*/", "/*Cr*/", "/*V*/",  "/*Ti*/", "", "", ""},
        {{0.75f, 1.5f},  {0.75f, 2.1f},  {0.8f, 1.5f},   {0.8f, 1.5f},   {0.8f, 1.5f},   {0.75f, 1.25f},
         {0.75f, 1.45f}, {0.8f, 1.25f},  {0.9f, 1.4f},   {0.7f, 1.25f},  {0.8f, 1.5f},   {0.8f, 1.5f},
         {0.8f, 1.25f},  {0.8f, 1.35f},  {0.8f, 1.25f},  {0.75f, 1.25f}, {0.7f, 1.4f},   {0.65f, 1.25f},
         {0.75f, 1.25f}, {0.75f, 1.25f}, {0.75f, 1.25f}, {0.75f, 1.25f}, {0.75f, 1.25f}, {0.75f, 1.25f}},
        {{"Sn", "Cu", "Sn", 1.0f}, {"Sb", nullptr, nullptr, 1.0f}, {"In", nullptr, nullptr, 1.0f},
         {"Cd", nullptr, nullptr, 1.0f}, {"Au", nullptr, nullptr, 1.0f}, {"Pt", nullptr, nullptr, 1.0f},
         {"Se", nullptr, nullptr, 1.0f}, {"Pd", nullptr, nullptr, 1.0f}, {"Ag", nullptr, nullptr, 1.0f},
         {"Al", nullptr, nullptr, 1.0f}, {"Mo", "Ni", "Mo", 1.0f}, {"Nb", "Ni", "Nb", 1.0f},
         {"Zr", "Ti", "Zr", 0.8f}, {"Bi", "Cu", "Bi", 1.0f}, {"Pb", "Cu", "Pb", 1.3f}, {"Zn", "Cu", "Zn", 1.0f},
         {"Cu", "Fe", "Cu", 1.0f}, {"Ni", "Ni", "Ni", 1.0f}, {"Co", "Ni", "Co", 1.0f}, {"Fe", "Fe", "Fe", 1.0f},
         {"Mn", "Fe", "Mn", 1.0f}, {"Cr", "Fe", "Cr", 1.0f}, {"V", "Fe", "V", 1.0f}, {"Ti", "Ni", "Ti", 1.0f}},
        true,
    };
    return variant;
}
