#include "vdt/framework/file_windows.h"

#include <algorithm>

FileReplacement::FileReplacement(FileWindows *windows, std::string path)
    : m_pWindows(windows), m_path(std::move(path))
{
}

bool FileReplacement::shown() const
{
    return m_pWindows && !m_pWindows->documentsShowing(m_path).empty();
}

bool FileReplacement::modified() const
{
    if (!m_pWindows)
        return false;
    const auto documents = m_pWindows->documentsShowing(m_path);
    return std::any_of(documents.begin(), documents.end(), [](const CDocument *doc) { return doc->IsModified(); });
}

void FileReplacement::closeWindows()
{
    // Closed once: the windows to open again are those the file had before the work.
    if (m_pWindows && !m_reopen && shown())
        m_reopen = m_pWindows->closeWindowsOf(m_path);
}

void FileReplacement::reopenWindows()
{
    // Views of the old file close whether or not a document window showed it: the file
    // the path names now is another, and a view's readings of the old one must not stand
    // beside those of the new one under one name.
    if (m_pWindows)
        m_pWindows->closeViewsOfOlderVersion(m_path);
    auto reopen = std::move(m_reopen);
    m_reopen = nullptr;
    if (reopen)
        reopen();
}
