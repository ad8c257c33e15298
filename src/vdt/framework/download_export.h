#pragma once
// After a download the user may want the new reading file as a workbook too (the
// download window's "Simultaneous Download to MS Excel", stored as DownloadToExcel). The
// download asks for it with this request; the shell has the report's workbook export
// write it, so the download never reaches into the report feature.

#include <functional>
#include <string>

struct DOWNLOAD_EXPORT_REQUEST {
    std::string readingFile;
    // The reading file's path with ".xlsx" in place of its last four characters (the
    // ".vdt" every download file name ends in).
    std::string workbook;
};

DOWNLOAD_EXPORT_REQUEST makeDownloadExportRequest(const std::string &readingFile);

// Runs the export; true when the workbook was stored (failures have been reported).
using DownloadExporter = std::function<bool(const DOWNLOAD_EXPORT_REQUEST &)>;
