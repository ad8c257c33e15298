#include "vdt/framework/document.h"

#include "common/atomic_file.h"

bool CDocument::ShowsFile(const std::string &path) const
{
    if (m_strPathName.empty() || path.empty())
        return false;
    return m_strPathName == path || isSameFile(m_strPathName, path);
}
