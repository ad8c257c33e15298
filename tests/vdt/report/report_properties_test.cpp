/*
 * Tests for reading a report file's properties. ReadReportProperties reads the header of a reading
 * file into ReportPropertiesInfo: the reading count, download date, format version, analyser
 * serial number and CPU version. It returns false, with one message, for an unsupported file
 * version or a missing file. A file cut short after its version reads as zeros.
 * ShortFileNameForProperties shortens long paths for display.
 */
#include "common/scripted_prompter.h"
#include "support/reading_file_builder.h"
#include "support/temp_dir.h"
#include "vdt/report/report_properties.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Builds a file of the given version holding readings 1..n, with a known download date, an
// analyser information block that starts with a serial number, and a version text made of
// zero-separated strings. The CPU version is expected to be the first of those strings.
ReadingFileBuilder fileWithHeader(float version, int readings)
{
    ReadingFileBuilder file(version);
    for (int n = 1; n <= readings; ++n)
        file.add(sampleReading(static_cast<std::uint32_t>(n)));
    ReadingFileHeaderBlock &header = file.header();
    header.header.downloadDate = makeOleDateTime({2004, 5, 6, 14, 3, 0});
    // The analyser block's size depends on the version, and zero fill ends the copied serial
    // number.
    std::vector<std::uint8_t> info(analyzerInfoSize(version), 0);
    std::memcpy(info.data(), "SN-4711", 7);
    file.analyzerInfo(info);
    std::memcpy(header.versionText.data(), "2.31\0G17\0F05", 12);
    return file;
}

} // namespace

TEST(ReportProperties, ShowsWhatTheHeaderSays)
{
    // Both supported header layouts must give the same properties.
    for (const float version : {5.0f, 4.0f}) {
        TempDir dir;
        ScriptedPrompter prompter;
        const auto path = fileWithHeader(version, 12).writeTo(dir.file("run.vdt"));
        ReportPropertiesInfo info;
        ASSERT_TRUE(ReadReportProperties(path.string(), info, prompter)) << version;
        EXPECT_EQ(info.readingCount, 12u);
        // The download date is shown as year-month-day hours:minutes, without seconds.
        EXPECT_EQ(info.downloadDate, "2004-05-06 14:03");
        EXPECT_EQ(info.formatVersion, version);
        EXPECT_EQ(info.serialNo, "SN-4711");
        // After 100 bytes of analyzer information in a 4.0 header, after 300 in a 5.0 one.
        EXPECT_EQ(info.cpuVersion, "2.31") << version;
        EXPECT_TRUE(prompter.prompts().empty());
    }
}

TEST(ReportProperties, OtherVersionsAndMissingFilesGetTheirMessages)
{
    TempDir dir;
    ScriptedPrompter prompter;
    ReadingFileBuilder old(1.0f);
    old.add(sampleReading(1));
    ReportPropertiesInfo info;
    // A version 1.0 file is refused, and the message names both the file's version and the current
    // one.
    EXPECT_FALSE(ReadReportProperties(old.writeTo(dir.file("old.vdt")).string(), info, prompter));
    ASSERT_EQ(prompter.prompts().size(), 1u);
    EXPECT_EQ(prompter.prompts()[0].text,
              "This operaton can not be performed on file version 1.00.\r\nConvert the file to current version [5.00]");
    EXPECT_EQ(prompter.prompts()[0].icon, PromptIcon::Information);

    // Clearing the prompter lets the next count cover only the missing-file case.
    prompter.clear();
    // A path with no file behind it fails with exactly one message.
    EXPECT_FALSE(ReadReportProperties(dir.file("missing.vdt").string(), info, prompter));
    EXPECT_EQ(prompter.prompts().size(), 1u);
}

TEST(ReportProperties, AShortFileReadsAsZeros)
{
    TempDir dir;
    ScriptedPrompter prompter;
    const auto path = dir.file("short.vdt");
    writeFileBytes(path, {0x00, 0x00, 0xA0, 0x40}); // the float 5.0 and nothing else
    ReportPropertiesInfo info;
    // A file with only its version still counts as read.
    ASSERT_TRUE(ReadReportProperties(path.string(), info, prompter));
    EXPECT_EQ(info.readingCount, 0u);
    EXPECT_EQ(info.serialNo, "");
    EXPECT_EQ(info.cpuVersion, "");
    // A zero OLE date is day 0, which is 30 December 1899.
    EXPECT_EQ(info.downloadDate, "1899-12-30 00:00");
}

TEST(ReportProperties, LongPathsAreShortenedInTheMiddle)
{
    const struct {
        std::string path;
        std::string shown;
    } cases[] = {
        {"/data/2004/May/site/reading.vdt", "/data/.../reading.vdt"},
        {"/data/2004/May/site/readin.vdt", "/data/2004/May/site/readin.vdt"}, // 30 characters
        {"/data/a-very-long-folder-name.vdt", "/data/.../a-very-long-folder-name.vdt"},
        {"relative-name-without-any-folder.vdt", "relative-name-without-any-folder.vdt"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ShortFileNameForProperties(c.path), c.shown) << c.path;
}
