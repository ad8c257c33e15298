/*
 * Reads a counted list from a Profile, stopping at the count or at the first entry that is not
 * stored.
 */
#include "common/profile.h"

std::vector<std::string> readCountedList(const Profile &profile, std::string_view section,
                                         std::string_view countName, std::string_view entryPrefix)
{
    std::vector<std::string> entries;
    const int count = profile.getInt(section, countName, 0);
    for (int i = 0; i < count; ++i) {
        const std::string name = std::string(entryPrefix) + std::to_string(i);
        // A gap ends the list: with Count 3 and only Header0 and Header2 stored, one entry is
        // returned.
        if (!profile.contains(section, name))
            break;
        entries.push_back(profile.getString(section, name, ""));
    }
    return entries;
}
