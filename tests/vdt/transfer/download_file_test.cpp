/*
 * Tests DownloadFile, which writes a downloaded file as a header, then records, then a table,
 * using create, then begin, then any number of append calls, and ends with finish, finishBeside or
 * abandon. create classifies the target before anything is written: new, existing, missing folder,
 * access denied or failed. When it replaces an existing file, the old bytes stay as they were
 * until finish, whether the new contents go to another file or are rewritten in place. Files with
 * a second name, and writable files in folders that take no new file, are rewritten in place. A
 * failed append leaves the file as the previous step left it, and the object can still be used.
 */
#include "vdt/transfer/download_file.h"

#include "support/file_size_limit.h"
#include "support/other_program.h"
#include "support/read_only_folder.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Turns a braced list of ints into bytes by static_cast, so tests can mix characters and small
// numbers; a value above 255 wraps modulo 256.
std::vector<std::uint8_t> bytesOf(std::initializer_list<int> values)
{
    std::vector<std::uint8_t> out;
    for (const int v : values)
        out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

} // namespace

// The second argument of create allows replacing an existing file; with it off, only a new name is
// accepted.
TEST(DownloadFile, CreateRefusesExistingFilesAndMissingFolders)
{
    TempDir dir;
    DownloadFile file;
    EXPECT_EQ(file.create(dir.file("a.vdt"), false), DownloadFile::CreateResult::Created);
    file.abandon();
    EXPECT_TRUE(std::filesystem::exists(dir.file("a.vdt"))); // a new valid file stays

    DownloadFile second;
    EXPECT_EQ(second.create(dir.file("a.vdt"), false), DownloadFile::CreateResult::Exists);
    // Both a missing parent and, two lines on, a parent that is a plain file report PathNotFound
    // rather than Failed.
    EXPECT_EQ(second.create(dir.path() / "missing" / "a.vdt", false), DownloadFile::CreateResult::PathNotFound);
    writeFileBytes(dir.file("plain"), {1});
    EXPECT_EQ(second.create(dir.path() / "plain" / "a.vdt", false), DownloadFile::CreateResult::PathNotFound);
    std::filesystem::create_directory(dir.file("folder.vdt"));
    // Even with replacing allowed, a folder at the target cannot be replaced, and the result is
    // the generic Failed, not Exists or AccessDenied.
    EXPECT_EQ(second.create(dir.file("folder.vdt"), true), DownloadFile::CreateResult::Failed);
}

// As a user sees it: a read-only file in the user's own folder is not replaced and no file
// is made in a folder closed to new files; a file the user may write there is replaced in
// place, since no new file can take its name.
TEST(DownloadFile, ReadOnlyFilesAndFoldersAreAccessDenied)
{
    TempDir dir;
    const auto mine = makeUnprivilegedFolder(dir.path(), "mine");
    const auto old = mine / "old.vdt";
    writeFileBytes(old, bytesOf({'O', 'L', 'D'}));
    ASSERT_TRUE(makeUnprivilegedReadOnly(old));
    ReadOnlyFolder locked(dir.file("locked"));
    const auto writable = locked.path() / "writable.vdt";
    writeFileBytes(writable, bytesOf({'O', 'L', 'D'}));
    ASSERT_TRUE(handToUnprivileged(writable));

    // Each check returns its own number, so a nonzero result names the step that failed when the
    // lambda runs as the unprivileged user.
    const int result = runUnprivileged([&] {
        DownloadFile file;
        // errorCode keeps the errno of the refused open, here EACCES.
        if (file.create(old, true) != DownloadFile::CreateResult::AccessDenied || file.errorCode() != EACCES)
            return 1;
        if (file.create(locked.path() / "a.vdt", false) != DownloadFile::CreateResult::AccessDenied)
            return 2;
        if (file.create(locked.path() / "a.vdt", true) != DownloadFile::CreateResult::AccessDenied)
            return 3;
        // The file belongs to the unprivileged user but its folder does not take new files, so
        // create has to report an in-place replacement.
        if (file.create(writable, true) != DownloadFile::CreateResult::Created || !file.replacesInPlace())
            return 4;
        return file.begin(bytesOf({'H'}), bytesOf({'T'})) && file.finish(bytesOf({'N'}), bytesOf({'T'})) ? 0 : 5;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(readFileBytes(old), bytesOf({'O', 'L', 'D'}));
    EXPECT_EQ(readFileBytes(writable), bytesOf({'N', 'T'}));
    // Exactly one entry in each folder: the refused creates and the in-place rewrite left no
    // temporary file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(mine), {}), 1);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(locked.path()), {}), 1);
}

// Traces the layout step by step: append(record, header, table) puts the record at recordsEnd,
// rewrites the header at offset 0, and rewrites the table after the last record.
TEST(DownloadFile, EveryStepLeavesHeaderRecordsAndTable)
{
    TempDir dir;
    const auto path = dir.file("steps.vdt");
    DownloadFile file;
    ASSERT_EQ(file.create(path, false), DownloadFile::CreateResult::Created);
    ASSERT_TRUE(file.begin(bytesOf({'H', 0}), bytesOf({'T', 0})));
    EXPECT_EQ(readFileBytes(path), bytesOf({'H', 0, 'T', 0}));
    // recordsEnd is the header's size, 2, while no record has been written.
    EXPECT_EQ(file.recordsEnd(), 2u);

    ASSERT_TRUE(file.append(bytesOf({'R', 1}), bytesOf({'H', 1}), bytesOf({'T', 1, 1})));
    // The new header overwrote the old one in place, the record went in at offset 2, and the
    // three-byte table follows it, making recordsEnd 4.
    EXPECT_EQ(readFileBytes(path), bytesOf({'H', 1, 'R', 1, 'T', 1, 1}));
    ASSERT_TRUE(file.append(bytesOf({'R', 2, 2}), bytesOf({'H', 2}), bytesOf({'T', 2})));
    // A table may also come out shorter: nothing of the old one stays behind it.
    EXPECT_EQ(readFileBytes(path), bytesOf({'H', 2, 'R', 1, 'R', 2, 2, 'T', 2}));
    // 2 header bytes plus records of 2 and 3 bytes give 7.
    EXPECT_EQ(file.recordsEnd(), 7u);

    // finish rewrites the header and the table around the records, then closes the file.
    ASSERT_TRUE(file.finish(bytesOf({'F', 2}), bytesOf({'T', 2})));
    EXPECT_EQ(readFileBytes(path), bytesOf({'F', 2, 'R', 1, 'R', 2, 2, 'T', 2}));
    EXPECT_FALSE(file.isOpen());
}

// A file with a second name (made by another program) is replaced in place, so that both
// names show the new contents; either way nothing of the old file changes before the end.
TEST(DownloadFile, ReplacingKeepsTheOldFileUntilFinished)
{
    // The first pass replaces a file that has only its own name, the second a file that also has a
    // hard link.
    for (const bool secondName : {false, true}) {
        SCOPED_TRACE(secondName ? "second name" : "own name");
        TempDir dir;
        const auto path = dir.file("old.vdt");
        writeFileBytes(path, bytesOf({'O', 'L', 'D'}));
        std::vector<std::string> names{"old.vdt"};
        if (secondName) {
            // The hard link is made by the ln command, outside this process.
            ASSERT_EQ(runOtherProgram("ln " + shellQuoted(path) + " " + shellQuoted(dir.file("second.vdt"))), 0);
            names.push_back("second.vdt");
        }

        DownloadFile abandoned;
        ASSERT_EQ(abandoned.create(path, true), DownloadFile::CreateResult::Created);
        // Only the file with a second name is rewritten in place.
        EXPECT_EQ(abandoned.replacesInPlace(), secondName);
        ASSERT_TRUE(abandoned.begin(bytesOf({'H'}), bytesOf({'T'})));
        ASSERT_TRUE(abandoned.append(bytesOf({'R'}), bytesOf({'H'}), bytesOf({'T'})));
        // The old bytes still show after begin and append in both passes, so neither mode writes
        // over the file before the end.
        EXPECT_EQ(readFileBytes(path), bytesOf({'O', 'L', 'D'}));
        abandoned.abandon();
        EXPECT_EQ(readFileBytes(path), bytesOf({'O', 'L', 'D'}));
        EXPECT_EQ(filesIn(dir.path()), names) << "no temporary file is left";

        DownloadFile stopped;
        ASSERT_EQ(stopped.create(path, true), DownloadFile::CreateResult::Created);
        ASSERT_TRUE(stopped.begin(bytesOf({'H'}), bytesOf({'T'})));
        ASSERT_TRUE(stopped.append(bytesOf({'R'}), bytesOf({'H'}), bytesOf({'T'})));
        // finishBeside ends the work under the old file's stem with " (incomplete)" added, returns
        // that path and leaves the old file alone.
        const auto kept = stopped.finishBeside(bytesOf({'F'}), bytesOf({'T'}));
        ASSERT_TRUE(kept);
        EXPECT_EQ(*kept, dir.file("old (incomplete).vdt"));
        // The final header, the single record and the table.
        EXPECT_EQ(readFileBytes(*kept), bytesOf({'F', 'R', 'T'}));
        EXPECT_EQ(readFileBytes(path), bytesOf({'O', 'L', 'D'}));
        std::filesystem::remove(*kept);

        DownloadFile replaced;
        ASSERT_EQ(replaced.create(path, true), DownloadFile::CreateResult::Created);
        ASSERT_TRUE(replaced.begin(bytesOf({'H'}), bytesOf({'T'})));
        ASSERT_TRUE(replaced.finish(bytesOf({'N'}), bytesOf({'T'})));
        // Every name of the file now shows the new contents.
        for (const auto &name : names)
            EXPECT_EQ(readFileBytes(dir.file(name)), bytesOf({'N', 'T'})) << name;
        if (secondName) {
            EXPECT_TRUE(isSameFile(path, dir.file("second.vdt")));
        }
        EXPECT_EQ(filesIn(dir.path()), names);
    }
}

// Uses FileSizeLimit(2000) so that writing a 5000-byte record fails with EFBIG while the 1024-byte
// header and 100-byte record already on disk stay.
TEST(DownloadFile, AFailedAppendLeavesThePreviousFile)
{
    TempDir dir;
    const auto path = dir.file("full.vdt");
    DownloadFile file;
    ASSERT_EQ(file.create(path, false), DownloadFile::CreateResult::Created);
    const std::vector<std::uint8_t> header(1024, 'H');
    ASSERT_TRUE(file.begin(header, bytesOf({'T', 0})));
    ASSERT_TRUE(file.append(std::vector<std::uint8_t>(100, 'R'), header, bytesOf({'T', 1})));
    const auto before = readFileBytes(path);
    {
        // The limit lives only in this block, so the next append runs without it.
        FileSizeLimit limit(2000);
        EXPECT_FALSE(file.append(std::vector<std::uint8_t>(5000, 'X'), header, bytesOf({'T', 2})));
    }
    EXPECT_EQ(file.errorCode(), EFBIG);
    // Not broken: the failure left nothing half-written that would stop further appends.
    EXPECT_FALSE(file.broken());
    EXPECT_EQ(readFileBytes(path), before);
    // recordsEnd still stands after the header and the first record: 1024 + 100 = 1124.
    EXPECT_EQ(file.recordsEnd(), 1124u);
    ASSERT_TRUE(file.append(bytesOf({'R'}), header, bytesOf({'T', 3})));
    // Header 1024, records 100 + 1, table 2: the refused record left no trace.
    EXPECT_EQ(readFileBytes(path).size(), 1024u + 101u + 2u);
}
