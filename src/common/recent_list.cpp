#include "common/recent_list.h"

#include "common/paths.h"
#include "common/profile.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

bool exists(const std::string &path)
{
    std::error_code error;
    return std::filesystem::exists(path, error);
}

} // namespace

CRecentList::CRecentList(Profile &profile, std::string section, std::string entryFormat, int size)
    : m_profile(profile), m_section(std::move(section)), m_entryFormat(std::move(entryFormat)), m_size(size)
{
}

std::string CRecentList::entryName(int index) const
{
    std::string name = m_entryFormat;
    const auto at = name.find("%d");
    if (at != std::string::npos)
        name.replace(at, 2, std::to_string(index + 1));
    return name;
}

std::string CRecentList::ReadEntry(int index) const
{
    const std::string path = m_profile.getPath(m_section, entryName(index), "");
    if (path.empty() || exists(path))
        return path;
    // Earlier versions stored a name's UTF-8 bytes as 8-bit text, each byte a letter of its
    // own ("Ã‘" for "Ñ"): the 8-bit reading of such an entry gives back the bytes of a
    // file that is there.
    const std::string earlier = m_profile.getString(m_section, entryName(index), "");
    if (earlier != path && exists(earlier))
        return earlier;
    return path;
}

void CRecentList::ReadList()
{
    m_profile.sync();
    m_paths.clear();
    for (int i = 0; i < m_size; ++i) {
        const auto path = resolvedPath(ReadEntry(i));
        // A list that two instances wrote in turns may hold a path twice: the first stays.
        if (!path.empty() && std::find(m_paths.begin(), m_paths.end(), path) == m_paths.end())
            m_paths.push_back(path);
    }
}

void CRecentList::WriteList() const
{
    for (int i = 0; i < m_size; ++i) {
        if (i < GetSize())
            m_profile.setPath(m_section, entryName(i), m_paths[static_cast<std::size_t>(i)]);
        else
            m_profile.remove(m_section, entryName(i));
    }
    m_profile.sync();
}

void CRecentList::changed()
{
    WriteList();
    if (onChanged)
        onChanged();
}

void CRecentList::Add(const std::string &spelling)
{
    if (spelling.empty())
        return;
    const std::string path = resolvedPath(spelling);
    ReadList();
    m_paths.erase(std::remove(m_paths.begin(), m_paths.end(), path), m_paths.end());
    m_paths.insert(m_paths.begin(), path);
    if (m_paths.size() > static_cast<std::size_t>(m_size))
        m_paths.resize(static_cast<std::size_t>(m_size));
    changed();
}

void CRecentList::Remove(const std::string &spelling)
{
    const std::string path = resolvedPath(spelling);
    ReadList();
    m_paths.erase(std::remove(m_paths.begin(), m_paths.end(), path), m_paths.end());
    changed();
}
