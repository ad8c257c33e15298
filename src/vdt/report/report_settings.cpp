#include "vdt/report/report_settings.h"

#include "common/profile.h"

namespace {
constexpr const char *kSection = "Headers";
constexpr const char *kCount = "Count";

std::string entryName(int index)
{
    return "Header" + std::to_string(index);
}
} // namespace

CStringArrayEx readGlobalHiddenColumns(const Profile &profile)
{
    CStringArrayEx names;
    const int count = profile.getInt(kSection, kCount, 0);
    for (int i = 0; i < count; ++i)
        names.push_back(profile.getString(kSection, entryName(i), ""));
    return names;
}

void writeGlobalHiddenColumns(Profile &profile, const CStringArrayEx &names)
{
    profile.setInt(kSection, kCount, static_cast<int>(names.size()));
    for (std::size_t i = 0; i < names.size(); ++i)
        profile.setString(kSection, entryName(static_cast<int>(i)), names[i]);
}

void appendGlobalHiddenColumn(Profile &profile, const std::string &name)
{
    const int count = profile.getInt(kSection, kCount, 0);
    profile.setInt(kSection, kCount, count + 1);
    profile.setString(kSection, entryName(count), name);
}
