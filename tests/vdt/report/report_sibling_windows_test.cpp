// The windows of one file in one VDT (Split Report: one window per reading type) share
// what they know of it: a save from one of them is no change by another program for the
// others, whether the save put a new file in its place or wrote it in place.

#include "changed_reading_file.h"

#include "vdt/report/export_choice.h"
#include "vdt/report/export_file.h"
#include "vdt/report/report_commands.h"

namespace {

ReadingFileBuilder mixedReadings()
{
    ReadingFileBuilder file(5.0f);
    for (std::uint32_t n = 1; n <= 3; ++n)
        file.add(sampleReading(n));
    for (std::uint32_t n = 4; n <= 6; ++n)
        file.add(paintReading(n, 10.0f * static_cast<float>(n)));
    return file;
}

} // namespace

TEST(ReportSiblingWindows, ASaveInOneWindowIsNoChangeForTheOthers)
{
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "written in place" : "a new file put in its place");
        DocFixture alloys;
        DocFixture paints;
        const auto path = alloys.write(mixedReadings(), "mixed.vdt");
        // A second name for the file has a save write it in place.
        if (inPlace)
            std::filesystem::create_hard_link(path, alloys.dir.file("link.vdt"));
        ASSERT_TRUE(alloys.open(path, ALLOY));
        ASSERT_TRUE(paints.open(path, PAINT));
        nextTick();

        ASSERT_TRUE(EndCellEdit(*alloys.list, *alloys.doc, 0, alloys.list->FindColumn("Operator"), "Smith", "Lab"));
        ASSERT_EQ(alloys.doc->OnFileSave({}, {}), SaveResult::Saved);
        ASSERT_TRUE(alloys.prompter.texts().empty());

        // The paint window goes on as before: its rows, the exports that read the file by
        // its name, and its own save, which asks nothing and keeps the other's edit.
        EXPECT_TRUE(paints.doc->CheckFileUnchanged());
        EXPECT_TRUE(paints.list->BuildAllRows());
        ExportChoice all;
        all.m_bAll = true;
        EXPECT_EQ(paints.doc->ExportSpectra(paints.dir.file("s.csv").string(), all, {}), kExportDone);
        HideReadings(*paints.list, *paints.doc, {0});
        EXPECT_EQ(paints.doc->OnFileSave({}, {}), SaveResult::Saved);
        EXPECT_TRUE(paints.prompter.texts().empty());

        DocFixture saved;
        saved.profile.setInt("General", "LoadHiddenRxs", 1);
        ASSERT_TRUE(saved.open(path));
        EXPECT_EQ(saved.cell(0, "Operator"), "Smith");
        const auto bytes = readFileBytes(path);
        EXPECT_EQ(bytes[mixedReadings().build().recordOffsets[3] + 6], 1) << "hidden in the paint window";

        // Save As from the paint window keeps what the alloy window saved, too.
        const auto copy = paints.dir.file("copy.vdt");
        EXPECT_EQ(paints.doc->SaveAs(copy.string(), {}, {}), SaveResult::Saved);
        EXPECT_EQ(readFileBytes(copy), bytes);
    }
}
