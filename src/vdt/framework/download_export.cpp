/*
 * Pairs a reading file with the path of its workbook.
 */
#include "vdt/framework/download_export.h"

DOWNLOAD_EXPORT_REQUEST makeDownloadExportRequest(const std::string &readingFile)
{
    constexpr std::size_t kExtensionSize = 4;
    // A name shorter than four characters becomes just ".xlsx": "a.v" gives ".xlsx".
    const std::size_t stem = readingFile.size() >= kExtensionSize ? readingFile.size() - kExtensionSize : 0;
    return {readingFile, readingFile.substr(0, stem) + ".xlsx"};
}
