#include "common/private_folder.h"

#include "common/paths.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

PrivateFolder::PrivateFolder()
{
    std::string pattern = (std::filesystem::path(temporaryFolder()) / "vorna-XXXXXX").string();
    if (::mkdtemp(pattern.data()))
        m_path = pattern;
    else
        m_errorCode = errno;
}

PrivateFolder::~PrivateFolder()
{
    if (m_path.empty())
        return;
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

int PrivateFolder::roomFor(std::uint64_t bytes) const
{
    if (m_path.empty())
        return m_errorCode;
    std::string pattern = (m_path / "room-XXXXXX").string();
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return errno;
    ::unlink(pattern.c_str());
    const int error = bytes == 0 ? 0 : ::posix_fallocate(fd, 0, static_cast<off_t>(bytes));
    ::close(fd);
    return error;
}
