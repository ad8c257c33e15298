#pragma once
// Where the download to a reading file goes and what it does besides, as "File Dialog"
// keeps it: the folder and the file name in VDT's own settings ("Settings" /
// "DownloadFolder", "LastDownloadFile"), so that both programs offer the same file, and the
// remote control's two check boxes in its own ("General" / "ShowFileDownloadDlg",
// "SaveToCSV"). Paths are the file system's bytes; folders and names are joined by '/'.

#include <optional>
#include <string>

class Profile;

inline constexpr const char *kDefaultDownloadFile = "test.vdt";

// The download's path from VDT's settings: the folder (the home folder by default) and
// the last file name ("test.vdt" by default).
std::string StoredDownloadPath(const Profile &vdtProfile);

std::string JoinDownloadPath(const std::string &folder, const std::string &name);
// The path split at its last '/' into the folder and the file name (no folder: empty).
void SplitDownloadPath(const std::string &path, std::string &folder, std::string &name);
// The name with ".vdt" appended unless it ends in exactly that ("test.VDT" gains it too).
std::string WithVdtExtension(const std::string &name);

bool ShowFileDownloadDialog(const Profile &vdtrProfile);
bool SaveToCsv(const Profile &vdtrProfile);

struct DownloadChoice {
    std::string folder;
    std::string fileName;
    bool showDialog = true;
    bool saveToCsv = false;
};

// What OK of "File Dialog" keeps: the name with ".vdt" made sure of, the folder and name in
// VDT's settings, the check boxes in the remote control's. Gives the path to download to.
std::string StoreDownloadChoice(Profile &vdtProfile, Profile &vdtrProfile, const DownloadChoice &choice);

// The CSV copy of a reading file whose name ends in ".vdt": the same folder, the name with
// every ".vdt" in it replaced by ".csv". Other names get no copy (never the file itself).
std::optional<std::string> CsvPathFor(const std::string &readingFilePath);
