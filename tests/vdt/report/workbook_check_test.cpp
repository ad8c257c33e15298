// A finished workbook is read back before it is kept: each way a part can come out of the
// workbook library's unchecked scratch files (cut inside an element, cut at the end of a
// row, empty, missing), an archive part whose checksum does not match and a part whose
// name changed by a byte are told apart from the workbook as written.

#include "support/temp_dir.h"
#include "vdt/report/workbook_check.h"
#include "vdt/report/workbook_sheet.h"

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr const char *kSheet = "xl/worksheets/sheet1.xml";

// The parts of an archive by name, in its order.
std::vector<std::pair<std::string, std::string>> partsOf(const std::filesystem::path &path)
{
    std::vector<std::pair<std::string, std::string>> parts;
    unzFile zip = unzOpen64(path.c_str());
    if (!zip)
        return parts;
    for (int step = unzGoToFirstFile(zip); step == UNZ_OK; step = unzGoToNextFile(zip)) {
        unz_file_info64 info{};
        char name[512] = {};
        unzGetCurrentFileInfo64(zip, &info, name, sizeof name - 1, nullptr, 0, nullptr, 0);
        std::string bytes(info.uncompressed_size, '\0');
        unzOpenCurrentFile(zip);
        unzReadCurrentFile(zip, bytes.data(), static_cast<unsigned>(bytes.size()));
        unzCloseCurrentFile(zip);
        parts.emplace_back(name, std::move(bytes));
    }
    unzClose(zip);
    return parts;
}

// Packs the parts again; the part named `badChecksum` is stored with a checksum that is
// not its own.
void pack(const std::filesystem::path &path, const std::vector<std::pair<std::string, std::string>> &parts,
          const std::string &badChecksum = {})
{
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    for (const auto &[name, bytes] : parts) {
        const bool raw = name == badChecksum;
        ASSERT_EQ(zipOpenNewFileInZip2(zip, name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr,
                                       raw ? 0 : Z_DEFLATED, Z_DEFAULT_COMPRESSION, raw ? 1 : 0),
                  ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())), ZIP_OK);
        ASSERT_EQ(raw ? zipCloseFileInZipRaw(zip, bytes.size(), 0x12345678) : zipCloseFileInZip(zip), ZIP_OK);
    }
    ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

} // namespace

TEST(WorkbookReadBack, TellsACutOrDamagedWorkbookFromTheOneWritten)
{
    TempDir dir;
    const auto written = dir.file("written.xlsx");
    {
        XlsxWorksheet sheet(written.string());
        ASSERT_TRUE(sheet.ok());
        sheet.writeHeader(0, "Reading No");
        sheet.writeHeader(1, "Fe");
        for (int row = 1; row <= 3; ++row) {
            sheet.writeCell(row, 0, std::to_string(row), CellRule::Value, kNoFill);
            sheet.writeCell(row, 1, "70.50", CellRule::Value, kNoFill);
        }
        std::string error;
        ASSERT_TRUE(sheet.close(error)) << error;
    }
    const auto parts = partsOf(written);
    ASSERT_FALSE(parts.empty());

    using Change = std::function<void(std::string &name, std::string &bytes)>;
    struct Case {
        std::string what;
        Change change;
        std::string badChecksum;
        bool whole;
        std::uint64_t cells;
    };
    const Case cases[] = {
        {"as written", {}, {}, true, 8},
        {"the sheet cut inside an element",
         [](std::string &name, std::string &bytes) {
             if (name == kSheet)
                 bytes.resize(bytes.rfind("<row") + 12);
         },
         {}, false, 0},
        {"the sheet without its last row, cut at its end",
         [](std::string &name, std::string &bytes) {
             if (name == kSheet)
                 bytes.erase(bytes.rfind("<row"), bytes.find("</sheetData>") - bytes.rfind("<row"));
         },
         {}, true, 6},
        {"the sheet's columns cut short, its rows whole",
         [](std::string &name, std::string &bytes) {
             if (name == kSheet)
                 bytes.erase(bytes.find("<col ") + 8, 20);
         },
         {}, false, 0},
        {"the sheet cut after its rows",
         [](std::string &name, std::string &bytes) {
             if (name == kSheet)
                 bytes.resize(bytes.find("</sheetData>") + 14);
         },
         {}, false, 0},
        {"an empty part",
         [](std::string &name, std::string &bytes) {
             if (name == "xl/styles.xml")
                 bytes.clear();
         },
         {}, false, 0},
        {"no sheet",
         [](std::string &name, std::string &) {
             if (name == kSheet)
                 name = "xl/worksheets/sheet2.xml";
         },
         {}, false, 0},
        {"a part whose checksum is not its own", {}, "xl/styles.xml", false, 0},
    };
    // Each part's name changed by one byte, every part whole: the names the package gives
    // its parts no longer meet them.
    const struct {
        const char *from;
        const char *to;
    } renames[] = {
        {"xl/workbook.xml", "xl/workbooK.xml"},
        {"xl/styles.xml", "xl/styles.xmm"},
        {"xl/_rels/workbook.xml.rels", "xl/_rels/workbook.xml.relz"},
        {"xl/_rels/workbook.xml.rels", "xl/_rels/workbooK.xml.rels"},
        {"_rels/.rels", "_relz/.rels"},
        {"[Content_Types].xml", "[Content_Types].xmm"},
        {"xl/theme/theme1.xml", "xl/theme/theme1.xml2"},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    for (const auto &r : renames)
        all.push_back({r.to, [r](std::string &name, std::string &) {
                           if (name == r.from)
                               name = r.to;
                       },
                       {}, false, 0});
    for (const auto &c : all) {
        SCOPED_TRACE(c.what);
        auto changed = parts;
        if (c.change)
            for (auto &[name, bytes] : changed)
                c.change(name, bytes);
        const auto path = dir.file("changed.xlsx");
        std::filesystem::remove(path);
        pack(path, changed, c.badChecksum);
        // Read at once, and a byte at a time, so that every mark falls across two reads.
        for (const std::size_t block : {std::size_t(1) << 16, std::size_t(1)}) {
            SCOPED_TRACE(block);
            const WorkbookContents contents = readWorkbookBack(path, block);
            EXPECT_EQ(contents.whole, c.whole);
            if (c.whole) {
                EXPECT_EQ(contents.firstSheetCells, c.cells);
            }
        }
    }

    writeFileBytes(dir.file("not-a-workbook.xlsx"), {'P', 'K', ' ', 'o', 'l', 'd'});
    EXPECT_FALSE(readWorkbookBack(dir.file("not-a-workbook.xlsx")).whole);
}
