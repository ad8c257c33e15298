#pragma once
// A program's list of recently used files: a fixed number of paths, the latest first,
// kept in one profile section under numbered value names.
//
// Paths are kept as the file system spells them (UTF-8 names, see Profile::getPath) and
// in their canonical form, so one file has one entry however it was named when opened.
//
// Several instances of a program share the stored list (opening a file from the desktop
// starts another one). Each change therefore reads the stored list again, applies itself
// to that and writes it back at once, instead of writing out the list this instance read
// at start-up: a file another instance added since stays, and no path is stored twice.

#include <functional>
#include <string>
#include <vector>

class Profile;

class CRecentList {
public:
    // entryFormat names the value of entry n (1-based) with one %d: "File%d", "FILE #%d".
    CRecentList(Profile &profile, std::string section, std::string entryFormat, int size);

    // Reads the stored list, with what other instances stored since.
    void ReadList();

    // Puts a path at the top; an equal path further down goes, and the last falls off.
    void Add(const std::string &path);
    // Takes a path out of the list.
    void Remove(const std::string &path);

    int GetSize() const { return static_cast<int>(m_paths.size()); }
    int GetMaxSize() const { return m_size; }
    const std::string &operator[](int index) const { return m_paths[static_cast<std::size_t>(index)]; }
    const std::vector<std::string> &paths() const { return m_paths; }

    // Called after every change, so the menu can show the new list.
    std::function<void()> onChanged;

private:
    std::string entryName(int index) const;
    std::string ReadEntry(int index) const;
    void WriteList() const;
    void changed();

    Profile &m_profile;
    std::string m_section;
    std::string m_entryFormat;
    int m_size;
    std::vector<std::string> m_paths;
};
