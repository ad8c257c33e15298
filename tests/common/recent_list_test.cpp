#include "common/memory_profile.h"
#include "common/recent_list.h"

#include <gtest/gtest.h>

namespace {
using Paths = std::vector<std::string>;

Paths stored(MemoryProfile &profile)
{
    CRecentList list(profile, "Recent", "File%d", 4);
    list.ReadList();
    return list.paths();
}
} // namespace

// Two instances of a program on one settings store, each with the list it read at start-up.
TEST(RecentList, TwoInstancesKeepEachOthersFiles)
{
    MemoryProfile profile;
    profile.setString("Recent", "File1", "/a");
    profile.setString("Recent", "File2", "/b");
    CRecentList first(profile, "Recent", "File%d", 4);
    CRecentList second(profile, "Recent", "File%d", 4);
    first.ReadList();
    second.ReadList();

    first.Add("/x");
    second.Add("/y");
    EXPECT_EQ(stored(profile), (Paths{"/y", "/x", "/a", "/b"}));
    EXPECT_EQ(second.paths(), stored(profile));

    // A file the other instance put at the top moves up once, never twice.
    first.Add("/y");
    EXPECT_EQ(stored(profile), (Paths{"/y", "/x", "/a", "/b"}));
    second.Add("/a");
    EXPECT_EQ(stored(profile), (Paths{"/a", "/y", "/x", "/b"}));

    // A removal by one instance is not undone by the other's next change.
    first.Remove("/x");
    second.Add("/z");
    EXPECT_EQ(stored(profile), (Paths{"/z", "/a", "/y", "/b"}));
}

TEST(RecentList, AListStoredWithAPathTwiceReadsItOnce)
{
    MemoryProfile profile;
    for (const auto &[name, path] : {std::pair{"File1", "/a"}, {"File2", "/b"}, {"File3", "/a"}, {"File4", "/c"}})
        profile.setString("Recent", name, path);
    EXPECT_EQ(stored(profile), (Paths{"/a", "/b", "/c"}));
    CRecentList list(profile, "Recent", "File%d", 4);
    list.Add("/d");
    EXPECT_EQ(stored(profile), (Paths{"/d", "/a", "/b", "/c"}));
}
