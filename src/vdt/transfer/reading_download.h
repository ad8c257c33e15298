#pragma once
// The download of readings from the analyzer into a new reading file, without its
// window: the reading list with its rows, and the download of the chosen readings.
// CDownloadDlg maps its widgets onto this object; everything it does with bytes, frames
// and files happens here.
//
// Everything runs on the caller's thread. The hooks' pump is called between readings and
// inside every wait for the analyzer, so the window stays responsive and its Abort
// button (Abort()) reaches the download at every step.

#include "link/reading_list.h"
#include "link/send_and_wait.h"
#include "readings/data_field_table.h"
#include "readings/reading_conversion.h"
#include "readings/reading_records.h"
#include "vdt/framework/file_windows.h"
#include "vdt/transfer/download_file.h"
#include "vdt/transfer/reading_list_rows.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

class CRemoteCommand;
class CSerialPort;
class Profile;
class Prompter;

// One row of the reading list.
struct READING_LIST_ITEM {
    std::uint16_t identifier = 0;   // sent back with R_READ_STRUCTURE
    std::uint16_t shownNumber = 0;  // the reading number, or the identifier when the list has none
    std::uint16_t modeId = 0;
    std::string typeName;           // "ALLOY", "SOIL", ...; "Unknown" for a mode without a type
    std::string kind;               // "Reading", "Teach", ...
    int icon = kIconReading;
    // Only R_READING_LIST entries carry a date-time; an invalid one (30 February) is none.
    std::optional<CivilDateTime> dateTime;
};

enum ReadingListColumn : int {
    kColumnReadingNo = 0,
    kColumnReadingType = 1,
    kColumnGroup = 2,
    kColumnReadingTime = 3,
};

// The text a row shows in a column ("Reading Time" as "%Y-%m-%d %H:%M", empty without
// a date-time).
std::string ReadingListItemText(const READING_LIST_ITEM &item, int column);
// Negative, zero or positive as a sorts before, with or after b in ascending order.
// Rows without a date-time sort before all others in the time column.
int CompareReadingListItems(const READING_LIST_ITEM &a, const READING_LIST_ITEM &b, int column);

// Header clicks: another column sorts descending, the same column again reverses.
class ReadingListSort {
public:
    // Returns the direction to sort the clicked column in.
    bool Click(int column);
    bool ascending() const { return m_bAscending; }
    int column() const { return m_nLastColumn; }

private:
    bool m_bAscending = false;
    int m_nLastColumn = -1;
};

// Hooks of a long operation.
struct DownloadHooks {
    std::function<void()> pump;      // dispatch pending window events
    std::function<void()> step;      // one checked reading was dealt with
};

// Where the window puts the focus after a download refused to start.
enum class DownloadFocus { None, FolderEdit, FileNameEdit, DownloadButton };

struct DownloadRequest {
    std::string folder;
    std::string fileName;
    // The checked rows' identifiers, in the order the list shows them.
    std::vector<std::uint16_t> identifiers;
};

// What ended a download before its last reading.
enum class DownloadStop {
    None,
    Abort,          // the window's Abort button
    NotReady,       // Cancel in "Hardware not ready": the analyzer did not answer
    CommandFailed,  // Cancel in "Command Failed": the analyzer's replies kept failing
    Bouncing,       // the analyzer answered that it was not ready ("port bouncing")
    AnalyzerLost,   // the analyzer's device went away (unplugged, switched off)
    Disk,           // a reading, or the file that was to replace another, could not be written
    OtherProgram,   // another program changed the file the download was to replace, and the
                    // readings found no name beside it
};

struct DownloadResult {
    // The readings were asked for: the window enables Done.
    bool started = false;
    DownloadFocus focus = DownloadFocus::None;
    // The file holds a valid header and table for every record in it, and had its
    // final header written: Done may open it.
    bool complete = false;
    // The download was stopped before its end: Abort, Cancel in a question of the
    // send-and-wait (the analyzer refusing or silent, the device gone).
    bool aborted = false;
    // A reading could not be written (the disk is full): the download stopped there.
    bool writeFailed = false;
    // What stopped it, when aborted or writeFailed.
    DownloadStop stop = DownloadStop::None;
    std::uint32_t written = 0;
    // The file that holds the readings written: Done opens it.
    std::string path;
    // The existing file the download was to replace, left as it was because the download
    // stopped before its end; path is then the file beside it that keeps the readings, or
    // empty when none was kept.
    std::string leftAsItWas;
    // Why the readings received could not be kept (the system's text), when they were not.
    std::string notKeptWhy;
};

// Codes of the body checks.
inline constexpr int kReadingTaken = 0;
inline constexpr int kBoundaryError1 = 103;   // results (and anything else outside the body)
inline constexpr int kBoundaryError2 = 104;   // spectra
inline constexpr int kBoundaryError3 = 105;   // user fields
inline constexpr int kUserFieldOffsetError = 201;
inline constexpr int kReadingNotWritten = 300;

class CReadingDownload {
public:
    CReadingDownload(CSerialPort &port, Profile &profile, Prompter &prompter);
    ~CReadingDownload();
    CReadingDownload(const CReadingDownload &) = delete;
    CReadingDownload &operator=(const CReadingDownload &) = delete;

    // --- the port ---
    bool IsPortOpen() const;
    // Opens the port when it is closed (its own messages on failure); the reply time-out
    // follows the rate: 9000 ms at 115200 baud, 17000 ms at any other.
    bool OnConnect();
    void OnDisconnect();

    // --- the reading list ---
    // Asks the analyzer for its firmware and its reading list and fills Items(). False
    // when no list came (the user has been told why).
    bool OnQueryReadings(const DownloadHooks &hooks);
    // Takes a list reply: the rows, and the analyzer blocks when the reply carries them.
    // A reply whose count does not fit its bytes is refused with a message.
    bool TakeReadingList(ReadingListForm form, std::span<const std::uint8_t> payload,
                         const std::function<void()> &pump = {});
    const std::vector<READING_LIST_ITEM> &Items() const { return m_Items; }
    // False for R_STRUCT_MEMORY lists without reading numbers: the list hides "Group".
    bool ListHasReadingNumbers() const { return m_bListHasNumbers; }
    void ClearItems();

    // --- the download ---
    // Checks what the window holds before anything is sent (messages and focus of their
    // own); 0 checked rows counts as none.
    DownloadFocus CheckDownloadRequest(const DownloadRequest &request);
    // The whole download: checks, connection test, the file, every reading, the final
    // header and table.
    DownloadResult OnDownload(const DownloadRequest &request, const DownloadHooks &hooks);
    void Abort() { m_bCancel = true; }
    // The Test button: the connection test, success announced.
    void OnTest();

    // The steps of a download, for the sequence above and for tests that feed bodies
    // without an analyzer.
    // The file name with ".vdt" appended unless it ends in exactly that.
    static std::string DownloadFileName(const std::string &fileName);
    // Creates the file (asking before replacing one) and writes a header and table
    // without readings. False once the user has been told why. The windows of a file it
    // replaces are closed until ReopenReplacedWindows.
    bool BeginFile(const std::string &path, DownloadFocus *focus = nullptr);
    // The download has ended: the windows closed for the file it replaced open again.
    void ReopenReplacedWindows();
    // One R_READ_STRUCTURE reply's payload: checked, its names gathered and its record
    // appended. kReadingTaken when the record is in the file, else the check's code.
    int ProcessReply(std::span<const std::uint8_t> payload);
    // The final header and table; false when the file could not be finished. A file that
    // was to replace an existing one but stopped before its end (a reading that could not
    // be written, an abort) is kept beside it instead (m_strPath names it, m_strLeftAsItWas
    // the file left in place); one without any reading is dropped. A replacement that
    // cannot take the old file's place leaves that file as it was, and says why.
    bool FinishFile();
    // Keeps a whole download beside the file it was to replace, which another program
    // wrote meanwhile; what FinishFile returns.
    bool KeepBesideTheChangedFile();
    void ResetNames();

    int CheckReading(std::span<std::uint8_t> body);
    int CheckOldReading(std::span<std::uint8_t> body);

    // The header block and the "VDTH" table as the file holds them with count records
    // and the table at tableOffset.
    ReadingFileHeaderBlock BuildHeader(std::uint32_t count, std::uint32_t tableOffset) const;
    std::vector<std::uint8_t> BuildTable() const;

    // --- state the window shows or the tests look at ---
    float m_fAnalyzerVersion = 0.0f;
    std::uint16_t m_wListWord = 0;
    ANALYZER_INFO m_AnalyzerInfo;
    AnalyzerVersionText m_VersionText{};
    AnalyzerStateBlock m_StateBlock{};
    // Names gathered during one download: over all types (allTypes()) and per type.
    CDataFieldTable m_TypeNames;
    UserFieldLosses m_UserFieldLosses;
    // Reply time-out per try, ms.
    std::uint16_t m_nTimeout = 9000;
    // Set by Abort and by a Cancel in the time-out question; read by the send-and-wait.
    std::atomic<bool> m_bCancel{false};
    std::string m_strPath;
    std::string m_strLeftAsItWas;
    std::string m_strNotKeptWhy;
    // The local time the header is stamped with; tests may fix it.
    std::function<CivilDateTime()> m_clock;
    // The windows that may show the file a download replaces: the overwrite question says
    // so, they close before the file is written and open again when the download has
    // ended. Null: no window shows files.
    FileWindows *m_pOpenWindows = nullptr;

private:
    int SendAndWait(const CRemoteCommand &command, CRemoteCommand &reply, SendStop *stopped = nullptr);
    // Notes what stopped the download, unless something already had.
    void NoteStop(SendStop stopped);
    bool TestConnection();
    void GatherNames(std::span<const std::uint8_t> body, std::int32_t type);
    void GatherNamesV1(std::span<const std::uint8_t> body);
    int WriteReading(std::vector<std::uint8_t> &record);
    int ReportBoundary(int code, std::span<const std::uint8_t> body);
    std::vector<std::uint8_t> HeaderBytes(std::uint32_t count, std::uint32_t tableOffset) const;

    CSerialPort &m_Port;
    Profile &m_Profile;
    Prompter &m_Prompter;
    std::vector<READING_LIST_ITEM> m_Items;
    bool m_bListHasNumbers = true;
    DownloadFile m_File;
    std::uint32_t m_nWritten = 0;
    bool m_bWriteFailed = false;
    // The first thing that ended the download before its last reading.
    DownloadStop m_Stop = DownloadStop::None;
    // The existing file a download replaces, and the windows it closed for it.
    std::optional<FileReplacement> m_Replacing;
};
