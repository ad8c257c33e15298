// The one test of "is this still the file that was read?", where the writer makes its last
// check and where a file's times lie outside the system clock's range.

#include "common/atomic_file.h"
#include "common/byte_digest.h"
#include "common/file_as_read.h"
#include "common/file_messages.h"
#include "common/timestamp_step.h"
#include "common/watched_file.h"
#include "support/coarse_time_disk.h"
#include "support/other_program.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

const std::vector<std::uint8_t> kRead = {'a', 'b', 'c', '\r', '\n'};
const std::vector<std::uint8_t> kSaved = {'s', 'a', 'v', 'e', 'd', '\r', '\n'};
const std::vector<std::uint8_t> kOtherProgramsBytes = {'x', 'b', 'c', '\r', '\n'};

std::string q(const std::filesystem::path &path)
{
    return shellQuoted(path.string());
}

std::string withFile(std::string command, const std::filesystem::path &path)
{
    for (auto at = command.find("%s"); at != std::string::npos; at = command.find("%s"))
        command.replace(at, 2, q(path));
    return command;
}

// The file at path as a document that keeps only a digest of what it read hands it to the
// writer.
FileAsRead readAsADocumentDoes(const std::filesystem::path &path)
{
    FileAsRead read = fileAsFoundAt(path.string());
    read.digest = byteDigest(readFileBytes(path));
    read.digestOf = [](const std::string &at) -> std::optional<std::uint64_t> { return byteDigest(readFileBytes(at)); };
    return read;
}

// A document read its file in the second the file was last written, and saves it while
// another program does something to it in that same second. On a file system that keeps
// whole seconds the file's identity stays as it was; the writer's last check weighs the
// bytes then: a write of as many bytes is kept and the save stopped, while a change of the
// file's mode alone lets the save through. So it is for a document that hands the writer
// what it read, and for one that does not (the writer then weighs the file as its open()
// found it, where the file's times may hide a write after that; elsewhere it goes by the
// identity, and a change of mode stops the save too). Both ways to the file are tried: the
// rename, and the rewrite in place of a file with a second name. Gives for each round
// whether the other program left the file's identity as it was.
std::vector<bool> expectTheLastCheckWeighsTheBytes(const std::filesystem::path &folder, bool wholeSeconds)
{
    const struct {
        const char *what;
        const char *command; // %s is the file
        bool saved;
        bool modeOnly;
    } cases[] = {
        {"left alone", "true", true, false},
        {"rewritten with as many bytes", "printf 'xbc\\r\\n' 1<> %s", false, false},
        {"rewritten, its time put back", "touch -r %s %s.time && printf 'xbc\\r\\n' 1<> %s && touch -r %s.time %s",
         false, false},
        {"given another mode", "chmod 640 %s", true, true},
    };
    std::vector<bool> hidden;
    int files = 0;
    for (const auto [inPlace, toldWhatWasRead] : {std::pair{false, true}, {true, true}, {false, false}, {true, false}}) {
        SCOPED_TRACE(inPlace ? "written in place" : "renamed over");
        SCOPED_TRACE(toldWhatWasRead ? "told what the document read" : "as open() found the file");
        for (const auto &c : cases) {
            if (!toldWhatWasRead && c.modeOnly && !wholeSeconds)
                continue;
            SCOPED_TRACE(c.what);
            hidden.push_back(roundsInOneSecond(folder, wholeSeconds, files, ".vdf", [&](const std::filesystem::path &path) {
                writeFileBytes(path, kRead);
                const auto secondName = path.string() + ".second";
                if (inPlace)
                    std::filesystem::create_hard_link(path, secondName);
                const FileAsRead read = readAsADocumentDoes(path);
                AtomicFile file(path);
                EXPECT_TRUE(file.open());
                EXPECT_EQ(file.writesInPlace(), inPlace);
                EXPECT_TRUE(file.write(kSaved));
                if (toldWhatWasRead)
                    file.expectTarget(read);
                const std::optional<FileIdentity> before = fileIdentityOf(path.string());
                EXPECT_EQ(runOtherProgram(withFile(c.command, path)), 0);
                const bool identityKept = fileIdentityOf(path.string()) == before;
                EXPECT_EQ(file.commit(), c.saved);
                if (c.saved) {
                    EXPECT_EQ(readFileBytes(path), kSaved);
                } else {
                    EXPECT_TRUE(file.changedMeanwhile());
                    EXPECT_EQ(file.error(), msg::kChangedWhileSaving);
                    EXPECT_EQ(readFileBytes(path), kOtherProgramsBytes) << "the other program's write was undone";
                }
                std::filesystem::remove(path.string() + ".time");
                if (inPlace)
                    std::filesystem::remove(secondName);
                return identityKept;
            }));
        }
    }
    return hidden;
}

} // namespace

TEST(FileAsRead, TheWritersLastCheckWeighsTheBytesOnADiskThatKeepsWholeSeconds)
{
    TempDir dir;
    CoarseTimeDisk disk(dir.path());
    if (!disk.mounted())
        GTEST_SKIP() << disk.whyNot();
    // Every other program's work left the file's identity as it was at least once: only
    // its bytes told.
    EXPECT_EQ(expectTheLastCheckWeighsTheBytes(disk.path(), true), std::vector<bool>(16, true));
}

// The same in the test's own folder, whatever step its file system keeps.
TEST(FileAsRead, TheWritersLastCheckWeighsTheBytesInTheStepOfTheRead)
{
    TempDir dir;
    expectTheLastCheckWeighsTheBytes(dir.path(), false);
}

// The system clock counts nanoseconds in 64 bits, from 1677 to 2262: a file dated outside
// that range (a wrong clock, an archive's date) is taken at the clock's end, and is
// weighed like any other whose times may hide a write.
TEST(FileAsRead, AFileDatedOutsideTheSystemClocksRangeIsWeighedAsAnyOther)
{
    using Clock = std::chrono::system_clock;
    constexpr std::int64_t kYear2300 = 10'413'792'000;
    constexpr std::int64_t kYear1600 = -11'676'096'000;
    const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(Clock::now().time_since_epoch()).count();
    FileIdentity late;
    late.modifiedSeconds = kYear2300;
    late.modifiedNanoseconds = 999'999'999;
    late.statusChangedSeconds = now;
    EXPECT_EQ(lastChangeOf(late), Clock::time_point::max());
    FileIdentity early;
    early.modifiedSeconds = kYear1600;
    early.statusChangedSeconds = kYear1600;
    EXPECT_EQ(lastChangeOf(early), Clock::time_point::min());
    FileIdentity lateStatus = early;
    lateStatus.statusChangedSeconds = kYear2300;
    EXPECT_EQ(lastChangeOf(lateStatus), Clock::time_point::max());

    // A real file dated 2300, as far as its file system keeps such a date.
    TempDir dir;
    const auto path = dir.file("dated.vdf");
    writeFileBytes(path, kRead);
    const auto dateIt = [&] {
        const timespec times[2] = {{kYear2300, 0}, {kYear2300, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    };
    dateIt();
    FileAsRead read = readAsADocumentDoes(path);
    ASSERT_TRUE(read.identity);
    if (read.identity->modifiedSeconds != kYear2300)
        std::cout << "[ NOTE     ] the file system keeps no date in 2300: the file is dated "
                  << read.identity->modifiedSeconds << "\n";
    EXPECT_TRUE(mayHideAWrite(read));
    EXPECT_EQ(isStillTheFileRead(read, fileIdentityOf(path.string()), path.string()), StillTheFileRead::YesByItsBytes);
    WatchedFile watched;
    watched.Remember(path.string(), kRead);
    EXPECT_EQ(watched.Check(), FileChange::Unchanged);
    writeFileBytes(path, kOtherProgramsBytes);
    dateIt();
    EXPECT_EQ(watched.Check(), FileChange::Changed);
    EXPECT_EQ(isStillTheFileRead(read, fileIdentityOf(path.string()), path.string()), StillTheFileRead::No);
}
