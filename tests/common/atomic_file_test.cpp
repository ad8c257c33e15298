#include "common/atomic_file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

TEST(AtomicFile, ReplacesTheTargetOnlyOnCommit)
{
    TempDir dir;
    const auto target = dir.file("readings.vdt");
    writeFileBytes(target, {1, 2, 3});
    const std::vector<std::uint8_t> data = {9, 9, 9, 9};
    {
        AtomicFile file(target);
        ASSERT_TRUE(file.open());
        ASSERT_TRUE(file.write(data));
        EXPECT_EQ(readFileBytes(target), (std::vector<std::uint8_t>{1, 2, 3}));
        // destroyed without commit: the target stays, the temporary goes
    }
    EXPECT_EQ(readFileBytes(target), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

    AtomicFile file(target);
    ASSERT_TRUE(file.open());
    ASSERT_TRUE(file.write(data));
    const std::vector<std::uint8_t> patch = {5};
    ASSERT_TRUE(file.writeAt(1, patch));
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(readFileBytes(target), (std::vector<std::uint8_t>{9, 5, 9, 9}));
}

TEST(AtomicFile, FailsCleanlyInAMissingFolder)
{
    TempDir dir;
    AtomicFile file(dir.file("no-such-folder/x.vdt"));
    EXPECT_FALSE(file.open());
    EXPECT_FALSE(file.error().empty());
}

TEST(AtomicFile, SameFileIsDecidedByIdentity)
{
    TempDir dir;
    const auto a = dir.file("a.vdt");
    writeFileBytes(a, {1});
    std::filesystem::create_symlink(a, dir.file("link.vdt"));
    EXPECT_TRUE(isSameFile(a, dir.path() / "." / "a.vdt"));
    EXPECT_TRUE(isSameFile(a, dir.file("link.vdt")));
    writeFileBytes(dir.file("b.vdt"), {1});
    EXPECT_FALSE(isSameFile(a, dir.file("b.vdt")));
    EXPECT_FALSE(isSameFile(a, dir.file("missing.vdt")));
}
