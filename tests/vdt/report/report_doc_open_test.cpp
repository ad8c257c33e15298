/*
 * Drives CReportDoc through DocFixture the way a report window opens a reading file.
 * OnOpenDocument checks the header and reads the name table, the list takes its columns from
 * GetResultNames, and LoadReadings fills the rows. Files come from ReadingFileBuilder. Some are
 * patched, truncated or rewritten between open and load, so that each refusal or early stop can be
 * matched to the exact texts ScriptedPrompter recorded. Settings a case depends on go into the
 * profile before the document is made or opened, since reset() rebuilds the document but keeps the
 * profile.
 */
#include "report_doc_fixture.h"

#include "common/byte_writer.h"
#include "support/fifo.h"

TEST(ReportOpen, AllTypesWindowHasTheFixedColumnsThenFieldsThenResults)
{
    DocFixture f;
    ReadingFileBuilder file(5.0f);
    // Two readings of different types. The all-types window (type -1, the default of open) lists
    // both, and its result columns come from both.
    file.add(sampleReading(1)).add(paintReading(2, 10.25f));
    const auto path = f.write(file);
    ASSERT_TRUE(f.open(path));
    // A new file hides its user-field columns only when they are named UserField...
    EXPECT_EQ(f.columns(), (std::vector<std::string>{"Index", "Reading No", "Time", "Type", "Duration", "Units",
                                                      "Sequence", "Sample", "Operator", "Depth Index", "Fe", "Ni",
                                                      "Pb"}));
    // The all-types window's title is the bare path; a typed window appends its type name, as the
    // next test shows.
    EXPECT_EQ(f.doc->GetReportTitle(), path.string());
    EXPECT_EQ(f.list->itemCount(), 2);
    // A clean new file raises neither the hidden-columns question nor any error.
    EXPECT_TRUE(f.prompter.prompts().empty());
}

TEST(ReportOpen, SingleTypeWindowReadsItsOwnBlockAndTitle)
{
    DocFixture f;
    ReadingFileBuilder file(5.0f);
    file.add(sampleReading(1)).add(paintReading(2, 10.25f)).add(sampleReading(3));
    const auto path = f.write(file);
    // The ALLOY window lists only readings 1 and 3, and its result names come from the file's
    // ALLOY block rather than from every type.
    ASSERT_TRUE(f.open(path, ALLOY));
    EXPECT_EQ(f.doc->GetReportTitle(), path.string() + " : ALLOY");
    EXPECT_EQ(f.doc->GetResultNames(), (CStringArrayEx{"Fe", "Ni"}));
    ASSERT_EQ(f.list->itemCount(), 2);
    // Index numbers this window's own rows, not the file's records: reading 3 is the second ALLOY
    // row, so its index is 2 rather than 3.
    EXPECT_EQ(f.cell(1, "Reading No"), "3");
    EXPECT_EQ(f.cell(1, "Index"), "2");

    // A type without a block: an empty report with the fixed columns.
    f.reset();
    ASSERT_TRUE(f.open(path, FILTER));
    EXPECT_EQ(f.columns(), (std::vector<std::string>{"Index", "Reading No", "Time", "Type", "Duration", "Units",
                                                      "Sequence"}));
    // FILTER has no block in the table, yet the window still opens, empty.
    EXPECT_EQ(f.list->itemCount(), 0);
}

TEST(ReportOpen, HiddenColumnsAreOfferedAndKeptOrShown)
{
    // One case for each answer to the hidden-columns question. Cancel counts as neither Yes nor
    // No: it gets a further message and leaves the columns hidden, as No does.
    const struct {
        PromptAnswer answer;
        bool shown;
        std::vector<std::string> extra;
    } cases[] = {
        {PromptAnswer::Yes, true, {}},
        {PromptAnswer::No, false, {}},
        {PromptAnswer::Cancel, false, {"Unexpected result"}},
    };
    for (const auto &c : cases) {
        DocFixture f;
        ReadingFileBuilder file(5.0f);
        file.add(sampleReading(1)).hiddenColumns({"Duration", "Units"});
        const auto path = f.write(file);
        // Queues the answer that the hidden-columns question asked below receives.
        f.prompter.answer(c.answer);
        ASSERT_TRUE(f.open(path));
        std::vector<std::string> texts{"Some Data Fields are hidden, would you like to view them?"};
        texts.insert(texts.end(), c.extra.begin(), c.extra.end());
        EXPECT_EQ(f.prompter.texts(), texts);
        EXPECT_EQ(f.list->FindColumn("Duration") >= 0, c.shown);
        EXPECT_EQ(f.list->FindColumn("Units") >= 0, c.shown);
        // Sequence is not in the file's hidden list, so it is listed whatever the answer.
        EXPECT_GE(f.list->FindColumn("Sequence"), 0);
    }

    // Without the question the hidden columns stay hidden; Time and Index never hide.
    DocFixture f;
    // With the question switched off and Headers naming Time and Fe, nothing is asked, and the
    // document-wide list decides alone.
    f.profile.setInt("General", "PromptForHiddenCols", 0);
    f.profile.setInt("Headers", "Count", 2);
    f.profile.setString("Headers", "Header0", "Time");
    f.profile.setString("Headers", "Header1", "Fe");
    f.reset(); // the document reads the section Headers when it is made
    ReadingFileBuilder file(5.0f);
    file.add(sampleReading(1));
    ASSERT_TRUE(f.open(f.write(file)));
    EXPECT_TRUE(f.prompter.prompts().empty());
    EXPECT_GE(f.list->FindColumn("Time"), 0);
    // Fe is named in Headers, so it stays out even though the file hides nothing. Time is named
    // too but is listed anyway.
    EXPECT_EQ(f.list->FindColumn("Fe"), -1);
}

TEST(ReportOpen, EzeroNeverBecomesAColumn)
{
    DocFixture f;
    SyntheticReading r = sampleReading(1);
    // An Ezero result is added beside the sample's own results; it must be dropped from the result
    // columns.
    r.results.push_back({"Ezero", 1.0f, 0.1f, 0.0f});
    ReadingFileBuilder file(5.0f);
    file.add(r);
    ASSERT_TRUE(f.open(f.write(file)));
    EXPECT_EQ(f.list->FindColumn("Ezero"), -1);
}

TEST(ReportOpen, RefusedFilesGiveTheirMessages)
{
    // Builds a good one-reading file, then writes fileVersion over its first four bytes and
    // headerVersion at byte 8, so the two version fields can disagree.
    auto withHeaderField = [](float fileVersion, float headerVersion) {
        ReadingFileBuilder file(5.0f);
        file.add(sampleReading(1));
        ByteWriter w;
        w.f32(fileVersion);
        auto patchVersion = std::vector<std::uint8_t>(w.bytes());
        ByteWriter h;
        h.f32(headerVersion);
        file.patch(0, patchVersion).patch(8, h.take());
        return file;
    };
    const struct {
        std::string name;
        std::function<ReadingFileBuilder()> make;
        std::vector<std::string> messages;
    } cases[] = {
        {"short header", [] { return std::move(ReadingFileBuilder(5.0f).truncateTo(1000)); },
         {"Unexpected error has occured - file truncated"}},
        {"version 3.0", [&] { return withHeaderField(3.0f, 3.0f); }, {"This is not a valid vdt file"}},
        {"table offset wrong",
         [] {
             // A table offset of 1024 leads to two messages in a row before the open fails.
             ReadingFileBuilder b(5.0f);
             b.add(sampleReading(1)).tableOffset(1024);
             return b;
         },
         {"Header position incorrect", "The file is not properly stored.\nIt can't be opened"}},
        {"1.0 header field in a 4.0 file", [&] { return withHeaderField(4.0f, 1.0f); },
         {"Invalid VDT File \nFile can't be opened"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DocFixture f;
        const auto path = f.write(c.make());
        // Called directly rather than through f.open, so nothing is loaded after a refusal and
        // only the open's messages are compared.
        EXPECT_FALSE(f.doc->OnOpenDocument({path.string(), -1}));
        EXPECT_EQ(f.prompter.texts(), c.messages);
    }

    DocFixture f;
    // A path that does not exist gives the fixed line followed by the system's reason text.
    EXPECT_FALSE(f.doc->OnOpenDocument({f.dir.file("none.vdt").string(), -1}));
    EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{"The file could not be opened.\nNo such file or directory"});
}

TEST(ReportOpen, AFifoTypedAsTheFileIsRefusedAtOnce)
{
    // File > Open with a typed path: nothing writes to the FIFO, and the window is not made.
    DocFixture f;
    const auto fifo = f.dir.file("typed.vdt");
    makeFifo(fifo);
    // Starts true, so the check below proves that the call ran and returned false.
    bool opened = true;
    // The open runs inside finishesOnFifo and must be reported finished even though the FIFO never
    // receives a byte.
    ASSERT_TRUE(finishesOnFifo(fifo, [&] { opened = f.doc->OnOpenDocument({fifo.string(), -1}); }));
    EXPECT_FALSE(opened);
    EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{"The file could not be opened.\nNot a regular file"});
}

TEST(ReportOpen, BadTypeBlockOpensWithTheListsReadSoFar)
{
    DocFixture f;
    // A hand-built table: the magic, name lists separated by 0 bytes, and then bytes that do not
    // make a valid type block.
    ByteWriter table;
    table.text("VDTH");
    table.text("Sample,");
    table.u8(0);
    table.text("Fe,");
    table.u8(0);
    table.u8(0);
    table.u8(0x07);
    ReadingFileBuilder file(5.0f);
    file.add(sampleReading(1)).tableBytes(table.take());
    const auto path = f.write(file);
    // The open still succeeds and reports one error. The ALLOY window keeps what was read before
    // the bad block, and that holds no result names for it.
    ASSERT_TRUE(f.doc->OnOpenDocument({path.string(), ALLOY}));
    EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{"Error [585]"});
    EXPECT_TRUE(f.doc->GetResultNames().empty());
}

TEST(ReportLoad, StopsAtABadRecordAndKeepsTheRowsBefore)
{
    // Each case damages the second of two readings or what follows it. rows is the number of rows
    // listed when loading stops; message is the only prompt expected, and empty means no prompt at
    // all.
    const struct {
        std::string name;
        std::function<void(ReadingFileBuilder &, const BuiltReadingFile &)> breakIt;
        int rows;
        std::string message;
    } cases[] = {
        {"body length above 100000",
         [](ReadingFileBuilder &b, const BuiltReadingFile &) { b.patchBodyU32(1, 0, 100001); }, 1,
         "Invalid or corrupt reading found!"},
        {"file ends after a record", [](ReadingFileBuilder &b, const BuiltReadingFile &) { b.noTable(); }, 2,
         "An unexpected error while opening the file [460]"},
        {"neither a record nor the table after a record",
         [](ReadingFileBuilder &b, const BuiltReadingFile &built) { b.patch(built.tableOffset, {'X'}); }, 2, ""},
        {"file ends inside a body",
         [](ReadingFileBuilder &b, const BuiltReadingFile &built) { b.truncateTo(built.bodyOffsets[1] + 60); }, 1,
         "An unexpected error while opening the file [460]"},
        {"section outside its body",
         [](ReadingFileBuilder &b, const BuiltReadingFile &) { b.patchBodyU32(1, 28, 99999); }, 1,
         "Invalid or corrupt reading found!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DocFixture f;
        ReadingFileBuilder file(5.0f);
        file.add(sampleReading(1)).add(sampleReading(2));
        // Offsets are taken from the undamaged layout, so the patches and cuts aim at the second
        // body and at the table as first built.
        const BuiltReadingFile built = file.build();
        c.breakIt(file, built);
        // The window opens on the whole file; the file changes before its rows load.
        const auto path = f.write(ReadingFileBuilder(5.0f).add(sampleReading(1)).add(sampleReading(2)));
        // The window opens on a good file, and the damaged one then replaces it under the same
        // path, so LoadReadings meets damage that OnOpenDocument never saw.
        ASSERT_TRUE(f.doc->OnOpenDocument({path.string(), -1}));
        f.write(file);
        f.list->InsertColumns(f.doc->GetResultNames());
        f.doc->LoadReadings({});
        EXPECT_EQ(f.list->itemCount(), c.rows);
        // An 'X' over the table's first byte stops loading quietly, with both rows kept; the other
        // cases each give one message.
        if (c.message.empty())
            EXPECT_TRUE(f.prompter.prompts().empty());
        else
            EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{c.message});
    }
}

TEST(ReportLoad, VersionChangedUnderTheWindowGivesTheVersionMessage)
{
    DocFixture f;
    ReadingFileBuilder file(5.0f);
    file.add(sampleReading(1));
    const auto path = f.write(file);
    ASSERT_TRUE(f.doc->OnOpenDocument({path.string(), -1}));
    // Only the four version bytes at offset 0 are rewritten after the open; the rest of the file
    // stays as it was.
    auto bytes = readFileBytes(path);
    ByteWriter w;
    w.f32(6.0f);
    std::copy(w.bytes().begin(), w.bytes().end(), bytes.begin());
    writeFileBytes(path, bytes);
    f.doc->LoadReadings({});
    EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{
                                      "This operaton can not be performed on file version 6.00.\r\nConvert the file to "
                                      "current version [5.00]"});
}

TEST(ReportLoad, HiddenReadingsGoAsideUnlessLoadedToo)
{
    // With 0 the hidden reading is counted aside and not listed; with 1 it is listed like any
    // other reading.
    for (const int loadHidden : {0, 1}) {
        DocFixture f;
        f.profile.setInt("General", "LoadHiddenRxs", loadHidden);
        SyntheticReading hidden = sampleReading(2);
        hidden.hidden = true;
        ReadingFileBuilder file(5.0f);
        file.add(sampleReading(1)).add(hidden).add(sampleReading(3));
        ASSERT_TRUE(f.open(f.write(file)));
        EXPECT_EQ(f.list->itemCount(), loadHidden ? 3 : 2);
        EXPECT_EQ(f.list->hiddenCount(), loadHidden ? 0 : 1);
        // The index counts hidden rows too.
        EXPECT_EQ(f.cell(f.list->itemCount() - 1, "Index"), "3");
    }
}

TEST(ReportLoad, ProgressPumpAndCancel)
{
    DocFixture f;
    ReadingFileBuilder file(5.0f);
    for (std::uint32_t n = 1; n <= 5; ++n)
        file.add(sampleReading(n));
    // Five readings; the hooks record what LoadReadings reports as it goes.
    ASSERT_TRUE(f.doc->OnOpenDocument({f.write(file).string(), -1}));
    f.list->InsertColumns(f.doc->GetResultNames());
    int total = -1, last = 0, pumps = 0, ends = 0;
    FileWorkHooks hooks;
    hooks.begin = [&](int n) { total = n; };
    hooks.step = [&](int p) { last = p; };
    hooks.end = [&] { ++ends; };
    hooks.pump = [&] { ++pumps; };
    // The window closes while the third reading loads: nothing more happens.
    hooks.cancelled = [&] { return pumps == 3; };
    f.doc->LoadReadings(hooks);
    // begin sees all five readings. When cancel stops the load, three rows are listed, the last
    // step reported is 2, and end is never called.
    EXPECT_EQ(total, 5);
    EXPECT_EQ(pumps, 3);
    EXPECT_EQ(last, 2);
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(f.list->itemCount(), 3);
}

TEST(ReportLoad, VersionOneFileOpensWithItsFourLists)
{
    DocFixture f;
    SyntheticReading r = sampleReading(4);
    // Alloy1 holds a value with a minus sign. Skipped is named in the file's excluded list below,
    // so it must not become a column.
    r.userFields = {{"Alloy1", "316:-2"}, {"Skipped", "x"}};
    SyntheticReading hidden = sampleReading(5);
    hidden.hidden = true;
    ReadingFileBuilder file(1.0f);
    file.add(r).add(hidden).excludedNames({"Skipped"});
    ASSERT_TRUE(f.open(f.write(file, "old.vdt")));
    EXPECT_EQ(f.doc->GetVersion(), 1.0f);
    EXPECT_EQ(f.list->FindColumn("Skipped"), -1);
    ASSERT_EQ(f.list->itemCount(), 1);
    // The hidden reading 5 is kept aside and not listed.
    EXPECT_EQ(f.list->hiddenCount(), 1);
    EXPECT_EQ(f.cell(0, "Reading No"), "4");
    EXPECT_EQ(f.cell(0, "Time"), "2006-05-24 09:12");
    // A version-1.0 reading shows an empty Units cell.
    EXPECT_EQ(f.cell(0, "Units"), "");
    EXPECT_EQ(f.cell(0, "Fe"), valueCell("70.50", "0.25"));
    // The stored text 316:-2 is shown as 316:*2.
    EXPECT_EQ(f.cell(0, "Alloy1"), "316:*2");
}

TEST(ReportOpen, VersionOneExcludedNamesJoinTheRunsListOnce)
{
    const auto countOf = [](const char *name) {
        return std::count(g_ExcludedNames().begin(), g_ExcludedNames().end(), name);
    };
    DocFixture f;
    ReadingFileBuilder file(1.0f);
    file.add(sampleReading(4)).excludedNames({"OnlyOnce", "AlsoOnce"});
    const auto path = f.write(file, "old.vdt");
    // Each reset makes a new document, but g_ExcludedNames is shared by all of them. Three opens
    // of the same file must still add each excluded name only once.
    for (int i = 0; i < 3; ++i) {
        f.reset();
        ASSERT_TRUE(f.open(path));
    }
    EXPECT_EQ(countOf("OnlyOnce"), 1);
    EXPECT_EQ(countOf("AlsoOnce"), 1);
}

TEST(ReportOpen, DocumentWideHiddenListTakesOnlyTheNamesStored)
{
    // A count far above the names stored (a damaged settings file may hold 2147483647,
    // which must not build two billion names; 1000 shows the rule without the risk).
    const struct {
        int count;
        std::vector<std::string> expected;
    } cases[] = {
        {1000, {"Time", "Fe"}},
        {1, {"Time"}},
        {-5, {}},
    };
    // Names are read as Header0, Header1 and so on, and reading stops at Count or at the first
    // missing key, whichever comes first. With Count 1000 it stops at the absent Header2, so
    // Header3 is never taken. Count 1 gives only Time, and a negative Count gives nothing.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.count);
        DocFixture f;
        f.profile.setInt("Headers", "Count", c.count);
        f.profile.setString("Headers", "Header0", "Time");
        f.profile.setString("Headers", "Header1", "Fe");
        f.profile.setString("Headers", "Header3", "After a gap");
        // The document is rebuilt after Headers is set, because it reads them when it is made.
        f.reset();
        const CStringArrayEx &hidden = f.doc->GetGlobalHiddenList();
        EXPECT_EQ(std::vector<std::string>(hidden.begin(), hidden.end()), c.expected);
    }
}

// A file the remote control's download wrote (its tests make this file byte for byte): VDT
// opens it like one of its own downloads.
TEST(ReportOpen, AFileTheRemoteControlDownloadedOpensWithItsReadings)
{
    DocFixture f;
    ASSERT_TRUE(f.open(VDTR_GOLDEN_DOWNLOAD));
    // The downloaded file sets its own column order: Operator comes before Sample here, unlike in
    // builder-made files.
    EXPECT_EQ(f.columns(), (std::vector<std::string>{"Index", "Reading No", "Time", "Type", "Duration", "Units",
                                                      "Sequence", "Operator", "Sample", "Depth Index", "Fe", "Ni",
                                                      "Pb"}));
    ASSERT_EQ(f.list->itemCount(), 2);
    EXPECT_EQ(f.cell(0, "Reading No"), "7");
    EXPECT_EQ(f.cell(0, "Type"), "ALLOY");
    EXPECT_EQ(f.cell(1, "Reading No"), "8");
    EXPECT_EQ(f.cell(1, "Type"), "PAINT");
    EXPECT_TRUE(f.prompter.prompts().empty());
}
