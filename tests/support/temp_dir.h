#pragma once
// A fresh folder for one test, removed when the test ends. It lies under VDT_TEST_TMP
// when the build sets it, so a failed run leaves nothing in the system's /tmp.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::filesystem::path &path() const { return m_path; }
    std::filesystem::path file(const std::string &name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

std::vector<std::uint8_t> readFileBytes(const std::filesystem::path &path);
// The names of the entries of a folder, sorted.
std::vector<std::string> filesIn(const std::filesystem::path &folder);
void writeFileBytes(const std::filesystem::path &path, const std::vector<std::uint8_t> &bytes);
