// Calibration libraries that break the rules in one way each, built as shared objects for
// the tests (one variant per build):
//   TEST_NO_TABLE_EXPORT  exports GetArrayTableSize only
//   TEST_SHORT_INFO       an information block of 60 bytes
//   TEST_ODD_TABLES       30 entries (so indexes from 30 on have none), an empty serial
//                         number and no sources, a paint table (24) of two and a half
//                         48-byte records, a negative size at 12, and a
//                         bulk AM table (11) whose names carry trailing blanks

#include "vdt/calib/calibration_dll_exports.h"

#include <cstring>
#include <vector>

namespace {

std::vector<std::uint8_t> records(std::initializer_list<const char *> names, std::size_t extra = 0)
{
    std::vector<std::uint8_t> bytes(names.size() * kElementDataSizeV5 + extra, 0);
    std::size_t at = 0;
    for (const char *name : names) {
        std::memcpy(bytes.data() + at, name, std::strlen(name));
        at += kElementDataSizeV5;
    }
    return bytes;
}

struct Library {
    std::vector<std::vector<std::uint8_t>> blocks;
    std::vector<ARRAY_TABLE_ENTRY> entries;

    Library()
    {
#if defined(TEST_ODD_TABLES)
        blocks.resize(30);
        blocks[1].assign(kInformationBlockSizeV5, 0);
        auto paint = records({"Pb", "Zn"}, kElementDataSizeV5 / 2);
        std::memcpy(paint.data() + 2 * kElementDataSizeV5, "Ti", 2);
        blocks[24] = paint;
        blocks[11] = records({"Fe  ", "Ni"});
        blocks[12] = records({"Cu"});
#else
        blocks.resize(kHighestTableIndex + 1);
        blocks[1].assign(kInformationBlockSizeV5, 0);
        std::memcpy(blocks[1].data(), "BROKEN-1", 8);
        blocks[1][kSourceFlagsOffset] = 0x02;
#if defined(TEST_SHORT_INFO)
        blocks[1].resize(60);
#endif
        blocks[24] = records({"Pb"});
#endif
        for (const auto &block : blocks)
            entries.push_back({block.empty() ? nullptr : block.data(), std::int32_t(block.size())});
#if defined(TEST_ODD_TABLES)
        entries[12].size = -5;
#endif
    }
};

const Library &library()
{
    static const Library instance;
    return instance;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) int GetArrayTableSize()
{
    return int(library().entries.size());
}

#if !defined(TEST_NO_TABLE_EXPORT)
__attribute__((visibility("default"))) const ARRAY_TABLE_ENTRY *GetArrayTable()
{
    return library().entries.data();
}
#endif
}
