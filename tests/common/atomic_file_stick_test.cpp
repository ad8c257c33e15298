// The writer on disks like a memory stick: FAT and exFAT mounted through FUSE have neither a
// rename that refuses to replace nor hard links. Every way of the writer still makes its
// file there, and a name another program takes first still stays that program's.

#include "common/atomic_file.h"
#include "common/file_messages.h"
#include "saved_file_checks.h"
#include "support/fuse_stick.h"
#include "support/other_program.h"
#include "support/read_only_folder.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

const std::vector<std::uint8_t> kNew = {'n', 'e', 'w'};
const std::vector<std::uint8_t> kOther = {'o', 't', 'h', 'e', 'r'};

std::string textOf(const std::filesystem::path &file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

// The disk stood for by preloaded refusals (renameat2 with flags: "Invalid argument"; link:
// "Operation not permitted"), in a program that saves "new" as every program does: a new
// file, a file replaced, one written in place (it has a second name) whose safety copy takes
// its name, and contents kept beside a file another program made at the name right before
// the commit (before the writer claimed the name, by writing into its claim, or by putting a
// file of its own over the claim): that program's file stays as it wrote it.
TEST(AtomicFileOnAStick, ADiskWithoutNoReplaceRenamesOrHardLinksTakesEverySave)
{
    const struct {
        const char *what;
        bool exists;
        bool secondName;
        const char *takenName; // the name another program takes, beside run.vdt
        const char *takenWhen;
        int exitCode;
        std::vector<std::uint8_t> saved;           // run.vdt after the save
        std::vector<std::string> namesAfter;       // beside second.vdt, when it is there
    } cases[] = {
        {"a new file", false, false, nullptr, nullptr, 0, kNew, {"run.vdt"}},
        {"a file replaced", true, false, nullptr, nullptr, 0, kNew, {"run.vdt"}},
        {"in place, its safety copy named", true, true, nullptr, nullptr, 0, kNew, {"run.vdt", "second.vdt"}},
        // The copy takes the next number where another program took its name first.
        {"in place, the copy's first name taken", true, true, "run (being saved).vdt", "into", 0, kNew,
         {"run (being saved).vdt", "run.vdt", "second.vdt"}},
        {"a new file made by another program right before the commit", false, false, "run.vdt", "before", 2, kOther,
         {"run (kept).vdt", "run.vdt"}},
        {"another program writing into the new file's claim of its name", false, false, "run.vdt", "into", 2, kOther,
         {"run (kept).vdt", "run.vdt"}},
        {"another program's file put over the claim", false, false, "run.vdt", "over", 2, kOther,
         {"run (kept).vdt", "run.vdt"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const auto path = dir.file("run.vdt");
        if (c.exists)
            writeFileBytes(path, {1, 2, 3});
        if (c.secondName)
            std::filesystem::create_hard_link(path, dir.file("second.vdt"));
        std::string taking;
        if (c.takenName)
            taking = "TAKE_NAME=" + shellQuoted(dir.file(c.takenName).string()) + " TAKE_NAME_WHEN=" + c.takenWhen + " ";
        // The sanitizers' runtime would otherwise insist on being loaded first.
        const int code = runOtherProgram(
            "printf new | " + taking + "LD_PRELOAD=" + shellQuoted(NO_HARD_LINKS)
            + " ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0 " + WRITE_THROUGH + " --keep-as "
            + shellQuoted(dir.file("run (kept).vdt").string()) + " " + shellQuoted(path.string()) + " 2>"
            + shellQuoted(dir.file("errors").string()));
        EXPECT_EQ(code, c.exitCode) << textOf(dir.file("errors"));
        std::filesystem::remove(dir.file("errors"));
        EXPECT_EQ(readFileBytes(path), c.saved);
        if (c.exitCode == 2) {
            EXPECT_EQ(readFileBytes(dir.file("run (kept).vdt")), kNew);
        }
        if (c.secondName) {
            EXPECT_EQ(readFileBytes(dir.file("second.vdt")), kNew) << "the file did not stay one file";
        }
        if (c.takenName && c.exitCode == 0) {
            EXPECT_EQ(readFileBytes(dir.file(c.takenName)), kOther);
        }
        EXPECT_EQ(filesIn(dir.path()), c.namesAfter);
    }
}

namespace {

// The same on a real FAT or exFAT stick mounted through FUSE, saved by a normal user: a new
// file, a file replaced, contents kept beside a file another program changed meanwhile (a
// download kept beside a changed file), a users file new and replaced, and a file written in
// place whose safety copy takes its name on the stick (the file's folder takes no new file, and $TMPDIR is the stick).
void expectEverySaveOnAStick(StickFormat format)
{
    TempDir dir;
    FuseStick stick(dir.path(), format);
    if (!stick.mounted())
        GTEST_SKIP() << "no stick to save on: " << stick.whyNot();
    const auto run = stick.path() / "run.vdt";
    const auto closed = makeUnprivilegedFolder(dir.path(), "closed");
    const auto onDisk = closed / "run.vdt";
    writeFileBytes(onDisk, {1, 2, 3});
    ::chmod(onDisk.c_str(), 0666);
    const ReadOnlyFolder closedFolder(closed);
    const int code = runUnprivileged([&] {
        AtomicFile created(run);
        if (!created.open() || !created.write(kOther) || !created.commit())
            return 1;
        AtomicFile replaced(run);
        if (!replaced.open() || !replaced.write(kNew) || !replaced.commit())
            return 2;
        // Another program writes the file while the download is saved.
        AtomicFile download(run);
        if (!download.open() || !download.write(pattern(3000, 1)))
            return 3;
        writeFileBytes(run, kOther);
        if (download.commit() || !download.changedMeanwhile())
            return 4;
        if (download.keepContentsAs(stick.path() / "run (downloaded).vdt") != 0)
            return 5;
        // A users file, whose contents are for its owner alone, is saved as the stick keeps
        // every file: new, then replaced.
        for (int save = 0; save < 2; ++save) {
            AtomicFile users(stick.path() / "staff.vdu");
            users.setOwnerOnly();
            if (!users.open() || !users.write(kNew) || !users.commit())
                return 8;
        }
        ::setenv("TMPDIR", stick.path().c_str(), 1);
        AtomicFile inPlace(onDisk);
        if (!inPlace.open() || !inPlace.writesInPlace() || !inPlace.write(kNew))
            return 6;
        return inPlace.commit() ? 0 : 7;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(readFileBytes(run), kOther);
    EXPECT_EQ(readFileBytes(stick.path() / "run (downloaded).vdt"), pattern(3000, 1));
    EXPECT_EQ(readFileBytes(onDisk), kNew);
    EXPECT_EQ(readFileBytes(stick.path() / "staff.vdu"), kNew);
    EXPECT_EQ(FuseStick::namesIn(stick.path()),
              (std::vector<std::string>{"run (downloaded).vdt", "run.vdt", "staff.vdu"}));
}

} // namespace

TEST(AtomicFileOnAStick, AFuseFatStickTakesEverySave)
{
    expectEverySaveOnAStick(StickFormat::Fat);
}

TEST(AtomicFileOnAStick, AFuseExFatStickTakesEverySave)
{
    expectEverySaveOnAStick(StickFormat::ExFat);
}
