#pragma once
// The download of the analyzer's data-field image into a .vdf file and of its users image
// into a .vdu file, without their window. CDownloadUserFilesDlg maps its widgets onto
// this object.
//
// An image is read whole into memory, converted there and written into the destination
// folder through a temporary file renamed over the target: no plain copy of the users'
// passwords or the key ever lies on disk, and a download that fails leaves any earlier
// file in place. The users file is written readable by its owner only.

#include "readings/reading_records.h"
#include "vdt/transfer/area_access.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class CSerialPort;
class FileWindows;
class Prompter;

// Results of a download routine.
inline constexpr int kUserFilesDownloaded = 0;
inline constexpr int kUserFilesAborted = 201;
inline constexpr int kUserFilesPortClosed = 202;
inline constexpr int kUserFilesNoKind = -1;

struct UserFilesDownloadHooks {
    // The port is open and answers: the window disables its controls and shows the status.
    std::function<void()> begin;
    std::function<void(int maximum)> setRange;
    std::function<void(int position)> setPosition;
    // The password dialog; nothing on Cancel.
    std::function<std::optional<std::string>()> askPassword;
};

class CUserFilesDownload {
public:
    CUserFilesDownload(CSerialPort &port, Prompter &prompter);

    // Opens the port when it is closed; the reply time-out follows the rate (9000 ms at
    // 115200 baud, 17000 ms at any other), set whether or not the port opened.
    bool OnConnect();
    void OnDisconnect();

    int DownloadDataFields(const std::string &folder, const UserFilesDownloadHooks &hooks);
    int DownloadUsers(const std::string &folder, const UserFilesDownloadHooks &hooks);

    // The file the last successful download wrote.
    std::string m_strPath;
    std::uint16_t m_wReplyTimeout = 5000;
    // The download time stamped into a users file; tests fix it.
    std::function<OLE_DATE_TIME()> clock;
    // The windows that may show the file a download replaces: they show the new file
    // afterwards, and changes not saved in them are dropped only when the user agrees
    // (else the download stops). Null: no window shows files.
    FileWindows *m_pOpenWindows = nullptr;
    AreaAccess &access() { return m_Access; }

private:
    // The steps every download begins with: the port open, the connection answering, the
    // window told. The result to give when they fail.
    std::optional<int> Start(const UserFilesDownloadHooks &hooks);
    int Read(std::uint32_t address, std::uint32_t count, std::vector<std::uint8_t> &bytes);
    std::string TargetName(const std::string &imageName, const char *extension, const char *defaultName);
    bool WriteTarget(const std::string &folder, const std::string &name, const std::vector<std::uint8_t> &bytes,
                     bool ownerOnly);

    CSerialPort &m_Port;
    Prompter &m_Prompter;
    AreaAccess m_Access;
};
