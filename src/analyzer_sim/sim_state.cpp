/*
 * Finds areas and readings by address, type, name or identifier (the first match in list order,
 * else null), places images in typed areas, and assembles memory reads with 0xFF where no area
 * lies.
 */
#include "analyzer_sim/sim_state.h"

#include <algorithm>

SimMemoryArea *SimState::findAreaAt(std::uint32_t address, std::uint32_t count)
{
    for (auto &area : areas) {
        if (area.contains(address, count))
            return &area;
    }
    return nullptr;
}

const SimMemoryArea *SimState::findAreaAt(std::uint32_t address, std::uint32_t count) const
{
    for (const auto &area : areas) {
        if (area.contains(address, count))
            return &area;
    }
    return nullptr;
}

SimMemoryArea *SimState::findAreaByType(std::uint8_t type)
{
    // Type 0 marks an area with no R_GET_LIBRARY_ADDRESS type, so it never matches.
    if (type == 0)
        return nullptr;
    for (auto &area : areas) {
        if (area.type == type)
            return &area;
    }
    return nullptr;
}

bool SimState::placeImage(std::uint8_t type, const std::vector<std::uint8_t> &image)
{
    SimMemoryArea *area = findAreaByType(type);
    if (!area || image.size() > area->bytes.size())
        return false;
    // Erasing first keeps bytes of a longer earlier image from surviving: a 10-byte image in a
    // 64-byte area leaves bytes 10..63 at 0xFF and used at 10.
    std::fill(area->bytes.begin(), area->bytes.end(), 0xFF);
    std::copy(image.begin(), image.end(), area->bytes.begin());
    area->used = static_cast<std::uint32_t>(image.size());
    return true;
}

SimMemoryArea *SimState::findAreaByName(const std::string &name)
{
    for (auto &area : areas) {
        if (area.name == name)
            return &area;
    }
    return nullptr;
}

const SimReading *SimState::findReading(std::uint16_t identifier) const
{
    for (const auto &reading : readings) {
        if (reading.identifier == identifier)
            return &reading;
    }
    return nullptr;
}

std::vector<std::uint8_t> SimState::readMemory(std::uint32_t address, std::uint32_t count) const
{
    std::vector<std::uint8_t> out(count, 0xFF);
    const std::uint64_t first = address;
    const std::uint64_t last = first + count;   // exclusive; 64-bit so the top of memory does not wrap
    // Each overlapping area copies only its intersection [from, to), later areas overwriting
    // earlier ones; reading 0x100..0x110 with an area of 0x20 bytes at 0x108 copies area bytes 0-7
    // into out[8-15].
    for (const auto &area : areas) {
        const std::uint64_t areaFirst = area.address;
        const std::uint64_t areaLast = areaFirst + area.bytes.size();
        const std::uint64_t from = std::max(first, areaFirst);
        const std::uint64_t to = std::min(last, areaLast);
        if (from >= to)
            continue;
        std::copy(area.bytes.begin() + static_cast<std::ptrdiff_t>(from - areaFirst),
                  area.bytes.begin() + static_cast<std::ptrdiff_t>(to - areaFirst),
                  out.begin() + static_cast<std::ptrdiff_t>(from - first));
    }
    return out;
}
