// The shared readers of user-chosen paths refuse, at once, what is not a regular file: a
// FIFO nobody writes to, a device, a folder. A FIFO read the plain way would hold the
// program in open() for good.

#include "common/atomic_file.h"
#include "common/file_reader.h"
#include "common/read_only_file.h"
#include "support/fifo.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

TEST(SpecialFile, EveryReaderRefusesAFifoADeviceAndAFolderAtOnce)
{
    TempDir dir;
    const auto fifo = dir.file("typed.vdt");
    makeFifo(fifo);
    const auto folder = dir.file("folder.vdt");
    std::filesystem::create_directory(folder);
    const auto regular = dir.file("plain.vdt");
    std::ofstream(regular) << "VDT";

    struct Reader {
        const char *name;
        // False with the failure's text when the reader refused the path.
        std::function<bool(const std::filesystem::path &, std::string &)> read;
    };
    const Reader readers[] = {
        {"FileReader",
         [](const std::filesystem::path &path, std::string &error) {
             FileReader file;
             return file.open(path.string(), error);
         }},
        {"readWholeFile",
         [](const std::filesystem::path &path, std::string &error) {
             std::string contents;
             return readWholeFile(path, contents, error);
         }},
        {"ReadOnlyFile",
         [](const std::filesystem::path &path, std::string &error) {
             const ReadOnlyFile file(path);
             error = file.ok() ? "" : openErrorText(errno);
             return file.ok();
         }},
    };
    const struct {
        std::filesystem::path path;
        std::string error; // empty: the path opens
    } paths[] = {
        {fifo, "Not a regular file"},
        {"/dev/null", "Not a regular file"},
        {folder, std::strerror(EISDIR)},
        {regular, ""},
    };
    for (const auto &reader : readers) {
        for (const auto &p : paths) {
            SCOPED_TRACE(std::string(reader.name) + " " + p.path.string());
            bool opened = true;
            std::string error;
            ASSERT_TRUE(finishesOnFifo(fifo, [&] { opened = reader.read(p.path, error); }));
            EXPECT_EQ(opened, p.error.empty());
            EXPECT_EQ(error, p.error);
        }
    }
}

TEST(SpecialFile, AFileOpenedForReadingReadsAsUsual)
{
    // The descriptor is blocking again once the file is known to be a regular one.
    TempDir dir;
    const auto path = dir.file("plain.txt");
    std::ofstream(path) << "abc";
    const int fd = openRegularForReading(path);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    ::close(fd);
    std::string contents, error;
    ASSERT_TRUE(readWholeFile(path, contents, error));
    EXPECT_EQ(contents, "abc");
    EXPECT_FALSE(readWholeFile(dir.file("missing.txt"), contents, error));
    EXPECT_EQ(error, std::strerror(ENOENT));
}
