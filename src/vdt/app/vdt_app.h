#pragma once
// VDT's application object: decides which kind of document a file is and opens it through
// the window side (DocumentTemplates), splits a reading file into one report window per
// reading type, checks a users file before it opens, keeps the recent-file list and the
// File > Open folder, and words the serial port's status reports.

#include "vdt/app/document.h"
#include "vdt/app/recent_file_list.h"

#include <cstdint>
#include <optional>
#include <string>

class Profile;
class Prompter;

// What a report window is opened with: a reading file and the reading type whose readings
// it shows (-1: all types). The path is a string of any length.
struct REPORT_OPEN_REQUEST {
    std::string path;
    std::int32_t readingType = -1;
};

// The window side of opening documents, one operation per document kind. Each returns
// the document of the new window, or null when none opened (the document has already
// told the user why).
class DocumentTemplates {
public:
    virtual ~DocumentTemplates() = default;
    virtual CDocument *openReport(const REPORT_OPEN_REQUEST &request) = 0;
    virtual CDocument *openDataFieldFile(const std::string &path) = 0;
    virtual CDocument *openUsersFile(const std::string &path) = 0;
    virtual CDocument *openEmpiricalFile(const std::string &path) = 0;
    // The file-key dialog in its verify mode; the key the user typed, nothing on Cancel.
    virtual std::optional<std::string> askFileKey(const std::string &storedKey) = 0;
};

class CVDTApp {
public:
    CVDTApp(Profile &profile, Prompter &prompter, DocumentTemplates &templates);
    ~CVDTApp();
    CVDTApp(const CVDTApp &) = delete;
    CVDTApp &operator=(const CVDTApp &) = delete;

    // The running application, for code that hands a finished file over (a download).
    static CVDTApp *instance();

    Profile &profile() { return m_profile; }
    Prompter &prompter() { return m_prompter; }
    CRecentFileList &recentFiles() { return m_recentFiles; }

    // The framework's entry for a named file (command line, recent-file list): opens it
    // by type and puts it at the top of the recent-file list when it opened.
    CDocument *OpenDocumentFile(const std::string &path);
    // Opens any supported file by its extension (.vdt, .vdf, .vdu, .vde).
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
    Profile &m_profile;
    Prompter &m_prompter;
    DocumentTemplates &m_templates;
    CRecentFileList m_recentFiles;
    std::string m_programFolder;
};

// The user's home folder: where the folder settings that once defaulted to "c:\" start.
std::string homeFolder();
// The folder part of a path (the text before its last '/'), as the folder settings keep it.
std::string folderOfPath(const std::string &path);
// A path as a message shows it: message texts are 8-bit, file names are UTF-8.
std::string pathForMessage(const std::string &path);
