#include "common/recent_list.h"

#include "common/profile.h"

#include <algorithm>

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

void CRecentList::ReadList()
{
    m_profile.sync();
    m_paths.clear();
    for (int i = 0; i < m_size; ++i) {
        const auto path = m_profile.getString(m_section, entryName(i), "");
        // A list that two instances wrote in turns may hold a path twice: the first stays.
        if (!path.empty() && std::find(m_paths.begin(), m_paths.end(), path) == m_paths.end())
            m_paths.push_back(path);
    }
}

void CRecentList::WriteList() const
{
    for (int i = 0; i < m_size; ++i) {
        if (i < GetSize())
            m_profile.setString(m_section, entryName(i), m_paths[static_cast<std::size_t>(i)]);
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

void CRecentList::Add(const std::string &path)
{
    if (path.empty())
        return;
    ReadList();
    m_paths.erase(std::remove(m_paths.begin(), m_paths.end(), path), m_paths.end());
    m_paths.insert(m_paths.begin(), path);
    if (m_paths.size() > static_cast<std::size_t>(m_size))
        m_paths.resize(static_cast<std::size_t>(m_size));
    changed();
}

void CRecentList::Remove(const std::string &path)
{
    ReadList();
    m_paths.erase(std::remove(m_paths.begin(), m_paths.end(), path), m_paths.end());
    changed();
}
