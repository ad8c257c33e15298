#pragma once
// Float-to-integer conversion for numbers read from files and the wire, where a plain
// conversion of an out-of-range value or NaN would be undefined.

#include <cstdint>
#include <limits>

// Truncates toward zero, clamps to the 32-bit range and gives 0 for NaN.
inline std::int32_t saturateToInt(double v)
{
    if (v != v)
        return 0;
    if (v >= 2147483647.0)
        return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}
