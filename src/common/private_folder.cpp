#include "common/private_folder.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>
#include <unistd.h>

PrivateFolder::PrivateFolder()
{
    std::error_code ec;
    std::filesystem::path temporaryFolder = std::filesystem::temp_directory_path(ec);
    if (ec)
        temporaryFolder = "/tmp";
    std::string pattern = (temporaryFolder / "vorna-XXXXXX").string();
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
