#pragma once
// Calibration tables made in code: an analyzer information block, tables of 48-byte
// records, and a CCalTableImage holding a list of such entries as a .vde file keeps them.

#include "common/byte_writer.h"
#include "vdt/calib/cal_table_image.h"

#include <initializer_list>
#include <stdexcept>
#include <vector>

using TableBytes = std::vector<std::uint8_t>;

// 300 bytes: the serial number at 0, the source bits at 84.
inline TableBytes calInfoBlock(const char *serial, std::uint32_t sources)
{
    ByteWriter w;
    w.fixedText(serial, 84);
    w.u32(sources);
    w.zeros(300 - w.size());
    return w.take();
}

// One record per name; record i's region runs from low + i * step to that plus width.
inline TableBytes calRecords(std::initializer_list<const char *> names, std::int32_t low = 100,
                             std::int32_t step = 0, std::int32_t width = 100)
{
    ByteWriter w;
    for (const char *name : names) {
        w.fixedText(name, 16);
        w.i32(low);
        w.i32(low + width);
        w.zeros(24);
        low += step;
    }
    return w.take();
}

// The entries as the image of a document: header "VLAC" with their count, list, data.
inline void putCalTables(CCalTableImage &tables, const std::vector<TableBytes> &entries)
{
    tables.header() = {'V', 'L', 'A', 'C', 1, 2, 3, 4, std::uint8_t(entries.size()), 0, 9, 9};
    ByteWriter image;
    for (const TableBytes &e : entries) {
        image.u32(0xDEADBEEF); // the pointers of a file mean nothing
        image.u32(std::uint32_t(e.size()));
    }
    for (const TableBytes &e : entries)
        image.bytes(e);
    std::fill(tables.image().begin(), tables.image().end(), 0);
    std::copy(image.bytes().begin(), image.bytes().end(), tables.image().begin());
    if (!tables.RebuildPointers())
        throw std::runtime_error("tables do not fit");
}
