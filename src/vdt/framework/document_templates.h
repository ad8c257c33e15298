#pragma once
// How a feature asks for a document window: the shell opens it, one operation per
// document kind.

#include "vdt/framework/document.h"

#include <cstdint>
#include <optional>
#include <string>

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
    // Brings the first window that shows this file to the front and returns its
    // document; null when no window shows it.
    virtual CDocument *activateOpenDocument(const std::string &path)
    {
        (void)path;
        return nullptr;
    }
};
