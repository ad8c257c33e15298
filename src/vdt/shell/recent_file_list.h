#pragma once
// The recent-file list of the File menu: eight paths, the latest first, kept in the
// profile section "Recent File List" as "File1" to "File8".

#include <functional>
#include <string>
#include <vector>

class Profile;

class CRecentFileList {
public:
    static constexpr int kSize = 8;

    explicit CRecentFileList(Profile &profile);

    void ReadList();
    void WriteList() const;

    // Puts a path at the top; an equal path further down goes, and the ninth falls off.
    void Add(const std::string &path);
    void Remove(int index);

    int GetSize() const { return static_cast<int>(m_paths.size()); }
    const std::string &operator[](int index) const { return m_paths[static_cast<std::size_t>(index)]; }
    const std::vector<std::string> &paths() const { return m_paths; }

    // Called after every change, so the File menu can show the new list.
    std::function<void()> onChanged;

private:
    Profile &m_profile;
    std::vector<std::string> m_paths;
};
