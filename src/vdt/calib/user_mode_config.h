#pragma once
// The "User Mode Configuration" dialog without its window: the analyzer's four user modes,
// each up to 16 equations that compute element results from the calibration of a base mode.
// It keeps the calibration library (sources and element names per base mode), the element-
// name table, the 16 equation rows with their source lists and colours, the checks that fill
// the equation buffer, and the equation file (.eqn). CUserModeConfigDlg maps its widgets
// onto this object; CUserModeTransfer moves its user mode to and from the analyzer.
//
// Equation file: single-byte text, each line ended by CR LF: the name, the version, the Mode
// text, the BaseMode text, the Sources text, the calibration library's path, then one line
// "SOURCE : EQUATION" per non-empty row. Opening a file never loads the library it names on
// its own: the user confirms the full path first (a library runs code when it loads). The
// file is remembered as it was read or last written, so that Save asks before it writes over
// what another program saved there since.

#include "common/string_arrays.h"
#include "common/watched_file.h"
#include "vdt/calib/calibration_dll.h"
#include "vdt/calib/choice_list.h"
#include "vdt/calib/element_names.h"
#include "vdt/calib/equation_checker.h"
#include "vdt/calib/user_mode_image.h"

#include <array>
#include <functional>
#include <string>

class Profile;
class Prompter;

// One equation row: the text as typed, its own source list, and its colours once checked.
struct EquationRow {
    std::string text;
    ChoiceList sources;
    RowColours colours;
    bool coloured = false; // the colours describe the text (set by a check, cleared by a new text)

    void setText(std::string value)
    {
        text = std::move(value);
        coloured = false;
    }
};

// What the window shows while the checks run.
struct VerificationHooks {
    std::function<void()> pump;                  // dispatch pending window events once
    std::function<void(int range)> begin;        // show "Verification" and its bar at 0
    std::function<void()> step;
};

class CUserModeConfig {
public:
    // Settings values of the dialog.
    static constexpr const char *kSettingsSection = "Settings";
    static constexpr const char *kEqnFolderValue = "EqnfileFolder";
    static constexpr const char *kCalFolderValue = "CalfileFolder";
    static constexpr const char *kEquationsSection = "Equations";
    static constexpr const char *kPopupMsgsValue = "PopupMsgs";

    CUserModeConfig(Profile &profile, Prompter &prompter, std::string startupFolder);

    // Opening: the popup choice, the Mode and BaseMode lists, the element-name table of the
    // start-up folder (a missing file only gives its message), the element list.
    void OnInitDialog();
    // Done keeps the popup choice; closing the window empties the element-name table.
    void OnOK();
    void OnClose();

    // --- the lists ---
    void OnBaseModeChanged();
    void OnSourceChanged() { OnBaseModeChanged(); }
    // A row's source changed: the Sources list takes the same index, then the element list
    // follows.
    void OnRowSourceChanged(int row);
    void SelectBaseMode(int index);
    void SelectSource(int index);
    void SelectRowSource(int row, int index);
    void RebuildBaseModeList();
    // The element list as the display shows it: names joined with ", ", long texts broken.
    static std::string ElementListText(const CStringArrayEx &names);
    bool IsValidElement(const std::string &name, const std::string &source) const;
    std::int32_t BaseModeId() const;

    // --- the calibration library ---
    // 0, or 201 after the library's own message; the library in hand, with its lists and
    // element list, then stays (unless it was this same file, which is let go first).
    int LoadCalibrationDll(const std::string &path);
    // Lets the library in hand go, with the sources and element list it gave.
    void ForgetCalibrationDll();
    // The file chooser's OK: the library in hand goes, the chosen one is loaded and shown,
    // its folder kept for the next time.
    void OnLoadDllChosen(const std::string &path);
    // Where the choosers start: the stored folder, else the home folder (or the default set).
    std::string calfileFolder() const;
    std::string eqnfileFolder() const;
    void setCalfileFolderDefault(std::string folder) { m_strCalFolderDefault = std::move(folder); }

    // --- rows and checks ---
    void OnClear();
    // 0 every non-empty row passed (the buffer holds them), 201 some did not, 213 the
    // element list is empty.
    int VerifyAll();
    void OnVerify();

    // --- the equation file ---
    // 0, or -1 when nothing was written: after a message naming the failure, or when the
    // user would not write over the current file that another program changed, moved or
    // deleted since. ".eqn" is added unless path ends in it.
    int WriteEqnFile(const std::string &path);
    // 0, or 201 after "Unable to open ... file".
    int ReadEqnFile(const std::string &path);
    // The chooser's OK for Load: the rows are emptied and the file read.
    void OnLoadEqnChosen(const std::string &path);
    // Save: false when there is no current file yet (the window then asks as Save As).
    bool OnSaveEqn();
    void OnSaveEqnAsChosen(const std::string &path);

    // Adds a source to the Sources list and every row list (each row then shows its first
    // item); returns its index in the Sources list.
    int AddSourceEverywhere(const std::string &name, std::int32_t bit);

    // --- state the window shows ---
    ChoiceList m_Modes;
    ChoiceList m_BaseModes;
    ChoiceList m_Sources;
    std::array<EquationRow, kEquationRows> m_Rows;
    std::string m_strName;
    std::string m_strVersion;
    bool m_bNoPopups = false;
    std::string m_strCalFile;      // the Calibration File display
    std::string m_strEqnFile;      // the current equation file
    std::string m_strSerialNumber;
    std::string m_strOutputBar;
    CStringArrayEx m_ElementList;
    std::string m_strElementList;  // the element list display

    CElementNameTable m_ElementNames;
    CCalibrationDll m_CalDll;
    CEquationBuffer m_Buffer;
    VerificationHooks m_Verification;
    // The current equation file as it was read or last written.
    WatchedFile m_WatchedEqnFile;

    Prompter &prompter() { return m_Prompter; }
    Profile &profile() { return m_Profile; }

private:
    void FillElementList();
    void ClearSourceLists();
    void OfferLibraryOfFile(const std::string &path);

    Profile &m_Profile;
    Prompter &m_Prompter;
    std::string m_strStartupFolder;
    std::string m_strCalFolderDefault;
};
