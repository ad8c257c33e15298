#include "vdt/framework/document.h"

#include "common/atomic_file.h"
#include "common/paths.h"

#include <filesystem>

bool NamesSameFile(const std::string &a, const std::string &b)
{
    if (a.empty() || b.empty())
        return false;
    if (a == b || isSameFile(a, b))
        return true;
    // Two existing files are told apart by their inodes alone: only a name that leads to
    // no file is compared by its spelling.
    std::error_code error;
    if (std::filesystem::exists(a, error) && std::filesystem::exists(b, error))
        return false;
    return resolvedPath(a) == resolvedPath(b);
}

std::string CDocument::GetTitleText() const
{
    return pathForMessage(m_strTitle);
}

bool CDocument::ShowsFile(const std::string &path) const
{
    return !m_strPathName.empty() && NamesSameFile(m_strPathName, path);
}
