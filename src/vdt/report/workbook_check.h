#pragma once
// Reads a finished workbook back as its readers would, before it may take its file's
// name. The workbook library writes each part of the workbook into scratch files of its
// own and never checks those writes: one that fails leaves a part cut short (inside an
// element, or, for the sheet, at the end of a row), which the library then packs as if it
// were whole and reports success. Only reading the workbook back shows it.

#include <cstddef>
#include <cstdint>
#include <filesystem>

struct WorkbookContents {
    // Every part came out of the archive whole (as long as the archive's directory says,
    // and with its checksum), and every XML part is one whole, well-formed document (the
    // first worksheet's rows are only counted, below).
    bool whole = false;
    // The cells (<c> elements) of the first worksheet; 0 when it has none or is missing.
    std::uint64_t firstSheetCells = 0;
};

// What the workbook at path holds, read with minizip's unzip and the expat parser.
WorkbookContents readWorkbookBack(const std::filesystem::path &path);
// The same, reading blockBytes of a part at a time (the tests read one byte at a time, so
// that every mark looked for falls across two reads).
WorkbookContents readWorkbookBack(const std::filesystem::path &path, std::size_t blockBytes);
