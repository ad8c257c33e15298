#pragma once
// The system's temporary folder ($TMPDIR), where scratch files go, as a folder of the
// test's own while it lives.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

class ScratchFolder {
public:
    explicit ScratchFolder(std::filesystem::path folder) : m_folder(std::move(folder))
    {
        std::filesystem::create_directories(m_folder);
        if (const char *old = std::getenv("TMPDIR"))
            m_old = old;
        ::setenv("TMPDIR", m_folder.c_str(), 1);
    }
    ~ScratchFolder()
    {
        if (m_old)
            ::setenv("TMPDIR", m_old->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;

    const std::filesystem::path &path() const { return m_folder; }

private:
    std::filesystem::path m_folder;
    std::optional<std::string> m_old;
};
