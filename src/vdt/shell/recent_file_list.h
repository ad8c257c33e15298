#pragma once
// The recent-file list of the File menu: eight paths, the latest first, kept in the
// profile section "Recent File List" as "File1" to "File8".

#include "common/recent_list.h"

class CRecentFileList : public CRecentList {
public:
    static constexpr int kSize = 8;

    explicit CRecentFileList(Profile &profile) : CRecentList(profile, "Recent File List", "File%d", kSize) {}
};
