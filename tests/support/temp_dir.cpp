#include "support/temp_dir.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

TempDir::TempDir()
{
    // Taken once: tests that point $TMPDIR at a folder of their own, and then look at what
    // lands in it, must not find their fixtures' folders there.
    static const std::filesystem::path base = [] {
        const char *root = std::getenv("VDT_TEST_TMP");
        return root && *root ? std::filesystem::path(root) : std::filesystem::temp_directory_path();
    }();
    std::filesystem::create_directories(base);
    std::string pattern = (base / "t-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder under " + base.string());
    m_path = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::vector<std::uint8_t> readFileBytes(const std::filesystem::path &path)
{
    // Read in blocks: a byte at a time takes seconds for the large files of some tests.
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes;
    std::vector<char> block(1 << 20);
    while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0)
        bytes.insert(bytes.end(), block.begin(), block.begin() + in.gcount());
    return bytes;
}

void writeFileBytes(const std::filesystem::path &path, const std::vector<std::uint8_t> &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> filesIn(const std::filesystem::path &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
