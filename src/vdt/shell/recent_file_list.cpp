/*
 * Keeps up to kSize recent paths, latest first, mirrored into the profile entries File1 onward.
 * Each change rewrites every entry and then calls onChanged if it is set.
 */
#include "vdt/shell/recent_file_list.h"

#include "common/profile.h"

#include <algorithm>

namespace {
constexpr const char *kSection = "Recent File List";

std::string entryName(int index)
{
    return "File" + std::to_string(index + 1);
}
} // namespace

CRecentFileList::CRecentFileList(Profile &profile) : m_profile(profile) {}

// Empty or missing entries are skipped and the rest close up: File1 a, File2 empty, File3 b reads
// as the list a, b.
void CRecentFileList::ReadList()
{
    m_paths.clear();
    for (int i = 0; i < kSize; ++i) {
        const auto path = m_profile.getString(kSection, entryName(i), "");
        if (!path.empty())
            m_paths.push_back(path);
    }
}

void CRecentFileList::WriteList() const
{
    for (int i = 0; i < kSize; ++i) {
        if (i < GetSize())
            m_profile.setString(kSection, entryName(i), m_paths[static_cast<std::size_t>(i)]);
        else
            m_profile.remove(kSection, entryName(i));
    }
}

// An equal path is removed first, so adding it again moves it to the front; a ninth path drops off
// the end.
void CRecentFileList::Add(const std::string &path)
{
    if (path.empty())
        return;
    m_paths.erase(std::remove(m_paths.begin(), m_paths.end(), path), m_paths.end());
    m_paths.insert(m_paths.begin(), path);
    if (m_paths.size() > static_cast<std::size_t>(kSize))
        m_paths.resize(kSize);
    WriteList();
    if (onChanged)
        onChanged();
}

void CRecentFileList::Remove(int index)
{
    if (index < 0 || index >= GetSize())
        return;
    m_paths.erase(m_paths.begin() + index);
    WriteList();
    if (onChanged)
        onChanged();
}
