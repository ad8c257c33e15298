// A printout into a file takes the file's name only when it is a whole PDF; otherwise the
// earlier file stays byte for byte, under all its names, with the system's reason for the
// short printout, and nothing is left beside it.

#include "common/file_messages.h"
#include "common/printout_file.h"
#include "support/fifo.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <sys/stat.h>

namespace {

const std::vector<std::uint8_t> kEarlier = {'%', 'P', 'D', 'F', '-', '1', '.', '4', ' ', 'o', 'l', 'd'};

std::vector<std::uint8_t> pdfBytes(std::size_t bodyBytes, bool whole)
{
    std::string text = "%PDF-1.4\n" + std::string(bodyBytes, 'x') + "\n";
    if (whole)
        text += "%%EOF\n";
    return {text.begin(), text.end()};
}

} // namespace

TEST(PrintoutFile, TakesTheNameOnlyWhenThePdfIsWhole)
{
    struct Case {
        const char *name;
        bool whole;
        rlim_t sizeLimit; // 0: none; else the printer's writes stopped there
        bool secondName;
        const char *why; // empty when the printout took the name
    };
    const Case cases[] = {
        {"whole", true, 0, false, ""},
        {"whole, second name", true, 0, true, ""},
        {"stopped short (aborted)", false, 0, false, msg::kPrintoutCutShort},
        {"stopped short, second name", false, 0, true, msg::kPrintoutCutShort},
        {"cut at a file size limit", false, 4096, false, "File too large"},
        {"cut at a file size limit, second name", false, 4096, true, "File too large"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto target = dir.file("out.pdf");
        writeFileBytes(target, kEarlier);
        std::vector<std::string> names{"out.pdf"};
        if (c.secondName) {
            std::filesystem::create_hard_link(target, dir.file("second.pdf"));
            names.push_back("second.pdf");
        }
        std::vector<std::uint8_t> printed = pdfBytes(c.sizeLimit > 0 ? c.sizeLimit : 2000, c.whole);
        if (c.sizeLimit > 0)
            printed.resize(c.sizeLimit);

        PrintoutFile file(target);
        ASSERT_TRUE(file.open()) << file.why();
        ASSERT_FALSE(file.contentsPath().empty());
        writeFileBytes(file.contentsPath(), printed);
        bool committed = false;
        {
            std::optional<FileSizeLimit> limit;
            if (c.sizeLimit > 0)
                limit.emplace(c.sizeLimit);
            committed = file.commit();
        }
        EXPECT_EQ(committed, std::string(c.why).empty());
        EXPECT_EQ(file.why(), c.why);
        EXPECT_EQ(readFileBytes(target), committed ? printed : kEarlier);
        if (c.secondName) {
            EXPECT_EQ(readFileBytes(dir.file("second.pdf")), readFileBytes(target));
        }
        EXPECT_EQ(filesIn(dir.path()), names);
    }
}

// A pipe or a device is printed into as before: nothing may take its name. A folder that
// is not there, or a folder given as the file, gives the system's reason before anything
// is printed.
TEST(PrintoutFile, PrintsIntoAPipeAndRefusesWhatTakesNoFile)
{
    TempDir dir;
    const auto fifo = dir.file("viewer.pdf");
    makeFifo(fifo);
    PrintoutFile intoPipe(fifo);
    ASSERT_TRUE(intoPipe.open());
    EXPECT_TRUE(intoPipe.contentsPath().empty());
    EXPECT_TRUE(intoPipe.commit());
    struct stat st {};
    ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    PrintoutFile nowhere(dir.file("no-such-folder/out.pdf"));
    EXPECT_FALSE(nowhere.open());
    EXPECT_EQ(nowhere.why(), "No such file or directory");
    std::filesystem::create_directory(dir.file("folder.pdf"));
    PrintoutFile intoFolder(dir.file("folder.pdf"));
    EXPECT_FALSE(intoFolder.open());
    EXPECT_EQ(intoFolder.why(), "Is a directory");
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"folder.pdf", "viewer.pdf"}));
}
