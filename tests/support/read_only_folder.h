#pragma once
// A folder without write permission for anyone while it lives, inside a folder everyone may
// enter. Root writes into it all the same: a test of what a user sees there runs its step
// through runUnprivileged (support/unprivileged.h).

#include "support/unprivileged.h"

#include <filesystem>

class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(std::filesystem::path folder) : m_folder(std::move(folder))
    {
        std::filesystem::create_directories(m_folder);
        if (m_folder.has_parent_path())
            openToEveryone(m_folder.parent_path());
        ::chmod(m_folder.c_str(), 0555);
    }
    ~ReadOnlyFolder() { ::chmod(m_folder.c_str(), 0755); }
    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;

    const std::filesystem::path &path() const { return m_folder; }

private:
    std::filesystem::path m_folder;
};
