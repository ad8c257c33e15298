#pragma once
// The windows that show a file, as work that replaces the file sees them. A window keeps
// the contents it read and saves them back, so a file replaced under it would be shown
// wrongly and overwritten by the next save: the work first says that the file is open,
// closes the file's windows before it writes (their changes given up only when the user
// agreed), and opens the file again afterwards in the windows it had. The shell
// implements the windows' side.

#include "vdt/framework/document.h"

#include <functional>
#include <string>
#include <vector>

class FileWindows {
public:
    virtual ~FileWindows() = default;
    // The documents of the windows that show the file (NamesSameFile), in the order opened.
    virtual std::vector<CDocument *> documentsShowing(const std::string &path) = 0;
    // Closes every window of the file without a question, dropping its changes; what it
    // returns opens the file again in windows like those closed (a report per reading
    // type or for all types, a data-field or users window). Empty when none was open.
    virtual std::function<void()> closeWindowsOf(const std::string &path) = 0;
    // Closes the windows that show what the file held before it was written or replaced
    // and have no file of their own to open again (plots of its readings).
    virtual void closeViewsOfOlderVersion(const std::string &path) = 0;
};

// One file about to be replaced, and the windows that show it.
class FileReplacement {
public:
    // Without windows (null) nothing shows the file.
    FileReplacement(FileWindows *windows, std::string path);

    const std::string &path() const { return m_path; }
    // A window shows the file.
    bool shown() const;
    // A window that shows the file holds changes not yet saved.
    bool modified() const;

    // Before the file is written: its windows close, their changes dropped.
    void closeWindows();
    // Once the work on the file has ended, written or not: the file opens again in the
    // windows that were closed, showing what it holds now (nothing when none was closed),
    // and windows that show readings of the file as it was before it was replaced close.
    void reopenWindows();

private:
    FileWindows *m_pWindows;
    std::string m_path;
    std::function<void()> m_reopen;
};
