#pragma once
// VDT's application object: decides which kind of document a file is and opens it through
// the window side (DocumentTemplates), splits a reading file into one report window per
// reading type, checks a users file before it opens, keeps the recent-file list and the
// File > Open folder, and words the serial port's status reports.

#include "vdt/framework/document_templates.h"
#include "vdt/shell/recent_file_list.h"

#include <cstdint>
#include <optional>
#include <string>

class Profile;
class Prompter;

class CVDTApp {
public:
    CVDTApp(Profile &profile, Prompter &prompter, DocumentTemplates &templates);
    ~CVDTApp();
    CVDTApp(const CVDTApp &) = delete;
    CVDTApp &operator=(const CVDTApp &) = delete;

    Profile &profile() { return m_profile; }
    Prompter &prompter() { return m_prompter; }
    CRecentFileList &recentFiles() { return m_recentFiles; }

    // The framework's entry for a named file (command line, recent-file list, File >
    // Open): a file that a window shows already comes to the front; any other opens by
    // type.
    CDocument *OpenDocumentFile(const std::string &path);
    // Opens any supported file by its extension (.vdt, .vdf, .vdu, .vde) and puts it at
    // the top of the recent-file list when it opened.
    CDocument *OpenFileByType(const std::string &path);
    // One window for all reading types, or one per type block of the file's table.
    CDocument *OpenReadingFile(const std::string &path, bool perType);
    CDocument *OpenUsersFile(const std::string &path);

    // The folder File > Open starts in (Settings/VDTFileFolder, the home folder by default).
    std::string fileOpenFolder() const;
    // File > Open after the dialog's OK: opens the file, then remembers its folder, also
    // when the file did not open.
    CDocument *OnFileOpenChosen(const std::string &path);

    // The text of a serial-status report.
    static std::string serialStatusText(int errorCode, int statusCode);
    void OnSerialStatus(int errorCode, int statusCode);

    // OS version code read by the plot drawing; 0 on this platform.
    int osVersionCode() const { return 0; }
    // The current directory when the program started; files named without a folder
    // (the help file) are looked for here.
    const std::string &programFolder() const { return m_programFolder; }
    void setProgramFolder(std::string folder) { m_programFolder = std::move(folder); }

private:
    CDocument *OpenByExtension(const std::string &path);

    Profile &m_profile;
    Prompter &m_prompter;
    DocumentTemplates &m_templates;
    CRecentFileList m_recentFiles;
    std::string m_programFolder;
};
