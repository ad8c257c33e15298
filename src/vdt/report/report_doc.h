#pragma once
// The document of a report window: one reading file, shown with all its readings or with
// the readings of one reading type. It reads the file's header and name table, decides
// the report's columns, fills the report list row by row, and writes the file back (Save,
// Save As, Save Selected Readings As, the version-1.0 conversion). Windows and dialogs
// are the caller's; everything the document says goes through the Prompter.

#include "common/paths.h"
#include "common/string_arrays.h"
#include "vdt/framework/document.h"
#include "vdt/framework/document_templates.h"
#include "common/watched_file.h"
#include "vdt/report/report_list.h"
#include "vdt/report/saved_row_match.h"

#include <array>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class CReportListModel;
class ExportChoice;
class HeldReadingFile;
class ReadingFileDigest;
class Profile;
class Prompter;
struct ExportHooks;

// What a long operation (loading, saving) is given by its window.
struct FileWorkHooks {
    std::function<void(int total)> begin;     // shows the "Loading" progress with its range
    std::function<void(int position)> step;
    std::function<void()> end;
    // Lets pending window events through; the user may act in other windows meanwhile.
    std::function<void()> pump;
    // True once the window closed while the work ran: the work stops at once and touches
    // neither the document nor the list again.
    std::function<bool()> cancelled;
};

// The bytes of a current file's "VDTH" table, from its signature to the end of the file;
// false when the header's table offset does not point at the signature.
bool ReadFileTable(const std::string &path, std::vector<std::uint8_t> &table);
// The table bytes (from "VDTH" on) end inside one of its lists or type blocks: shorter than
// they say, the file was cut short inside its table.
bool IsTableCutShort(std::span<const std::uint8_t> table);

// The names that never become report columns, for every report of the run.
CStringArrayEx &g_ExcludedNames();

// The outcome of a command that writes a file.
enum class SaveResult { Saved, Failed, Cancelled };

class CReportDoc : public CDocument {
public:
    CReportDoc(Profile &profile, Prompter &prompter);
    ~CReportDoc() override;

    void SetReportList(ReportList *list) { m_list = list; }
    ReportList *GetReportList() const { return m_list; }

    // --- opening and loading ---
    // Reads the header and the name table and fills the list's column names. False when
    // the window must not open (the user has been told why).
    bool OnOpenDocument(const REPORT_OPEN_REQUEST &request);
    // The fixed columns of a new, empty report.
    void OnNewDocument();
    // (Re)fills the list with the rows of the file; the list is not emptied first. Rows
    // get their texts when first wanted, but the report's first rowsShownAtOnce rows
    // (those its window shows as soon as it opens) get them with the load.
    void LoadReadings(const FileWorkHooks &hooks, int rowsShownAtOnce = 0);

    std::int32_t GetReadingType() const { return m_nReadingType; }
    float GetVersion() const { return m_fVersion; }
    const std::string &GetReportTitle() const { return GetTitle(); }
    void SetReportTitle(std::string title) { SetTitle(std::move(title)); }
    const CStringArrayEx &GetDataFieldNames() const { return m_DataFields; }
    const CStringArrayEx &GetResultNames() const { return m_Results; }
    CStringArrayEx &GetFileHiddenList() { return m_FileHidden; }
    CStringArrayEx &GetGlobalHiddenList() { return m_GlobalHidden; }
    const std::string &GetSeparator() const { return m_strSeparator; }

    // Appends names to the tail of the list's column names.
    int AddViewColumns(const CStringArrayEx &names);
    // Every part of the text between commas, in order, empty parts skipped.
    static void SplitNameList(const std::string &text, CStringArrayEx &into);
    bool HasHiddenColumns() const;

    // --- the file as it was loaded ---
    // True when the file the path names is still the one whose readings the window shows
    // (as loaded, or as this program last wrote it), or when no rows were loaded from a
    // file. A save by another window of the same file in this program is no change, nor
    // is a move of the file's status-change time alone that left its bytes as they were.
    bool FileUnchanged() const;
    // Says the file was changed by another program since it was opened, naming it.
    void ReportFileChanged() const;
    // FileUnchanged, else says what became of the file (changed, or no longer at its
    // path) and false: for work that reads the file by its name again (spectra and
    // workbook exports, certificates), before it starts and once it has read it.
    bool CheckFileUnchanged() const;
    // Says so when the file is no longer at its path (deleted or moved by another
    // program): before Save As, which keeps the readings shown all the same.
    void TellIfFileGone() const;

    // --- saving ---
    // File > Save. Asks before converting a version-1.0 file; the conversion then opens
    // the converted file through the application.
    SaveResult OnFileSave(const FileWorkHooks &hooks, const std::vector<std::int32_t> &columnOrder);
    // File > Save As to a path chosen by the caller's dialog.
    SaveResult SaveAs(const std::string &chosenPath, const FileWorkHooks &hooks,
                      const std::vector<std::int32_t> &columnOrder);
    // The file Save As and Save Selected Readings As write for a chosen name: ".vdt" is
    // added when the name does not end in it (exactly "vdt" for Save As, in any case for
    // Save Selected Readings As).
    static std::string SaveAsTarget(const std::string &chosenPath);
    static std::string SaveSelectedTarget(const std::string &chosenPath);
    // File > Save Selected Readings As: the readings with these keys, in file order, to a
    // path chosen by the caller's dialog (".vdt" appended when missing). Opens the new file
    // through the application when it was written completely.
    struct ReadingKey {
        std::uint16_t readingNumber = 0;
        std::array<std::uint8_t, 8> stamp{};
    };
    SaveResult SaveSelectedReadings(const std::string &chosenPath, const std::vector<ReadingKey> &keys,
                                    const FileWorkHooks &hooks);
    // Converts a version-1.0 file into a version 4.0 file at target (in place when target
    // is the source file) and opens the result through the application.
    SaveResult ConvertFileV1(const std::string &source, const std::string &target, const FileWorkHooks &hooks);
    // Stores the report's column display order in the profile.
    void SaveColumnOrder(const std::vector<std::int32_t> &order);

    // --- export (Tools > Export Data..., Tools > Export Spectra...) ---
    // The chosen rows of the list, in its order, with its columns in the display order
    // given (column indexes), as comma- (a path ending in ".csv") or TAB-separated text.
    // A result column becomes a value and an error column. Returns 0 when written, 111
    // when the user would not replace the file, 201 on a failure already reported.
    int ExportData(const std::string &path, const ExportChoice &choice, const CReportListModel &list,
                   const std::vector<std::int32_t> &columnOrder, const ExportHooks &hooks);
    // The spectra of the chosen readings of the file, expanded to 4000 channels, as a
    // table with a row for each channel and a column for each reading. Returns what
    // ExportData returns, and -1 when the file could not be created.
    int ExportSpectra(const std::string &path, const ExportChoice &choice, const ExportHooks &hooks);

    // The print header and footer texts (128 bytes each) at byte 518 of the file.
    bool ReadPrintHeaderFooter(std::array<std::uint8_t, 256> &block);
    bool WritePrintHeaderFooter(const std::array<std::uint8_t, 256> &block);

    // Called with a path to open after a conversion or a Save Selected Readings As; the
    // application's routing by default.
    std::function<CDocument *(const std::string &)> openFile;
    // The window that shows this document closes (a converted file replaces it).
    std::function<void()> closeWindow;

private:
    friend struct ReportDocAccess;
    bool ReadFieldTable(std::int32_t readingType);
    int ReadFieldTableV1();
    void ReadReadings(const std::shared_ptr<HeldReadingFile> &file, std::span<const std::uint8_t> header,
                      bool versionOne, const FileWorkHooks &hooks, int rowsShownAtOnce);
    // After a load that found the table at tableOffset: the held file keeps it (when not
    // too large to), and the digest of what the load read is finished with it; nothing
    // when it cannot be read.
    static std::optional<std::uint64_t> keepLoadedTable(HeldReadingFile &file, std::uint64_t tableOffset,
                                                        ReadingFileDigest &bytesRead);
    // After a load: the held file is the one the window shows, and the file at the path
    // is watched as the load found it, with the digest of the bytes the load read (none
    // when the load could not take one).
    void rememberLoadedFile(std::optional<std::uint64_t> bytesRead);
    // Replaces this window's hidden list in the table bytes (from "VDTH" to the end):
    // the all-types list, or the list of the window's type block. 0 when replaced, 201
    // when the window's list was not found, or the file's reports would show other columns
    // with it put in (the table is then left as it was).
    int RewriteHiddenList(std::vector<std::uint8_t> &table) const;
    // Save As's copy of a table (from "VDTH" to the end) into table: every byte as it
    // stands, but this window's hidden list in place of the all-types list (a window of
    // all types) or of the list of each block of its type. Says so where a block does not
    // end as one, and goes on; false, with the rest not copied, at a block that does not
    // start as one.
    bool copyTableWithHiddenList(std::span<const std::uint8_t> src, std::vector<std::uint8_t> &table,
                                 bool &hiddenStored) const;
    std::string titleFor(const std::string &path) const;
    std::vector<std::uint8_t> hiddenListBytes() const;
    void reportHiddenColumnsNotStored(const std::string &path) const;

    // --- what a save writes of the window (report_doc_own_changes.cpp) ---
    // The window's rows, and which record of the file being written each takes: the
    // record it was loaded from, when the file written from is the one the report holds;
    // else the one matchRecordsToRows finds for it in the file (by its bytes first).
    struct SavedRows {
        struct Row {
            CReportRow *row = nullptr;
            bool hidden = false;
            bool written = false;            // the save wrote its reading
            std::uint64_t writtenDigest = 0; // of its record as written
            // Its record could not be written (another program rewrote it in place or cut
            // it off): the save has said so already.
            bool leftOut = false;
            // Set when the save stored its edits: the edits it found no place for (a field
            // no longer in the reading, or one another program changed).
            std::optional<std::vector<UserFieldEdit>> unplaced;
        };
        std::vector<Row> rows; // in the order the load read them
        // The record at an offset of the file written from: its digest as the match saw
        // it, and the row it takes (kNoRow for none).
        struct Record {
            std::uint64_t digest = 0;
            std::size_t row = kNoRow;
        };
        std::unordered_map<std::uint64_t, Record> byOffset;
        // byOffset was found by reading the file: every record must still hold the bytes
        // the match saw, or the file changed while the save read it (changedWhileRead).
        bool bytesMatched = false;
        bool changedWhileRead = false;
        // The row whose reading the record at offset is; null for none.
        Row *rowFor(std::uint64_t offset, std::span<const std::uint8_t> record);
        // The record at offset of the file the report holds is left out of what is written:
        // the row loaded from it, marked so, or null.
        const Row *leaveOut(std::uint64_t offset);
    };
    // The rows by the records of the file the report holds, which they were loaded from.
    SavedRows rowsToSave() const;
    // The rows matched with the records of the file at path (its bodies, versionOne), read
    // through once for that: by their bytes first when another program may have changed the
    // file since the window read or saved it (changedSince), else by their order.
    SavedRows rowsToSaveInto(const std::string &path, bool changedSince, bool versionOne = false) const;
    // What of the window a record about to be written takes.
    enum class SaveScope {
        // A record of the held file, written anew (Save As): the window's hidden flags and
        // every user field of the reading's row.
        WindowCopy,
        // A record of the file the window shows (Save): the window's hidden flags and the
        // user fields edited since the load or the last save.
        FileShown,
        // A record of a file another program changed since: only what the user changed
        // since the load or the last save (hidden or shown again, user fields edited).
        OwnChanges,
    };
    // The record at offset of the file written from, with what its row gives it.
    void prepareRecord(std::vector<std::uint8_t> &record, std::uint64_t offset, SavedRows &rows,
                       SaveScope scope) const;
    // The record's hidden flag from its row (none: the flag stays); returns the flag.
    bool SetHiddenFlag(std::span<std::uint8_t> record, const SavedRows::Row *row) const;
    // The row's user fields into the record: every one (names and values, by their place),
    // or the values the user edited, each into the field of its name (the same one of
    // several of a name), wherever another program moved it, and only over the value it
    // held before the edit. Returns the edits that found no such place there.
    std::vector<UserFieldEdit> StoreUserFields(std::span<std::uint8_t> record, const CReportRow &row,
                                               bool everyField) const;
    // After a save: the rows written hold what the file holds now. Says how many edited
    // readings the file did not take (those left out were counted where the save said
    // why), and how many edited fields are no longer in their readings (target names it);
    // true when it took them all.
    bool noteRowsSaved(const SavedRows &rows, const std::string &target);

    // --- saving (report_doc_save.cpp) ---
    // Before Save writes over a file that is not the one the window shows (change says
    // what became of it): the question, true on Yes.
    bool confirmSaveOverAnotherFile(FileChange change) const;
    // The file the window holds, from which Save Selected Readings As (and Save As, when
    // the path no longer names the file shown) read the readings shown; the path when
    // nothing was loaded from a file.
    std::string sourceOfShownReadings() const;
    // Writes the readings the window shows into target (Save As, and Save over a file
    // that is no longer at its path), read from source: its header, its records (from
    // the held file: each as the load read it, one another program rewrote in place
    // since left out and counted in leftOut) with the window's hidden flags and user
    // fields, and its table with this window's hidden list (the table the load read, when
    // another program cut the held file short of it since: the readings cut off are
    // counted in missing). Read by its name, a source that changed meanwhile writes
    // nothing (sourceChanged).
    struct ShownReadingsWritten {
        SavedRows rows;
        int leftOut = 0; // rewritten in place by another program
        int missing = 0; // no longer in the file: another program cut it short
        bool hiddenStored = true;
        bool sourceChanged = false;
        // The target could not be made; nothing was said yet. The system's errno and text.
        bool notCreated = false;
        int notCreatedCode = 0;
        std::string notCreatedWhy;
    };
    SaveResult writeShownReadings(const std::string &target, const std::string &source, bool fromHeld,
                                  std::vector<std::uint8_t> header, std::size_t headerBytes,
                                  ShownReadingsWritten &written);
    // After writeShownReadings wrote target from the readings of shownFrom: says what it
    // left out, and what of the window's changes stays unsaved; true when nothing does.
    bool finishShownReadings(const ShownReadingsWritten &written, const std::string &shownFrom,
                             const std::string &target, const std::vector<std::int32_t> &columnOrder);
    // Save found the file at path ending before its table (or inside its header or its
    // table). When the file the window read had its table, another program cut the file
    // short since: says so, and what Save As can keep of the readings shown; true.
    // Otherwise says nothing.
    bool tellFileCutShort(const std::string &path) const;
    // The table a save read is cut short (IsTableCutShort), and not as the window read it:
    // a file opened cut inside its table, and cut no further since, is written as it was.
    bool tableCutShort(std::span<const std::uint8_t> table) const;
    // Save when the file is no longer at its path: the readings shown, written there anew.
    SaveResult saveWhereTheFileWas(const std::vector<std::int32_t> &columnOrder);
    // Save into the file at the path (overAnotherFile: one that is not the file the window
    // shows, which takes only what the user changed). Nothing, with nothing written, when
    // another program wrote to the file while it was read.
    std::optional<SaveResult> saveIntoFileAtPath(bool overAnotherFile, const std::vector<std::int32_t> &columnOrder);

    Profile &m_profile;
    Prompter &m_prompter;
    ReportList *m_list = nullptr;
    std::int32_t m_nReadingType = -1;
    std::string m_strSeparator;
    CStringArrayEx m_GlobalHidden;
    CStringArrayEx m_DataFields;
    CStringArrayEx m_Results;
    CStringArrayEx m_FileHidden;
    int m_nShowLOD = 0;
    float m_fVersion = 0.0f;
    int m_nLoadHiddenRxs = 0;
    // The file the rows were loaded from, held open: their texts, Save As and Save
    // Selected Readings As read it.
    std::shared_ptr<HeldReadingFile> m_held;
    // The name table as the opening read it (none when too large to keep): it stands in
    // for one the load finds cut off.
    std::vector<std::uint8_t> m_tableAtOpening;
    // The file at the path as this program last knew it, shared with the other windows
    // of the file.
    WatchedFile m_watched;
    // The readings shown are those of the file m_watched knows. Not when the path named
    // another file once the load ended, nor after a save into a file another program had
    // changed (the file then holds readings the window does not show).
    bool m_rowsMatchFile = true;
    // The path named another file once the load ended: the next save asks first.
    bool m_askBeforeSave = false;
    // This window's hidden-column list as the file held it when loaded or last saved.
    CStringArrayEx m_FileHiddenAsSaved;
};
