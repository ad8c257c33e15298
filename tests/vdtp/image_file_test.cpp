// What the main dialog says about an image path that does not open.

#include "vdtp/image_file.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

TEST(ImageFile, EachWayOfNotOpeningHasItsWords)
{
    TempDir dir;
    // A file of 100 bytes, so that the successful open at the end can check the reported size
    // against a known count.
    writeFileBytes(dir.file("image.tvl"), std::vector<std::uint8_t>(100, 0x41));
    std::filesystem::create_directory(dir.file("folder"));
    struct Case {
        std::string path;
        const char *problem;
    };
    // Each path fails in its own way: a missing file, a missing folder, a plain file used as a
    // folder, a folder, a device, and an empty path.
    const Case cases[] = {
        {dir.file("missing.tvl").string(), "File not found"},
        {dir.file("no-folder/image.tvl").string(), "File Path not found"},
        {dir.file("image.tvl/inside.tvl").string(), "File Path not found"},
        {dir.file("folder").string(), "Access Denied"},
        {"/dev/null", "Access Denied"},
        {"", "File not found"},
    };
    for (const auto &c : cases) {
        const auto opened = openImageFile(c.path);
        // The ASSERT stops the case before STREQ reads a null pointer, and the path is printed to
        // name the failing case.
        ASSERT_NE(opened.problem, nullptr) << c.path;
        EXPECT_STREQ(opened.problem, c.problem) << c.path;
    }
    const auto good = openImageFile(dir.file("image.tvl").string());
    EXPECT_EQ(good.problem, nullptr);
    EXPECT_EQ(good.size, 100u);
}
