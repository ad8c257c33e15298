/*
 * Reads and writes the download target and the two dialog options in two profiles, and derives
 * paths from them. StoreDownloadChoice writes what StoredDownloadPath, ShowFileDownloadDialog and
 * SaveToCsv later read back, and CsvPathFor derives the CSV copy's path from a download path.
 * Folder and name are kept apart and are joined only when a path is needed.
 */
#include "vdtr/download_settings.h"

#include "common/paths.h"
#include "common/profile.h"

namespace {

constexpr const char *kVdtSettings = "Settings";
constexpr const char *kDownloadFolder = "DownloadFolder";
constexpr const char *kLastDownloadFile = "LastDownloadFile";
constexpr const char *kGeneral = "General";
constexpr const char *kShowFileDownloadDlg = "ShowFileDownloadDlg";
constexpr const char *kSaveToCsv = "SaveToCSV";
constexpr std::string_view kVdtExtension = ".vdt";
constexpr std::string_view kCsvExtension = ".csv";

} // namespace

std::string StoredDownloadPath(const Profile &vdtProfile)
{
    // Each part falls back on its own, so a stored name with no stored folder still lands in the
    // home folder.
    return JoinDownloadPath(vdtProfile.getString(kVdtSettings, kDownloadFolder, homeFolder()),
                            vdtProfile.getString(kVdtSettings, kLastDownloadFile, kDefaultDownloadFile));
}

std::string JoinDownloadPath(const std::string &folder, const std::string &name)
{
    // An empty folder gives the bare name: ("", "a.vdt") gives "a.vdt". A trailing slash is not
    // doubled: ("/home/", "a.vdt") gives "/home/a.vdt".
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + '/' + name;
}

void SplitDownloadPath(const std::string &path, std::string &folder, std::string &name)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        folder.clear();
        name = path;
        return;
    }
    // The root keeps its slash: "/test.vdt" lies in "/".
    folder = slash == 0 ? std::string("/") : path.substr(0, slash);
    name = path.substr(slash + 1);
}

std::string WithVdtExtension(const std::string &name)
{
    return name.ends_with(kVdtExtension) ? name : name + std::string(kVdtExtension);
}

bool ShowFileDownloadDialog(const Profile &vdtrProfile)
{
    // A missing entry counts as 1, so the dialog shows until it is turned off; SaveToCsv's missing
    // entry counts as off.
    return vdtrProfile.getInt(kGeneral, kShowFileDownloadDlg, 1) != 0;
}

bool SaveToCsv(const Profile &vdtrProfile)
{
    return vdtrProfile.getInt(kGeneral, kSaveToCsv, 0) != 0;
}

std::string StoreDownloadChoice(Profile &vdtProfile, Profile &vdtrProfile, const DownloadChoice &choice)
{
    // The extension is added before the name is stored and the path is returned, so the two agree.
    const std::string name = WithVdtExtension(choice.fileName);
    vdtProfile.setString(kVdtSettings, kDownloadFolder, choice.folder);
    vdtProfile.setString(kVdtSettings, kLastDownloadFile, name);
    vdtrProfile.setInt(kGeneral, kShowFileDownloadDlg, choice.showDialog ? 1 : 0);
    vdtrProfile.setInt(kGeneral, kSaveToCsv, choice.saveToCsv ? 1 : 0);
    return JoinDownloadPath(choice.folder, name);
}

std::optional<std::string> CsvPathFor(const std::string &readingFilePath)
{
    std::string folder;
    std::string name;
    SplitDownloadPath(readingFilePath, folder, name);
    if (!name.ends_with(kVdtExtension))
        return std::nullopt;
    // The search resumes where the replacement was made, and ".csv" holds no ".vdt", so the loop
    // ends: "a.vdt.vdt" becomes "a.csv.csv".
    for (auto at = name.find(kVdtExtension); at != std::string::npos; at = name.find(kVdtExtension, at))
        name.replace(at, kVdtExtension.size(), kCsvExtension);
    return JoinDownloadPath(folder, name);
}
