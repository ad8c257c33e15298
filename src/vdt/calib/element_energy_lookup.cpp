#include "common/numeric.h"
#include "vdt/calib/element_energies.h"

#include <cstring>

DEFAULT_ELEMENT LookupDefaultElement(const std::string &symbol)
{
    for (const DEFAULT_ELEMENT &row : kDefaultElements)
        if (std::strncmp(row.symbol, symbol.c_str(), sizeof row.symbol) == 0 && symbol.size() < sizeof row.symbol)
            return row;
    return {};
}

std::int32_t regionLimitOf(float keV)
{
    // The product is taken in single precision, as the limits always were: 6.204 keV
    // gives 620.39996, so 620.
    const float hundredths = keV * 100.0f;
    return saturateToInt(static_cast<double>(hundredths));
}
