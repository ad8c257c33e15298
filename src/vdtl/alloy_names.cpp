/*
 * Names new and pasted alloys so they do not clash within the current library, and carries a
 * record's element values over to another element list. MakeUniqueName takes one renaming step and
 * UniqueAlloyName repeats it; both RemapElements overloads find source slots through slotOf.
 */
#include "vdtl/alloy_names.h"

#include "common/text.h"
#include "vdtl/alloy_library.h"

namespace {
constexpr std::size_t kNameLength = kAlloyNameWidth - 1;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The name with "_01" appended, its base cut so that the whole fits the record.
std::string withFirstSuffix(std::string name)
{
    // Adding "_01" could push the name past kNameLength, so the base is cut first; a name already
    // at the limit loses its last three characters.
    if (name.size() + 3 > kNameLength)
        name.resize(kNameLength - 3);
    return name + "_01";
}

int slotOf(const LIBRARY_HEADER &header, int count, const std::array<char, kSymbolWidth> &symbol)
{
    for (int k = 0; k < count; ++k)
        if (fixedFieldText(header.symbols[static_cast<std::size_t>(k)]) == fixedFieldText(symbol))
            return k;
    return -1;
}
} // namespace

std::string MakeUniqueName(const CVDTlAlloyLibrary &library, const std::string &name)
{
    if (library.FindAlloy(name) < 0)
        return name.size() > kNameLength ? name.substr(0, kNameLength) : name;
    const auto underscore = name.rfind('_');
    // Only a last '_' followed by exactly two digits counts as a suffix, so "A_x01" becomes
    // "A_x01_01".
    if (underscore == std::string::npos || name.size() - underscore - 1 != 2 || !isDigit(name[underscore + 1])
        || !isDigit(name[underscore + 2]))
        return withFirstSuffix(name);
    std::string result = name;
    // A suffix "_0d" with d below 9 needs only its last digit raised: "_03" becomes "_04".
    if (name[underscore + 1] == '0' && name[underscore + 2] != '9') {
        ++result[underscore + 2];
        return result;
    }
    // Any other suffix is counted up as a number and cut to two digits, so the name keeps its
    // length: "_99" gives 100, then "_10".
    const int next = (name[underscore + 1] - '0') * 10 + (name[underscore + 2] - '0') + 1;
    const std::string digits = std::to_string(next).substr(0, 2);
    result.replace(underscore + 1, 2, digits);
    return result;
}

std::string UniqueAlloyName(const CVDTlAlloyLibrary &library, const std::string &name)
{
    std::string current = name;
    for (int i = 0; i < library.GetAlloyCount(); ++i) {
        const std::string candidate = MakeUniqueName(library, current);
        // A result equal to its input, ignoring case, means the name was free.
        if (equalsNoCase(candidate, current))
            break;
        current = candidate;
    }
    return current;
}

ALLOY_RECORD RemapElements(const ALLOY_RECORD &record, const LIBRARY_HEADER &from, const LIBRARY_HEADER &to)
{
    ALLOY_RECORD out = record;
    const int fromCount = boundedElementCount(from);
    for (int i = 0; i < boundedElementCount(to); ++i) {
        const int j = slotOf(from, fromCount, to.symbols[static_cast<std::size_t>(i)]);
        // A target slot whose symbol the source lacks gets an empty range; slots past the target's
        // count keep the record's own values.
        out.elements[static_cast<std::size_t>(i)] = j < 0 ? ELEMENT_RANGE{} : record.elements[static_cast<std::size_t>(j)];
    }
    return out;
}

SUPER_ALLOY_RECORD RemapElements(const SUPER_ALLOY_RECORD &record, const LIBRARY_HEADER &from,
                                 const LIBRARY_HEADER &to)
{
    SUPER_ALLOY_RECORD out = record;
    const int fromCount = boundedElementCount(from);
    for (int i = 0; i < boundedElementCount(to); ++i) {
        const int j = slotOf(from, fromCount, to.symbols[static_cast<std::size_t>(i)]);
        out.values[static_cast<std::size_t>(i)] = j < 0 ? 0.0f : record.values[static_cast<std::size_t>(j)];
    }
    return out;
}
