#pragma once
// A program's list of recently used files: a fixed number of paths, the latest first,
// kept in one profile section under numbered value names.

#include <functional>
#include <string>
#include <vector>

class Profile;

class CRecentList {
public:
    // entryFormat names the value of entry n (1-based) with one %d: "File%d", "FILE #%d".
    CRecentList(Profile &profile, std::string section, std::string entryFormat, int size);

    void ReadList();
    void WriteList() const;

    // Puts a path at the top; an equal path further down goes, and the last falls off.
    void Add(const std::string &path);
    void Remove(int index);

    int GetSize() const { return static_cast<int>(m_paths.size()); }
    int GetMaxSize() const { return m_size; }
    const std::string &operator[](int index) const { return m_paths[static_cast<std::size_t>(index)]; }
    const std::vector<std::string> &paths() const { return m_paths; }

    // Called after every change, so the menu can show the new list.
    std::function<void()> onChanged;

private:
    std::string entryName(int index) const;

    Profile &m_profile;
    std::string m_section;
    std::string m_entryFormat;
    int m_size;
    std::vector<std::string> m_paths;
};
