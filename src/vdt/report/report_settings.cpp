#include "vdt/report/report_settings.h"

#include "common/profile.h"
#include "common/text.h"

#include <algorithm>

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
    // The stored count is only trusted as far as entries were really stored.
    CStringArrayEx names;
    for (auto &name : readCountedList(profile, kSection, kCount, "Header"))
        names.push_back(std::move(name));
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
    // After the entries a reader finds, with the count that names them: a stored count
    // larger than its entries, negative or at the integer limit would leave the new
    // entry where no reader looks.
    const int count = static_cast<int>(readGlobalHiddenColumns(profile).size());
    profile.setString(kSection, entryName(count), name);
    profile.setInt(kSection, kCount, count + 1);
}

int exportTypeEntry(std::string_view exportType)
{
    for (std::size_t i = 0; i < kExportTypeEntries.size(); ++i) {
        const std::string_view entry = kExportTypeEntries[i];
        if (entry.size() >= exportType.size() && equalsNoCase(entry.substr(0, exportType.size()), exportType))
            return static_cast<int>(i);
    }
    return -1;
}

std::string exportTypeOfEntry(std::string_view entry)
{
    std::string type(entry.substr(0, 5));
    std::transform(type.begin(), type.end(), type.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    return type;
}
