/*
 * Keeps a sink's bytes in a vector: write appends, and writeAt overwrites in place.
 */
#include "readings/byte_sink.h"

#include <algorithm>

bool MemorySink::write(std::span<const std::uint8_t> bytes)
{
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return true;
}

bool MemorySink::writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes)
{
    // The end is compared as size minus offset, so an offset plus length that would overflow is
    // refused. A range reaching past the end is refused without any change.
    if (offset > m_bytes.size() || bytes.size() > m_bytes.size() - offset)
        return false;
    std::copy(bytes.begin(), bytes.end(), m_bytes.begin() + static_cast<std::ptrdiff_t>(offset));
    return true;
}
