#pragma once
// What every document window's document has: the file it stands for, the title its
// window shows and whether it holds changes not yet saved.

#include <string>

// Whether two paths name one file: the same text, one file on disk (same device and
// inode, whatever links or spellings lead there), or, for a file that does not exist
// (yet), the same path once made absolute, its existing folders' links followed and its
// "." and ".." parts resolved.
bool NamesSameFile(const std::string &a, const std::string &b);

class CDocument {
public:
    virtual ~CDocument() = default;

    const std::string &GetPathName() const { return m_strPathName; }
    void SetPathName(std::string path) { m_strPathName = std::move(path); }
    // The title keeps the file name's bytes as the file system spells them (UTF-8): a
    // window shows it through the file-system conversion, as it shows every path.
    const std::string &GetTitle() const { return m_strTitle; }
    void SetTitle(std::string title) { m_strTitle = std::move(title); }
    // The title as the system's 8-bit texts hold it (Windows-1252): in messages, in tree
    // items and as the name of an image sent to the analyzer.
    std::string GetTitleText() const;
    bool IsModified() const { return m_bModified; }
    void SetModifiedFlag(bool modified = true) { m_bModified = modified; }
    // Whether this document stands for the file the path names (NamesSameFile). An
    // untitled document stands for no file.
    bool ShowsFile(const std::string &path) const;

private:
    std::string m_strPathName;
    std::string m_strTitle;
    bool m_bModified = false;
};
