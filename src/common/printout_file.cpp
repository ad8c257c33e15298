#include "common/printout_file.h"

#include "common/file_messages.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
constexpr std::string_view kEndOfFileMark = "%%EOF";
// The mark stands on the last line, after which only a line break may follow.
constexpr std::size_t kTailBytes = 16;
// More than a block: a write this long needs a new block however full the last one is.
constexpr std::size_t kProbeBytes = 65536;
} // namespace

bool isWholePdf(const std::filesystem::path &path, std::string &why)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    struct stat st {};
    std::string tail(kTailBytes, '\0');
    ssize_t got = -1;
    if (::fstat(fd, &st) == 0) {
        const off_t from = std::max<off_t>(0, st.st_size - static_cast<off_t>(kTailBytes));
        got = ::pread(fd, tail.data(), tail.size(), from);
    }
    if (got > 0 && tail.substr(0, static_cast<std::size_t>(got)).find(kEndOfFileMark) != std::string::npos) {
        ::close(fd);
        return true;
    }
    const std::vector<std::uint8_t> probe(kProbeBytes, 0);
    const int error = writeAllAt(fd, static_cast<std::uint64_t>(std::max<off_t>(0, st.st_size)), probe);
    ::close(fd);
    why = error != 0 ? std::string(std::strerror(error)) : std::string(msg::kPrintoutCutShort);
    return false;
}

PrintoutFile::PrintoutFile(const std::filesystem::path &target) : m_file(target) {}

bool PrintoutFile::open()
{
    m_contents.clear();
    m_why.clear();
    // A pipe or a device keeps its place: a file renamed over it would replace it for good.
    struct stat st {};
    if (::stat(m_file.target().c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (!S_ISDIR(st.st_mode))
            return true;
        m_why = std::strerror(EISDIR);
        return false;
    }
    if (m_file.open())
        m_contents = m_file.contentsPath();
    if (m_contents.empty()) {
        m_why = m_file.error();
        m_file.discard();
        return false;
    }
    return true;
}

bool PrintoutFile::commit()
{
    if (m_contents.empty())
        return true;
    m_why.clear();
    if (isWholePdf(m_contents, m_why) && m_file.commit()) {
        m_contents.clear();
        return true;
    }
    if (m_why.empty())
        m_why = m_file.error();
    discard();
    return false;
}

void PrintoutFile::discard()
{
    m_file.discard();
    m_contents.clear();
}

void PrintoutFile::discardStopped()
{
    m_why.clear();
    if (!m_contents.empty() && isWholePdf(m_contents, m_why))
        m_why = msg::kPrintoutCutShort;
    discard();
}
