// The reading file the remote control writes: new files and continued ones read back the way
// VDT reads them, the header and the table byte for byte, refused files and readings, and
// writes that fail part-way.

#include "common/scripted_prompter.h"
#include "common/text.h"
#include "readings/reading_layout.h"
#include "support/file_size_limit.h"
#include "support/full_disk.h"
#include "support/read_only_folder.h"
#include "support/reading_file_builder.h"
#include "vdtr/download_fixtures.h"
#include "vdtr/download_session.h"
#include "vdtr/messages.h"
#include "vdtr/remote_mode_names.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <sys/stat.h>

namespace {

std::uint32_t u32At(const std::vector<std::uint8_t> &bytes, std::size_t at)
{
    std::uint32_t value = 0;
    readU32At(bytes, at, value);
    return value;
}

// memcpy reinterprets the stored bits as a float without breaking aliasing rules. Values such as
// 5.0 can then be compared exactly.
float f32At(const std::vector<std::uint8_t> &bytes, std::size_t at)
{
    const std::uint32_t bits = u32At(bytes, at);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

struct SessionRig : ::testing::Test {
    // Members are built in order, so prompter and path exist before the session that is given
    // both.
    TempDir dir;
    ScriptedPrompter prompter;
    std::filesystem::path path = dir.file("run.vdt");
    CDownloadSession session{prompter, path.string()};

    void SetUp() override
    {
        // A fixed clock makes the header's download date known in advance.
        session.now = [] { return CivilDateTime{2024, 3, 4, 5, 6, 7}; };
        session.SetAnalyzerInfo(analyzerInfo("XR-5021"));
    }
    // A file of the same analyzer with two readings, a print header and a hidden column.
    BuiltReadingFile writeExisting(const std::string &analyzer = "XR-5021")
    {
        // Returns the built file as well, so tests can compare its old readings and its table
        // offset with what the session writes.
        ReadingFileBuilder builder(5.0f);
        builder.analyzerInfo(infoBlockOf(analyzer)).printHeader("ACME Labs").hiddenColumns({"Sample"});
        builder.add(sampleReading(1)).add(paintReading(2, 1.5f));
        builder.writeTo(path);
        return builder.build();
    }
};

} // namespace

TEST_F(SessionRig, ANewFileIsAReadingFileAtOnceAndAfterEachReading)
{
    // Start alone writes a file that reads back clean: the header followed by an empty 7-byte
    // table.
    ASSERT_TRUE(session.Start());
    auto file = readBack(path);
    EXPECT_EQ(file.bytes.size(), kReadingFileHeaderSize + 7) << "the header and an empty table";
    EXPECT_EQ(readingFileProblem(file), "");

    SyntheticReading alloy = sampleReading(7);
    // One empty spectrum, so the head counts one spectrum.
    alloy.spectra.push_back({});
    const auto first = bodyOf(alloy);
    ASSERT_TRUE(session.AddReading(first));
    file = readBack(path);
    ASSERT_EQ(readingFileProblem(file), "");
    // Each record is a head followed by the body as received, and the table comes right after the
    // last record. Its offset is header size plus head size plus body size.
    EXPECT_EQ(file.header.header.tableOffset, kReadingFileHeaderSize + READING_HEAD_SIZE + first.size());
    ASSERT_EQ(file.heads.size(), 1u);
    EXPECT_EQ(file.heads[0].readingNumber, 7);
    EXPECT_EQ(file.heads[0].readingType, ALLOY);
    EXPECT_EQ(file.heads[0].spectraCount, 1);
    EXPECT_EQ(file.heads[0].hidden, 0);
    EXPECT_EQ(file.bodies[0], first) << "the body exactly as it came";

    // The header as the download writes it.
    const auto &b = file.bytes;
    // The version is at offsets 0 and 8 as float 5.0 and the table offset at 175. The analyzer
    // information starts at 187, its version text at 487 and the extra bytes at 502, as the checks
    // below compare them.
    EXPECT_EQ(f32At(b, 0), 5.0f);
    EXPECT_EQ(u32At(b, 4), 0x11220000u) << "+0 zero, +2 0x1122";
    EXPECT_EQ(f32At(b, 8), 5.0f);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(&b[26])), "5.00");
    EXPECT_EQ(u32At(b, 73), 1u);
    EXPECT_EQ(u32At(b, 175), file.header.header.tableOffset);
    EXPECT_EQ(u32At(b, 179), 0u);
    EXPECT_EQ(b[183], 2);
    CivilDateTime stamp;
    // The download date decodes back to the fixed clock's time.
    ASSERT_TRUE(oleDateToCivil(file.header.header.downloadDate.date, stamp));
    EXPECT_EQ(stamp, (CivilDateTime{2024, 3, 4, 5, 6, 7}));
    const auto info = analyzerInfo("XR-5021");
    EXPECT_TRUE(std::equal(info.info.begin(), info.info.end(), b.begin() + 187));
    EXPECT_TRUE(std::equal(info.versionText.begin(), info.versionText.end(), b.begin() + 487));
    EXPECT_TRUE(std::equal(info.extra.begin(), info.extra.end(), b.begin() + 502));

    const auto second = bodyOf(paintReading(8, 2.0f));
    ASSERT_TRUE(session.AddReading(second));
    file = readBack(path);
    ASSERT_EQ(readingFileProblem(file), "");
    EXPECT_EQ(file.bodies, (std::vector<std::vector<std::uint8_t>>{first, second}));
    // User fields before data names within a reading; no column hidden.
    EXPECT_EQ(file.table.dataFields, (NameList{"Operator", "Sample", "Depth Index"}));
    EXPECT_EQ(file.table.results, (NameList{"Fe", "Ni", "Pb"}));
    EXPECT_TRUE(file.table.hidden.empty());
    // One block per reading type, in reading order. The paint block lists only Depth Index as its
    // data field.
    ASSERT_EQ(file.table.blocks.size(), 2u);
    EXPECT_EQ(file.table.blocks[0].type, ALLOY);
    EXPECT_EQ(file.table.blocks[1].type, PAINT);
    EXPECT_EQ(file.table.blocks[1].dataFields, NameList{"Depth Index"});
    EXPECT_TRUE(prompter.prompts().empty());
}

TEST_F(SessionRig, AFileOfTheSameAnalyzerGoesOnWhereItsTableWas)
{
    const BuiltReadingFile old = writeExisting();
    // CheckAnalyzer accepts a file from the same analyzer. Start then counts its two readings and
    // puts the next record where the table began, so only the table is written over.
    ASSERT_TRUE(session.CheckAnalyzer(path.string()));
    ASSERT_TRUE(session.Start());
    EXPECT_EQ(session.readingCount(), 2u);
    EXPECT_EQ(session.nextReadingPosition(), old.tableOffset);

    const auto body = bodyOf(sampleReading(3));
    ASSERT_TRUE(session.AddReading(body));
    const auto file = readBack(path);
    ASSERT_EQ(readingFileProblem(file), "");
    ASSERT_EQ(file.bodies.size(), 3u);
    // Every byte from the end of the header to the old table offset is unchanged.
    EXPECT_TRUE(std::equal(old.bytes.begin() + kReadingFileHeaderSize, old.bytes.begin() + old.tableOffset,
                           file.bytes.begin() + kReadingFileHeaderSize))
        << "the readings that were there stay as they were";
    EXPECT_EQ(file.bodies[2], body);
    EXPECT_EQ(fixedFieldText(file.header.printHeader), "ACME Labs") << "the rest of the header is kept";
    // The names are gathered again from every reading, the download's way.
    EXPECT_EQ(file.table.dataFields, (NameList{"Operator", "Sample", "Depth Index"}));
    // The old table's hidden Sample column is not carried over.
    EXPECT_TRUE(file.table.hidden.empty());
}

TEST_F(SessionRig, AFileRewrittenByAnotherProgramIsScannedAgain)
{
    ASSERT_TRUE(session.Start());
    ASSERT_TRUE(session.AddReading(bodyOf(sampleReading(1))));
    // VDT saves the file in between, with other readings and a longer table.
    const BuiltReadingFile saved = writeExisting();
    const auto body = bodyOf(sampleReading(3));
    ASSERT_TRUE(session.AddReading(body));
    const auto file = readBack(path);
    ASSERT_EQ(readingFileProblem(file), "");
    ASSERT_EQ(file.bodies.size(), 3u);
    EXPECT_TRUE(std::equal(saved.bytes.begin() + kReadingFileHeaderSize, saved.bytes.begin() + saved.tableOffset,
                           file.bytes.begin() + kReadingFileHeaderSize));
    EXPECT_EQ(file.bodies[2], body);

    // A file that can no longer be continued ends the download.
    writeFileBytes(path, std::vector<std::uint8_t>(600, 0));
    EXPECT_FALSE(session.AddReading(body));
    EXPECT_FALSE(session.started());
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"VDT\nInvalid File"});
    EXPECT_EQ(readFileBytes(path), std::vector<std::uint8_t>(600, 0));
}

TEST_F(SessionRig, AShorterTableLeavesNothingOfTheLongerOneBehind)
{
    ReadingFileBuilder builder(5.0f);
    // A 3000-character hidden name makes the old table far longer than the new one. The rewrite
    // must cut the file so no old bytes follow the new table, which readingFileProblem checks by
    // reading the table to the end of the file.
    builder.analyzerInfo(infoBlockOf("XR-5021")).add(sampleReading(1)).hiddenColumns({std::string(3000, 'H')});
    builder.writeTo(path);
    ASSERT_TRUE(session.Start());
    ASSERT_TRUE(session.AddReading(bodyOf(paintReading(2, 1.0f))));
    const auto file = readBack(path);
    EXPECT_EQ(readingFileProblem(file), "");
    EXPECT_LT(file.bytes.size(), builder.build().bytes.size());
}

TEST_F(SessionRig, OnlyAFileOfAnotherAnalyzerIsRefused)
{
    struct Case {
        const char *onFile;     // nullptr: no file
        const char *connected;
        bool accepted;
    };
    // An empty name on either side is accepted. Only two names that differ are refused, with a box
    // naming both.
    const Case cases[] = {
        {nullptr, "XR-5021", true},
        {"XR-5021", "XR-5021", true},
        {"", "XR-5021", true},
        {"XR-9999", "", true},
        {"XR-9999", "XR-5021", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.onFile ? c.onFile : "(none)") + " / " + c.connected);
        std::filesystem::remove(path);
        if (c.onFile)
            writeExisting(c.onFile);
        prompter.clear();
        session.SetAnalyzerInfo(analyzerInfo(c.connected));
        EXPECT_EQ(session.CheckAnalyzer(path.string()), c.accepted);
        if (c.accepted) {
            EXPECT_TRUE(prompter.prompts().empty());
        } else {
            ASSERT_EQ(prompter.texts().size(), 1u);
            EXPECT_EQ(prompter.texts()[0], "The selected file contains data from another analyzer.\nPlease select a "
                                           "different file to continue\n\nAnalyzer on File = XR-9999\nAnalyzer "
                                           "Connected = XR-5021");
        }
    }
    // A folder in the file's place cannot be read.
    prompter.clear();
    // A folder at the path is refused with a short box.
    EXPECT_FALSE(session.CheckAnalyzer(dir.path().string()));
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Error opening file"});
}

TEST_F(SessionRig, AReadingOfAnUnlistedModeIsFiledUnderTypeMinusOne)
{
    ASSERT_TRUE(session.Start());
    SyntheticReading reading = sampleReading(4);
    // SUPER_PREC_TEACH_MODE is not in the download's map, so the head stores type 0xFF and the
    // table block -1. Its results still go into the table.
    reading.modeId = SUPER_PREC_TEACH_MODE;
    ASSERT_TRUE(session.AddReading(bodyOf(reading)));
    const auto file = readBack(path);
    ASSERT_EQ(readingFileProblem(file), "");
    EXPECT_EQ(file.heads[0].readingType, 0xFF);
    ASSERT_EQ(file.table.blocks.size(), 1u);
    EXPECT_EQ(file.table.blocks[0].type, -1);
    EXPECT_EQ(file.table.blocks[0].results, (NameList{"Fe", "Ni"}));
    // Once for the names, once for the head.
    EXPECT_EQ(prompter.texts(), std::vector<std::string>(2, "[VDT]\nUnknown type recieved = 28"));
}

TEST(DownloadReadingType, TheDownloadsOwnMap)
{
    // Several modes share one type, and any mode not listed, from 0 to 1000 here, gives -1.
    const std::pair<std::int32_t, std::int32_t> cases[] = {
        {1, 0}, {3, 0}, {6, 1}, {38, 1}, {5, 2}, {34, 2}, {29, -1}, {7, 3}, {12, 3}, {4, 4}, {33, 4},
        {43, 4}, {30, 6}, {31, 7}, {32, 7}, {39, 10}, {42, 13}, {0, -1}, {28, -1}, {44, -1}, {1000, -1},
    };
    for (const auto &[mode, type] : cases)
        EXPECT_EQ(DownloadReadingTypeOf(mode), type) << "mode " << mode;
    // RemoteGroupName still calls 29 ALLOY although the download's map gives it -1, so the two
    // lookups are separate.
    EXPECT_EQ(RemoteGroupName(29), "ALLOY");
    EXPECT_EQ(RemoteGroupName(1000), "Unexpected") << "no teach variants in the remote control's copy";
}

TEST_F(SessionRig, ReadingsThatDoNotHoldTogetherAreRefused)
{
    ASSERT_TRUE(session.Start());
    ASSERT_TRUE(session.AddReading(bodyOf(sampleReading(1))));
    const auto before = readFileBytes(path);
    const auto good = bodyOf(sampleReading(2));
    // Copies the good body and overwrites four bytes at the given offset, leaving the good body as
    // it was.
    auto patched = [&](std::size_t at, std::uint32_t value) {
        auto body = good;
        std::memcpy(&body[at], &value, 4);
        return body;
    };
    // Reads the u32 at offset 28 of the good body and uses it as the place of the user-field
    // count. Setting that byte to 100 counts fields past the body's end.
    auto userCountAt = [&] { return u32At(good, 28); };
    const struct {
        const char *what;
        std::vector<std::uint8_t> body;
    } cases[] = {
        {"length field above the bytes", patched(0, std::uint32_t(good.size() + 10))},
        {"length field below the bytes", patched(0, std::uint32_t(good.size() - 10))},
        {"shorter than a body header", std::vector<std::uint8_t>(good.begin(), good.begin() + 40)},
        {"results outside", patched(24, std::uint32_t(good.size() - 4))},
        {"data block outside", patched(16, 0xFFFFFFF0u)},
        {"user fields counted past the end", [&] {
             auto body = good;
             body[userCountAt()] = 100;
             return body;
         }()},
    };
    // Each broken body is refused with one box before any byte is written, so the file and the
    // count stay as they were.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        prompter.clear();
        EXPECT_FALSE(session.AddReading(c.body));
        EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Invalid or corrupt reading found!"});
        EXPECT_EQ(readFileBytes(path), before);
        EXPECT_EQ(session.readingCount(), 1u);
    }
}

TEST_F(SessionRig, AFailedWriteLeavesTheFileAsItWasAndDoesNotCount)
{
    ASSERT_TRUE(session.Start());
    ASSERT_TRUE(session.AddReading(bodyOf(sampleReading(1))));
    const auto before = readFileBytes(path);
    const auto body = bodyOf(sampleReading(2));
    // The limit falls inside the record, or inside the table that follows it.
    const std::size_t recordEnd = u32At(before, 175) + READING_HEAD_SIZE + body.size();
    for (const std::size_t limit : {before.size() + 10, recordEnd + 3}) {
        SCOPED_TRACE(limit);
        prompter.clear();
        {
            // The limit lasts only for this block, so the AddReading after the loop has room
            // again.
            FileSizeLimit full(limit);
            EXPECT_FALSE(session.AddReading(body));
        }
        EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Write data to disk failed\nPlease abort and try again\n"
                                                             "Cause: 27\nFile too large"});
        EXPECT_EQ(readFileBytes(path), before);
        EXPECT_EQ(session.readingCount(), 1u);
    }
    ASSERT_TRUE(session.AddReading(body)) << "the download goes on once there is room";
    const auto file = readBack(path);
    EXPECT_EQ(readingFileProblem(file), "");
    // The refused reading's names were not kept: the table lists only Operator and Sample.
    EXPECT_EQ(file.table.dataFields, (NameList{"Operator", "Sample"})) << "the refused reading left no names";
    EXPECT_EQ(file.bodies.size(), 2u);
}

namespace {

// A reading the disk has no room for, appended to a file VDT saved (a print header, a
// hidden column, its own table) in `folder`: the file stays exactly as it was, every byte
// and its time, also where the download's own header and table would differ from the
// file's, and the box gives the system's reason (`error`). The room must be taken before an
// old byte is written. Once there is room again the download goes on.
// setRoom(false) takes the room away, setRoom(true) gives it back; true when that worked.
void appendWithoutRoom(SessionRig &rig, const std::filesystem::path &folder, int error,
                       const std::function<bool(bool)> &setRoom)
{
    // Every header written carries another time, as a real clock's would.
    int seconds = 0;
    // Each header write asks the clock and gets the next second, wrapping at 60. A header
    // rewritten by mistake would therefore differ from the saved one.
    rig.session.now = [&seconds] { return CivilDateTime{2024, 3, 4, 5, 6, seconds++ % 60}; };
    SyntheticReading large = sampleReading(3);
    // Three spectra of 2048 channel values each make the body larger than three 4096-byte blocks.
    for (int s = 0; s < 3; ++s) {
        SyntheticSpectrum spectrum;
        for (int i = 0; i < 2048; ++i)
            spectrum.channels.push_back((i * 7919 + s * 104729) % 65521);
        large.spectra.push_back(spectrum);
    }
    const auto body = bodyOf(large);
    ASSERT_GT(body.size(), 3 * 4096u) << "more than the last block of the file can still take";

    const auto file = folder / "saved.vdt";
    ReadingFileBuilder builder(5.0f);
    builder.analyzerInfo(infoBlockOf("XR-5021")).printHeader("ACME Labs").hiddenColumns({"Sample"});
    builder.add(sampleReading(1)).add(paintReading(2, 1.5f)).writeTo(file);
    // Start continues the builder's file, whose print header, hidden column and table all differ
    // from what the download writes.
    rig.session.SetPath(file.string());
    ASSERT_TRUE(rig.session.Start());
    const auto before = readFileBytes(file);
    // The file's time is kept so it can be compared later, to the nanosecond.
    struct stat was {};
    ::stat(file.c_str(), &was);

    // Room is given back before any check, so a failed check cannot leave the disk without room.
    ASSERT_TRUE(setRoom(false));
    EXPECT_FALSE(rig.session.AddReading(body));
    ASSERT_TRUE(setRoom(true));
    // The box carries the system's error number and its strerror text.
    EXPECT_EQ(rig.prompter.texts(),
              std::vector<std::string>{formatText(msg::kWriteDataFailedWhy, error, std::strerror(error))});
    EXPECT_EQ(readFileBytes(file), before);
    struct stat now {};
    ::stat(file.c_str(), &now);
    // Equal times show that the failed append never wrote to the file.
    EXPECT_TRUE(now.st_mtim.tv_sec == was.st_mtim.tv_sec && now.st_mtim.tv_nsec == was.st_mtim.tv_nsec)
        << "the file looks written";
    EXPECT_EQ(rig.session.readingCount(), 2u);

    ASSERT_TRUE(rig.session.AddReading(body));
    const auto after = readBack(file);
    EXPECT_EQ(readingFileProblem(after), "");
    ASSERT_EQ(after.bodies.size(), 3u);
    EXPECT_EQ(after.bodies[2], body);
}

} // namespace

TEST_F(SessionRig, AReadingThatFindsTheDiskFullLeavesTheFileExactlyAsItWas)
{
    // A small disk of 256 KiB under the test folder. The test is skipped where it cannot be
    // mounted.
    FullDisk disk(dir.file("disk"), 256 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "no full disk to write on: " << disk.whyNot();
    // Taking room away empties the disk and fills it again, and its result is that of fill. Giving
    // room back only empties the disk and returns true.
    appendWithoutRoom(*this, disk.path(), ENOSPC, [&](bool room) {
        disk.empty();
        return room || disk.fill();
    });
}

TEST_F(SessionRig, AReadingOverTheFileSizeLimitLeavesTheFileExactlyAsItWas)
{
    std::optional<FileSizeLimit> limit;
    // The limit is the saved file's size plus 100 bytes, far less than the large body needs.
    // Resetting the optional lifts it.
    appendWithoutRoom(*this, dir.path(), EFBIG, [&](bool room) {
        limit.reset();
        if (!room)
            limit.emplace(std::filesystem::file_size(dir.file("saved.vdt")) + 100);
        return true;
    });
}

TEST_F(SessionRig, AFileThatCannotBeContinuedIsLeftAsItIs)
{
    // Builds a two-reading file from this analyzer and lets each case change the builder before
    // its bytes are taken.
    const auto builtWith = [](auto change) {
        ReadingFileBuilder builder(5.0f);
        builder.analyzerInfo(infoBlockOf("XR-5021")).add(sampleReading(1)).add(sampleReading(2));
        change(builder);
        return builder.build().bytes;
    };
    const struct {
        const char *what;
        std::vector<std::uint8_t> bytes;
        const char *message;
    } cases[] = {
        {"version 1.0", ReadingFileBuilder(1.0f).add(sampleReading(1)).bytes(), "VDT\nInvalid File"},
        {"shorter than its header", std::vector<std::uint8_t>(500, 0), "VDT\nInvalid File"},
        {"a body length above the maximum",
         builtWith([](ReadingFileBuilder &b) { b.patchBodyU32(1, 0, kMaxReadingBodyLength + 1); }),
         "Invalid or corrupt reading found!"},
        {"a body whose results lie outside it",
         builtWith([](ReadingFileBuilder &b) { b.patchBodyU32(0, 24, 0x7FFFFFF0u); }),
         "Invalid or corrupt reading found!"},
        {"no table after the last reading", builtWith([](ReadingFileBuilder &b) { b.noTable(); }),
         "A unexpected error while reading the file [N460]"},
        {"cut inside a reading", builtWith([](ReadingFileBuilder &b) { b.truncateTo(1500); }),
         "A unexpected error while reading the file [N460]"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        writeFileBytes(path, c.bytes);
        prompter.clear();
        // Start refuses with one box and leaves the file's bytes as they were.
        EXPECT_FALSE(session.Start());
        EXPECT_FALSE(session.started());
        EXPECT_EQ(prompter.texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(readFileBytes(path), c.bytes);
        // A reading that comes now goes nowhere.
        prompter.clear();
        // The session is not started after the refusal, so AddReading writes nothing and asks
        // nothing.
        EXPECT_FALSE(session.AddReading(bodyOf(sampleReading(9))));
        EXPECT_TRUE(prompter.prompts().empty());
        EXPECT_EQ(readFileBytes(path), c.bytes);
    }
}

TEST_F(SessionRig, NothingIsWrittenBeforeTheStartOrWhereNoFileCanBeMade)
{
    // Before Start, AddReading returns false and makes no file.
    EXPECT_FALSE(session.AddReading(bodyOf(sampleReading(1))));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(prompter.prompts().empty());

    // As a user sees it: a file the user may not write, and a folder where no file may be made.
    const auto before = writeExisting().bytes;
    ::chmod(path.c_str(), 0444);
    // The file was made read-only just above; this folder is one where no file may be made.
    const auto folder = dir.file("locked");
    ReadOnlyFolder locked(folder);
    // The checks run without privileges, where file permissions apply. Each failed step returns
    // its own code, 1 to 3, so the result shows which step failed.
    const int result = runUnprivileged([&] {
        for (const auto &target : {path, folder / "run.vdt"}) {
            prompter.clear();
            session.SetPath(target.string());
            // Start succeeds for neither target, and the box names the target with the system's
            // reason.
            if (session.Start() || session.started())
                return 1;
            // The box names the file and why it cannot be written.
            if (prompter.texts() != std::vector<std::string>{"Error opening the file\n" + target.string() +
                                                             "\nPermission denied"})
                return 2;
            if (session.AddReading(bodyOf(sampleReading(9))))
                return 3;
        }
        return 0;
    });
    EXPECT_EQ(result, 0);
    // The read-only file keeps its bytes, and no file appears in the locked folder.
    EXPECT_EQ(readFileBytes(path), before);
    EXPECT_FALSE(std::filesystem::exists(folder / "run.vdt"));
}

// The file kept in tests/vdtr/golden is what this download writes, byte for byte; VDT's
// report tests open that same file. VDTR_WRITE_GOLDEN=1 writes it anew after a deliberate
// change of the format.
TEST_F(SessionRig, TheFileIsTheOneVdtsReportTestsOpen)
{
    ASSERT_TRUE(session.Start());
    SyntheticReading alloy = sampleReading(7);
    alloy.spectra.push_back({});
    ASSERT_TRUE(session.AddReading(bodyOf(alloy)));
    ASSERT_TRUE(session.AddReading(bodyOf(paintReading(8, 2.0f))));
    const auto written = readFileBytes(path);
    const std::filesystem::path golden = VDTR_GOLDEN_DOWNLOAD;
    // With VDTR_WRITE_GOLDEN set, this run writes the golden file before the comparison, so the
    // check then passes by construction.
    if (std::getenv("VDTR_WRITE_GOLDEN"))
        writeFileBytes(golden, written);
    EXPECT_EQ(written, readFileBytes(golden));
}

TEST_F(SessionRig, AFourZeroAnalyzerWritesTheShortInformationBlock)
{
    // A version text starting with 4 gives a 100-byte information block.
    session.SetAnalyzerInfo(analyzerInfo("XR-40", "4.00"));
    ASSERT_TRUE(session.Start());
    ASSERT_TRUE(session.AddReading(bodyOf(sampleReading(1))));
    const auto file = readBack(path);
    ASSERT_EQ(readingFileProblem(file), "");
    // Both file and header versions read back as 4.0, the information block is 100 bytes, and the
    // 200 bytes from offset 318 are all zero.
    EXPECT_EQ(file.header.fileVersion, 4.0f);
    EXPECT_EQ(file.header.header.version, 4.0f);
    EXPECT_EQ(file.header.analyzerInfo.size(), 100u);
    EXPECT_EQ(fixedFieldText(file.header.versionText), "4.00") << "where VDT reads a 4.0 file's version text";
    EXPECT_TRUE(std::all_of(file.bytes.begin() + 318, file.bytes.begin() + 518, [](auto b) { return b == 0; }));
}
