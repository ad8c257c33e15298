/*
 * Tests how CPlotDoc loads readings from reading files. ReadingFileBuilder writes synthetic
 * readings into a fresh temporary folder, and a request carries a path plus a reading's number and
 * stamp. OnOpenDocument and AddReading then fill m_spectra and the title, and the ScriptedPrompter
 * collects each message shown, so tests check both the loaded data and the exact texts. The cases
 * cover damaged, oversized and crafted files, version-1.0 readings, files changed by other
 * programs, title length and the round trip of binary records. Tests call prompter.clear() between
 * sub-cases so each expectation sees only its own messages.
 */
#include "vdt/plot/plot_doc.h"

#include "common/scripted_prompter.h"
#include "common/watched_file.h"
#include "common/text.h"
#include "readings/reading_layout.h"
#include "support/reading_file_builder.h"
#include "support/fifo.h"
#include "support/other_program.h"
#include "support/temp_dir.h"
#include "vdt/plot/messages.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

// Channel c holds (c % 100) * scale, so counts run 0..99 times scale and peak at every channel
// ending in 99; for example, 4000 channels at scale 3 peak at 297 in channel 3999. End energy is
// 0.025 keV per channel, and the counting time is 10 s.
SyntheticSpectrum rampSpectrum(std::int32_t channels, std::uint8_t source = FE55, int scale = 1)
{
    SyntheticSpectrum s;
    s.channels.resize(static_cast<std::size_t>(channels));
    for (std::int32_t c = 0; c < channels; ++c)
        s.channels[static_cast<std::size_t>(c)] = (c % 100) * scale;
    s.sourceCode = source;
    s.startEnergyKeV = 0.0f;
    s.endEnergyKeV = 0.025f * static_cast<float>(channels);
    s.channelWidth = 25.0f;
    s.countingTime = 10.0f;
    return s;
}

SyntheticReading readingWith(std::uint32_t number, std::vector<SyntheticSpectrum> spectra)
{
    SyntheticReading r = sampleReading(number);
    // The minute comes from number % 60, so readings whose numbers differ by less than 60 get
    // different stamps and a stamp alone tells them apart.
    r.stamp = encodeReadingStamp({2024, 6, 21, 13, static_cast<int>(number % 60), 5});
    r.spectra = std::move(spectra);
    return r;
}

// Only path, number and stamp are set; the rest of the id keeps its default.
PLOT_REQUEST requestFor(const std::filesystem::path &path, const SyntheticReading &r)
{
    PLOT_REQUEST request;
    request.path = path.string();
    request.id.number = r.number;
    request.id.stamp = r.stamp;
    return request;
}

class PlotDocTest : public ::testing::Test {
protected:
    // Writing twice under one name replaces the earlier file, which later tests rely on.
    std::filesystem::path write(ReadingFileBuilder &file, const char *name = "run.vdt")
    {
        return file.writeTo(dir.file(name));
    }
    // Sets the header's compressed-spectra flag; version defaults to 5.0.
    ReadingFileBuilder compressedFile(float version = 5.0f)
    {
        ReadingFileBuilder file(version);
        file.header().header.compressedSpectra = 1;
        return file;
    }

    TempDir dir;
    ScriptedPrompter prompter;
};

// The wanted reading sits between two others, so the loader must step over reading 1 and stop
// before reading 3.
TEST_F(PlotDocTest, ReadingWithThreeSpectraLoadsEachWithItsIndexAndColour)
{
    const SyntheticReading first = readingWith(1, {rampSpectrum(2048)});
    const SyntheticReading wanted =
        readingWith(2, {rampSpectrum(2048, FE55), rampSpectrum(2048, CD109, 2), rampSpectrum(4000, 0, 3)});
    ReadingFileBuilder file = compressedFile();
    file.add(first).add(wanted).add(readingWith(3, {rampSpectrum(100)}));
    const auto path = write(file);

    CPlotDoc doc(prompter, 0);
    ASSERT_TRUE(doc.OnOpenDocument(requestFor(path, wanted)));
    EXPECT_TRUE(prompter.texts().empty());
    ASSERT_EQ(doc.m_spectra.size(), 3u);
    // The spectrum index and the palette colour both follow the spectrum's position within the
    // reading.
    for (std::uint16_t i = 0; i < 3; ++i) {
        const PLOT_SPECTRUM &s = *doc.m_spectra[i];
        EXPECT_EQ(s.m_id.spectrumIndex, i);
        EXPECT_EQ(s.m_nReading, 2u);
        EXPECT_EQ(s.m_stamp, wanted.stamp);
        EXPECT_EQ(s.m_color, kDefaultPlotPalette[i]);
        EXPECT_EQ(s.m_fChannelWidth, 25.0f);
    }
    EXPECT_EQ(doc.m_spectra[0]->m_szSource, "Fe-55");
    EXPECT_EQ(doc.m_spectra[1]->m_szSource, "Cd-109");
    EXPECT_EQ(doc.m_spectra[2]->m_szSource, "c");
    // Layout 5 divides by the header's counting time of 10 s.
    EXPECT_FLOAT_EQ(doc.m_spectra[1]->values[99], 99 * 2 / 10.0f);
    EXPECT_EQ(doc.m_spectra[0]->values.size(), 2048u);
    // Extents: the last channel with counts, and the largest rate in Y units rounded up.
    EXPECT_EQ(doc.m_spectra[2]->m_nMaxX, 3999 * 25);
    // 297 counts over 10 s give a rate of 29.7, which is expected as 297000 for both the spectrum
    // and the document.
    EXPECT_EQ(doc.m_spectra[2]->m_nMaxY, 297000);
    EXPECT_EQ(doc.m_nMaxY, 297000);
    // The document's channel count is the largest of 2048, 2048 and 4000.
    EXPECT_EQ(doc.m_nChannels, 4000);
    EXPECT_EQ(doc.m_strTitle, path.string() + ": Reading No 2");
}

TEST_F(PlotDocTest, RequestsThatFindNothing)
{
    const SyntheticReading r = readingWith(5, {rampSpectrum(100)});
    ReadingFileBuilder file = compressedFile();
    file.add(r);
    const auto path = write(file);

    // A zero reading number is refused outright: the open fails, and kInvalidReadingNo is the only
    // message.
    CPlotDoc zero(prompter, 0);
    PLOT_REQUEST none = requestFor(path, r);
    none.id.number = 0;
    EXPECT_FALSE(zero.OnOpenDocument(none));
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{msg::kInvalidReadingNo});

    prompter.clear();
    CPlotDoc missing(prompter, 0);
    PLOT_REQUEST other = requestFor(path, r);
    other.id.stamp[0] ^= 1;   // same number, another stamp
    // A stamp mismatch still opens a plot, though an empty one, and names reading 5 and the path
    // in the not-found message.
    EXPECT_TRUE(missing.OnOpenDocument(other));
    EXPECT_TRUE(missing.m_spectra.empty());
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{formatText(msg::kReadingNotFound, 5, path.string().c_str())});

    // A file of an unknown version opens an empty plot without a word.
    prompter.clear();
    // An unknown file version is the one failure here that opens with no message at all.
    ReadingFileBuilder odd = compressedFile();
    odd.add(r).header().fileVersion = 3.0f;
    CPlotDoc unknown(prompter, 0);
    EXPECT_TRUE(unknown.OnOpenDocument(requestFor(write(odd, "odd.vdt"), r)));
    EXPECT_TRUE(unknown.m_spectra.empty());
    EXPECT_TRUE(prompter.texts().empty());

    // A file that is not there opens no plot.
    CPlotDoc gone(prompter, 0);
    // Only the count of messages is checked here, since the reason text comes from the system.
    EXPECT_FALSE(gone.OnOpenDocument(requestFor(dir.file("gone.vdt"), r)));
    ASSERT_EQ(prompter.texts().size(), 1u);

    // A FIFO typed as the file is refused at once: nothing writes to it.
    prompter.clear();
    const auto fifo = dir.file("typed.vdt");
    makeFifo(fifo);
    CPlotDoc special(prompter, 0);
    bool opened = true;
    // The open runs inside finishesOnFifo, and the assertion needs that to report true. The
    // message then gives "Not a regular file" as the reason.
    ASSERT_TRUE(finishesOnFifo(fifo, [&] { opened = special.OnOpenDocument(requestFor(fifo, r)); }));
    EXPECT_FALSE(opened);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{formatText(msg::kPlotFileOpenFailed, fifo.c_str(),
                                                                    "Not a regular file")});

    // A 4.0 file whose second version value is 1.0.
    prompter.clear();
    // The outer version is 4.0 while the inner header says 1.0; the open succeeds but warns with
    // kPreviousVersionSpectra.
    ReadingFileBuilder old = compressedFile(4.0f);
    old.add(r).header().header.version = 1.0f;
    CPlotDoc previous(prompter, 0);
    EXPECT_TRUE(previous.OnOpenDocument(requestFor(write(old, "old.vdt"), r)));
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{msg::kPreviousVersionSpectra});
}

// Messages are 8-bit texts: a file name with accents reaches them as the other messages
// give it, not as the UTF-8 bytes of the file system shown letter by letter.
TEST_F(PlotDocTest, MessagesNameAnAccentedFileAsTheUserSpellsIt)
{
    const SyntheticReading r = readingWith(5, {rampSpectrum(100)});
    ReadingFileBuilder file = compressedFile();
    file.add(r);
    // The name on disk holds the two-byte UTF-8 form of the letter, while the expected message
    // text holds the single 8-bit byte for it.
    const auto path = write(file, "Pr\xC3\xBC" "fung Mai 2024.vdt");
    const std::string shown = dir.path().string() + "/Pr\xFC" "fung Mai 2024.vdt";

    CPlotDoc missing(prompter, 0);
    PLOT_REQUEST other = requestFor(path, r);
    other.id.number = 208;
    EXPECT_TRUE(missing.OnOpenDocument(other));
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"The reading #208 was not found in the file " + shown});

    prompter.clear();
    // Removing the file makes the next open fail. Only the start of the message is compared,
    // because the reason after the line break may vary.
    std::filesystem::remove(path);
    CPlotDoc gone(prompter, 0);
    EXPECT_FALSE(gone.OnOpenDocument(requestFor(path, r)));
    ASSERT_EQ(prompter.texts().size(), 1u);
    EXPECT_EQ(prompter.texts()[0].rfind(shown + " could not be opened.\n", 0), 0u) << prompter.texts()[0];
}

// Each case damages a file that holds only reading 1 and then asks for reading 2. Whatever the
// damage, the open succeeds empty and reports just kReadingNotFound, with no separate complaint
// about the damage itself.
TEST_F(PlotDocTest, ScanThatEndsEarlyReportsTheReadingAsNotFound)
{
    const SyntheticReading present = readingWith(1, {rampSpectrum(100)});
    const SyntheticReading wanted = readingWith(2, {rampSpectrum(100)});
    struct Case {
        const char *name;
        std::function<void(ReadingFileBuilder &)> breakIt;
    } cases[] = {
        {"no table", [](ReadingFileBuilder &f) { f.noTable(); }},
        {"cut in a body", [](ReadingFileBuilder &f) { f.noTable().truncateTo(f.build().bodyOffsets[0] + 30); }},
        {"body shorter than its header", [](ReadingFileBuilder &f) { f.patchBodyU32(0, 0, 12); }},
        {"garbage after the records", [](ReadingFileBuilder &f) { f.tableBytes({1, 2, 3, 4, 5, 6, 7, 8}); }},
    };
    // Every case starts from a fresh builder, because the break functions change the builder
    // itself.
    for (const Case &c : cases) {
        prompter.clear();
        ReadingFileBuilder file = compressedFile();
        file.add(present);
        c.breakIt(file);
        const auto path = write(file, "broken.vdt");
        CPlotDoc doc(prompter, 0);
        EXPECT_TRUE(doc.OnOpenDocument(requestFor(path, wanted))) << c.name;
        EXPECT_TRUE(doc.m_spectra.empty()) << c.name;
        EXPECT_EQ(prompter.texts(), std::vector<std::string>{formatText(msg::kReadingNotFound, 2, path.string().c_str())})
            << c.name;
    }
}

TEST_F(PlotDocTest, BodySizeLimits)
{
    // A record whose body is padded with zeros to a given length.
    auto paddedRecord = [](const SyntheticReading &r, std::uint32_t length) {
        std::vector<std::uint8_t> record = buildReadingRecord(r);
        record.resize(READING_HEAD_SIZE + length, 0);
        for (int i = 0; i < 4; ++i)
            record[READING_HEAD_SIZE + i] = static_cast<std::uint8_t>(length >> (8 * i));
        return record;
    };
    const SyntheticReading r = readingWith(9, {rampSpectrum(100)});
    const SyntheticReading after = readingWith(10, {rampSpectrum(100)});
    // The exact limit passes and one byte more fails, which pins the comparison to "greater than".
    for (std::uint32_t length : {kMaxReadingBodyLength, kMaxReadingBodyLength + 1}) {
        SCOPED_TRACE(length);
        ReadingFileBuilder file = compressedFile();
        file.addRaw(paddedRecord(r, length)).add(after);
        const auto path = write(file);
        // Reading 10 lies after the padded record, so the oversized case shows that everything
        // behind the bad body is lost too, not just the bad reading.
        for (const SyntheticReading &wanted : {r, after}) {
            prompter.clear();
            CPlotDoc doc(prompter, 0);
            // The return value is ignored here; only messages and spectra are checked.
            doc.OnOpenDocument(requestFor(path, wanted));
            if (length == kMaxReadingBodyLength) {
                EXPECT_TRUE(prompter.texts().empty());
                EXPECT_EQ(doc.m_spectra.size(), 1u);
            } else {
                // Past a body longer than the format allows nothing can be found.
                EXPECT_EQ(prompter.texts(), std::vector<std::string>{msg::kTooLargeForBuffer});
                EXPECT_TRUE(doc.m_spectra.empty());
            }
        }
    }

    // A version-1.0 body must stay below 20000 bytes.
    std::vector<std::uint8_t> v1 = buildReadingBodyV1(r);
    // The length written is 20000 itself, so 20000 is the first size refused for version-1.0
    // bodies.
    v1.resize(20000, 0);
    for (int i = 0; i < 4; ++i)
        v1[i] = static_cast<std::uint8_t>(20000u >> (8 * i));
    prompter.clear();
    ReadingFileBuilder file = compressedFile(1.0f);
    file.addRaw(v1);
    CPlotDoc doc(prompter, 0);
    doc.OnOpenDocument(requestFor(write(file, "v1.vdt"), r));
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{msg::kTooLargeForBufferV1});
}

TEST_F(PlotDocTest, AReadingOfManySpectraBlocksNoReadingAfterIt)
{
    std::vector<SyntheticSpectrum> twenty;
    for (int i = 0; i < 20; ++i)
        twenty.push_back(rampSpectrum(2048, FE55, i + 1));
    const SyntheticReading first = readingWith(1, {rampSpectrum(100)});
    const SyntheticReading large = readingWith(2, twenty);
    const SyntheticReading last = readingWith(3, {rampSpectrum(100), rampSpectrum(100)});
    ReadingFileBuilder file = compressedFile();
    file.add(first).add(large).add(last);
    const BuiltReadingFile built = file.build();
    // The gap between the body offsets of readings 3 and 2, minus the record head, is reading 2's
    // body length.
    ASSERT_GT(built.bodyOffsets[2] - built.bodyOffsets[1] - READING_HEAD_SIZE, 20000u);
    const auto path = write(file);

    // A version-5 body over 20000 bytes loads without any message, and reading 3 behind it is
    // still found.
    for (const auto &[wanted, spectra] : {std::pair{first, 1u}, std::pair{large, 20u}, std::pair{last, 2u}}) {
        SCOPED_TRACE(wanted.number);
        prompter.clear();
        CPlotDoc doc(prompter, 0);
        ASSERT_TRUE(doc.OnOpenDocument(requestFor(path, wanted)));
        EXPECT_TRUE(prompter.texts().empty());
        ASSERT_EQ(doc.m_spectra.size(), spectra);
        EXPECT_EQ(doc.m_spectra.back()->m_nReading, wanted.number);
        // The last spectrum's index is its count minus one, so the indexes run from 0 within each
        // reading.
        EXPECT_EQ(doc.m_spectra.back()->m_id.spectrumIndex, spectra - 1);
    }
}

TEST_F(PlotDocTest, VersionOneReadingIsRebinnedOntoTheCodecGrid)
{
    SyntheticSpectrum s = rampSpectrum(1000);
    // The channel density is set only here, yet the expected result still has 1000 channels of 25
    // keV total; reading 3 comes first, so the version-1.0 reader must skip it.
    s.channelDensity = 4.0f;
    const SyntheticReading r = readingWith(4, {s});
    ReadingFileBuilder file = compressedFile(1.0f);
    file.add(readingWith(3, {rampSpectrum(10)})).add(r);
    CPlotDoc doc(prompter, 0);
    ASSERT_TRUE(doc.OnOpenDocument(requestFor(write(file), r)));
    EXPECT_TRUE(prompter.texts().empty());
    ASSERT_EQ(doc.m_spectra.size(), 1u);
    const PLOT_SPECTRUM &p = *doc.m_spectra[0];
    EXPECT_EQ(p.m_nChannels, 1000);
    EXPECT_FLOAT_EQ(p.m_fEndEnergy, 25.0f);            // 1000 channels of 0.025 keV
    EXPECT_FLOAT_EQ(p.m_fChannelWidth, 25.0f);         // (25 - 0) keV × 1000 / 1000 channels
    EXPECT_TRUE(p.m_szSource.empty());
    EXPECT_EQ(p.m_id.spectrumIndex, 0);
}

TEST_F(PlotDocTest, CraftedBadSpectraAreRefusedWithoutHarm)
{
    SyntheticSpectrum tooMany = rampSpectrum(100);
    tooMany.channelCount = 5000;
    SyntheticSpectrum shortBlock = rampSpectrum(100);
    shortBlock.compressed = std::vector<std::uint8_t>{0, 0x55, 1, 2};
    SyntheticSpectrum lengthPastBody = rampSpectrum(100);
    lengthPastBody.storedLength = 0xFFFF;
    SyntheticSpectrum zeroTime = rampSpectrum(100);
    zeroTime.countingTime = 0.0f;
    int n = 0;
    for (const SyntheticSpectrum &bad : {tooMany, shortBlock, lengthPastBody, zeroTime}) {
        SCOPED_TRACE(n++);
        prompter.clear();
        const SyntheticReading r = readingWith(6, {rampSpectrum(50), bad, rampSpectrum(50)});
        ReadingFileBuilder file = compressedFile();
        file.add(r);
        CPlotDoc doc(prompter, 0);
        EXPECT_TRUE(doc.OnOpenDocument(requestFor(write(file), r)));
        // Each case yields exactly one kCheckReceivedData, and the open still succeeds.
        EXPECT_EQ(prompter.texts(), std::vector<std::string>{msg::kCheckReceivedData});
        // The good first spectrum stays; the bad one holds no more than its array.
        ASSERT_GE(doc.m_spectra.size(), 1u);
        EXPECT_EQ(doc.m_spectra[0]->values.size(), 50u);
        for (const auto &s : doc.m_spectra)
            EXPECT_EQ(static_cast<std::size_t>(std::max(0, s->m_nChannels)), s->values.size());
    }

    // Raw (uncompressed) channels running past the body end.
    prompter.clear();
    SyntheticSpectrum claimsMore = rampSpectrum(100);
    // The raw spectrum claims 4000 channels but stores only 100, so the loader must stop at the
    // body's end and set m_nChannels to what it actually read.
    claimsMore.channelCount = 4000;
    const SyntheticReading r = readingWith(7, {claimsMore});
    ReadingFileBuilder raw(5.0f);
    raw.add(r).patch(6, {0, 0});   // the header's compressed-spectra flag
    CPlotDoc doc(prompter, 0);
    doc.OnOpenDocument(requestFor(write(raw, "raw.vdt"), r));
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{msg::kCheckReceivedData});
    ASSERT_EQ(doc.m_spectra.size(), 1u);
    EXPECT_LT(doc.m_spectra[0]->values.size(), 4000u);
    EXPECT_EQ(doc.m_spectra[0]->m_nChannels, static_cast<std::int32_t>(doc.m_spectra[0]->values.size()));

    // A spectra directory that lies outside its reading.
    prompter.clear();
    const SyntheticReading lost = readingWith(8, {rampSpectrum(50)});
    ReadingFileBuilder outside = compressedFile();
    // Writes 90000 into the first body's field at offset 20, which puts the spectra directory
    // outside the reading.
    outside.add(lost).patchBodyU32(0, 20, 90000);
    CPlotDoc lostDoc(prompter, 0);
    PLOT_READING_ID id = requestFor(write(outside, "outside.vdt"), lost).id;
    // LoadReading is called without OnOpenDocument, so the path is set by hand; it must fail with
    // PLOT_LOAD_BAD_DATA and load nothing.
    lostDoc.m_strPath = dir.file("outside.vdt").string();
    EXPECT_EQ(lostDoc.LoadReading(id), PLOT_LOAD_BAD_DATA);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{msg::kCheckReceivedData});
    EXPECT_TRUE(lostDoc.m_spectra.empty());
}

TEST_F(PlotDocTest, AddingReadingsOfAnyVersion)
{
    const SyntheticReading a = readingWith(1, {rampSpectrum(100)});
    const SyntheticReading b = readingWith(2, {rampSpectrum(100), rampSpectrum(100)});
    ReadingFileBuilder current = compressedFile();
    current.add(a).add(b);
    const auto path = write(current);
    SyntheticSpectrum v1Spectrum = rampSpectrum(400);
    const SyntheticReading old = readingWith(30, {v1Spectrum});
    ReadingFileBuilder v1 = compressedFile(1.0f);
    v1.add(old);
    const auto oldPath = write(v1, "old.vdt");

    CPlotDoc doc(prompter, 0);
    ASSERT_TRUE(doc.OnOpenDocument(requestFor(path, a)));
    // Adding a reading returns 1 and extends the title's list. Palette positions keep counting
    // across readings, so the third spectrum gets colour 2.
    EXPECT_EQ(doc.AddReading(requestFor(path, b).id, path.string()), 1);
    EXPECT_EQ(doc.m_spectra.size(), 3u);
    EXPECT_EQ(doc.m_spectra[2]->m_color, kDefaultPlotPalette[2]);
    EXPECT_EQ(doc.m_strTitle, path.string() + ": Reading No 1, 2");

    // Adding the same reading again returns 0 and shows the duplicate message.
    EXPECT_EQ(doc.AddReading(requestFor(path, b).id, path.string()), 0);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Reading # 2 already exist"});

    // A version-1.0 reading joins through the version-1.0 reader.
    prompter.clear();
    // A reading from another file, written as version 1.0, is added through the version-1.0 reader
    // without any message.
    EXPECT_EQ(doc.AddReading(requestFor(oldPath, old).id, oldPath.string()), 1);
    EXPECT_TRUE(prompter.texts().empty());
    ASSERT_EQ(doc.m_spectra.size(), 4u);
    EXPECT_EQ(doc.m_spectra[3]->m_nReading, 30u);
    // Each file is named with its own readings.
    const std::string twoFiles = path.string() + ": Reading No 1, 2; " + oldPath.string() + ": Reading No 30";
    EXPECT_EQ(doc.m_strTitle, twoFiles);

    // A reading that is not there leaves the title as it was.
    SyntheticReading ghost = readingWith(99, {});
    // A missing reading still returns 1; only the unchanged title is checked.
    EXPECT_EQ(doc.AddReading(requestFor(path, ghost).id, path.string()), 1);
    EXPECT_EQ(doc.m_strTitle, twoFiles);
}

// One plot shows one version of each file: a reading of a file that another program wrote
// or replaced since the plot read it does not join the readings of the older version.
TEST_F(PlotDocTest, AReadingOfAFileChangedSinceThePlotReadItIsNotAdded)
{
    const SyntheticReading a = readingWith(1, {rampSpectrum(100)});
    const SyntheticReading b = readingWith(2, {rampSpectrum(100)});
    ReadingFileBuilder next = compressedFile();
    // next.vdt holds a, b and a third reading. Each case puts it in place of run.vdt, or empties
    // run.vdt, after the plot has read the file.
    next.add(a).add(b).add(readingWith(3, {rampSpectrum(100)}));
    const auto nextPath = write(next, "next.vdt");
    const std::string q = shellQuoted(nextPath.string());
    const struct {
        const char *what;
        std::string command; // run.vdt is the file; it held a and b
        const char *message;
    } cases[] = {
        {"written in place", "cat " + q + " > run.vdt", msg::kPlotFileChanged},
        {"replaced by a rename", "cp " + q + " new.tmp && mv new.tmp run.vdt", msg::kPlotFileChanged},
        {"deleted and written again", "rm run.vdt && cp " + q + " run.vdt", msg::kPlotFileChanged},
        {"emptied", ": > run.vdt", msg::kPlotFileEmpty},
    };
    // Each case writes a fresh run.vdt holding a and b, opens a plot of a, then lets a shell
    // command change the file.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ReadingFileBuilder file = compressedFile();
        file.add(a).add(b);
        const auto path = write(file);
        prompter.clear();
        CPlotDoc doc(prompter, 0);
        ASSERT_TRUE(doc.OnOpenDocument(requestFor(path, a)));
        EXPECT_FALSE(doc.ShowsOlderVersionOf(path.string()));

        // The command runs in the temporary folder, which is why it can name run.vdt and new.tmp
        // without a folder.
        ASSERT_EQ(runOtherProgram("cd " + shellQuoted(dir.path().string()) + " && " + c.command), 0);
        EXPECT_TRUE(doc.ShowsOlderVersionOf(path.string()));
        const std::string title = doc.m_strTitle;
        // The new content still holds b, so the refusal comes from the change itself, not from a
        // missing reading. The message takes the path and number 2, and the spectra, title and
        // file path all stay as they were.
        EXPECT_EQ(doc.AddReading(requestFor(path, b).id, path.string()), 0);
        EXPECT_EQ(prompter.texts(), std::vector<std::string>{formatText(c.message, path.c_str(), 2)});
        EXPECT_EQ(doc.m_spectra.size(), 1u);
        EXPECT_EQ(doc.m_strTitle, title);
        EXPECT_EQ(doc.GetFilePath(), path.string());
    }

    // VDT's own save through another window of the file is no change for the plot: the
    // windows of one file share what they know of it.
    ReadingFileBuilder file = compressedFile();
    file.add(a).add(b);
    const auto path = write(file);
    // The report window remembers the file before the plot opens it. NoteOwnWrite follows the
    // rewrite of the same bytes, and afterwards reading b joins without any message.
    WatchedFile reportWindow;
    reportWindow.Remember(path.string());
    prompter.clear();
    CPlotDoc doc(prompter, 0);
    ASSERT_TRUE(doc.OnOpenDocument(requestFor(path, a)));
    writeFileBytes(path, readFileBytes(path));
    reportWindow.NoteOwnWrite(path.string());
    EXPECT_EQ(doc.AddReading(requestFor(path, b).id, path.string()), 1);
    EXPECT_EQ(doc.m_spectra.size(), 2u);
    EXPECT_TRUE(prompter.texts().empty());
}

// A reading asked of a file that holds none says why nothing was plotted.
TEST_F(PlotDocTest, AReadingOfAFileThatHoldsNoReadingsSaysWhy)
{
    // The plot shows run.vdt; other.vdt is damaged after the plot opened, and a reading from it is
    // then asked for.
    const SyntheticReading a = readingWith(1, {rampSpectrum(100)});
    const SyntheticReading b = readingWith(2, {rampSpectrum(100)});
    ReadingFileBuilder file = compressedFile();
    file.add(a);
    const auto path = write(file);
    ReadingFileBuilder other = compressedFile();
    other.add(b);
    const auto otherPath = write(other, "other.vdt");
    const struct {
        const char *what;
        std::string command;
        const char *message;
    } cases[] = {
        {"emptied", ": > other.vdt", msg::kPlotFileEmpty},
        {"overwritten with text", "echo 'no readings here' > other.vdt", msg::kPlotNotAReadingFile},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        prompter.clear();
        CPlotDoc doc(prompter, 0);
        ASSERT_TRUE(doc.OnOpenDocument(requestFor(path, a)));
        ASSERT_EQ(runOtherProgram("cd " + shellQuoted(dir.path().string()) + " && " + c.command), 0);
        // Both cases return 0 with the case's message, formatted with other.vdt's path and 2, and
        // the plot and title keep only reading 1.
        EXPECT_EQ(doc.AddReading(requestFor(otherPath, b).id, otherPath.string()), 0);
        EXPECT_EQ(prompter.texts(), std::vector<std::string>{formatText(c.message, otherPath.c_str(), 2)});
        EXPECT_EQ(doc.m_spectra.size(), 1u);
        EXPECT_EQ(doc.m_strTitle, path.string() + ": Reading No 1");
    }

    // A new plot of an emptied file opens empty and says why.
    ASSERT_EQ(runOtherProgram(": > " + shellQuoted(otherPath.string())), 0);
    prompter.clear();
    // A new plot of an emptied file still opens, empty, but says why.
    CPlotDoc empty(prompter, 0);
    EXPECT_TRUE(empty.OnOpenDocument(requestFor(otherPath, b)));
    EXPECT_TRUE(empty.m_spectra.empty());
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{formatText(msg::kPlotFileEmpty, otherPath.c_str(), 2)});
}

TEST_F(PlotDocTest, TitleListStopsAt100Characters)
{
    // Everything after the first "Reading No " is the list, further files' names included;
    // it takes whole readings while it stays within 100 characters.
    struct Case {
        const char *what;
        std::vector<const char *> paths; // reading 1000 + n comes from paths[n % size]
        std::string expected;
    } cases[] = {
        {"one file",
         {"/a.vdt"},
         "/a.vdt: Reading No 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010, 1011, 1012, 1013, "
         "1014, 1015, 1016, 1017"},
        {"three files",
         {"/a.vdt", "/b.vdt", "/c.vdt"},
         "/b.vdt: Reading No 1001, 1004, 1007, 1010; /c.vdt: Reading No 1002, 1005, 1008; "
         "/a.vdt: Reading No 1003, 1006, 1009"},
    };
    for (const Case &c : cases) {
        CPlotDoc doc(prompter, 0);
        for (std::uint32_t n = 1; n <= 40; ++n) {
            auto s = std::make_shared<PLOT_SPECTRUM>();
            s->m_nReading = 1000 + n;
            // Reading 1001 takes paths[1 % size], so with three files /b.vdt leads the title; the
            // groups follow the order in which each file first appears.
            s->m_strPath = c.paths[n % c.paths.size()];
            doc.m_spectra.push_back(s);
        }
        const std::string title = doc.BuildTitle();
        EXPECT_EQ(title, c.expected) << c.what;
        // The prefix is built from the file of the first spectrum, so what remains after it is the
        // list being measured.
        const std::string prefix = std::string(c.paths[1 % c.paths.size()]) + ": Reading No ";
        EXPECT_LE(title.size() - prefix.size(), 100u) << c.what;
    }
}

// Writing and reading back the id gives the same number, stamp, index and spare bytes, and exactly
// PLOT_READING_ID_SIZE bytes are written.
TEST(PlotRecords, ReadingKeyAndPlotIdRoundTrip)
{
    PLOT_READING_ID id;
    // Distinct bytes in the number make any byte-order mix-up visible.
    id.number = 0x01020304;
    id.stamp = {1, 2, 3, 4, 5, 6, 7, 8};
    id.spectrumIndex = 2;
    id.spare = {9, 9, 9, 9, 9, 9};
    ByteWriter w;
    writePlotReadingId(w, id);
    ASSERT_EQ(w.size(), PLOT_READING_ID_SIZE);
    ByteReader r(w.bytes());
    const PLOT_READING_ID back = readPlotReadingId(r);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(back.number, id.number);
    EXPECT_EQ(back.stamp, id.stamp);
    EXPECT_EQ(back.spectrumIndex, 2);
    EXPECT_EQ(back.spare, id.spare);

    ByteWriter k;
    writeReadingKey(k, READING_KEY{7, id.stamp});
    ASSERT_EQ(k.size(), READING_KEY_SIZE);
    ByteReader kr(k.bytes());
    EXPECT_EQ(readReadingKey(kr).number, 7);
    // IsSameReadingKey compares stamps and returns 1 when they are equal.
    EXPECT_EQ(IsSameReadingKey(id.stamp, id.stamp), 1);
    EXPECT_EQ(IsSameReadingKey(id.stamp, ReadingStamp{}), 0);
}

} // namespace
