#pragma once
// An analyzer's calibration tables as a calibration library (a shared object made for one
// analyzer): its serial number, its excitation sources and the element names of the table
// that serves a mode and source. The tables stay in the library's memory; only what a
// caller asks for is copied out.

#include "common/shared_library.h"
#include "common/string_arrays.h"
#include "vdt/calib/calibration_dll_exports.h"

#include <cstdint>
#include <span>
#include <string>

class Prompter;

// The table that serves a mode and a source name, in every calibration library and in the
// analyzer's own tables; -1 for a mode without one.
int calibrationTableIndex(int modeId, const std::string &source);

class CCalibrationDll {
public:
    CCalibrationDll() = default;
    virtual ~CCalibrationDll() { Free(); }
    CCalibrationDll(const CCalibrationDll &) = delete;
    CCalibrationDll &operator=(const CCalibrationDll &) = delete;

    // 1 when loaded, 0 after a message (nothing kept). Only a full path is loaded. A library
    // without both exports, or whose information block is missing or shorter than its
    // serial number and source word need, is refused before anything else in it is used.
    int Load(const std::string &path, Prompter &prompter);
    // True when path names, by its full path, a file the loader may be handed: one that
    // exists and is a regular file (the loader blocks on a FIFO). False after the message.
    static bool CheckLibraryFile(const std::string &path, Prompter &prompter);
    // Unloads the library when one is loaded and the system lets it go. Returns 1.
    int Free();
    bool IsLoaded() const { return m_Module.loaded(); }
    // Trades libraries (and what was read of them) with other.
    void swap(CCalibrationDll &other) noexcept;
    const std::string &path() const { return m_strPath; }

    // Both return 0. The serial number is read within the information block.
    int GetSerialNumber(std::string &text) const;
    // Appends ",NAME" for each source bit set, in the order AMONLY, AM241, XRTUBE, CD109,
    // FE55, XRTUBE2.
    int GetSourceList(std::string &text) const;
    // The table serving a mode and a source name; -1 after "Unsupported mode [%d]" for a
    // mode without one.
    int GetTableIndex(int modeId, const std::string &source, Prompter &prompter) const;
    // -1 (names untouched) when no library is loaded; otherwise 0 with the names of the
    // table's non-empty records in record order (none for a mode without a table).
    int GetElementNames(int modeId, const std::string &source, CStringArrayEx &names, Prompter &prompter) const;
    static int GetRecordSize(int version) { return version == 4 ? int(kElementDataSizeV4) : int(kElementDataSizeV5); }

    // The bytes of table `index`; empty when the index lies outside the table count, or the
    // entry has no data or a negative size.
    std::span<const std::uint8_t> GetTable(int index) const;

    int m_nVersion = 0;    // 4 or 5 once loaded
    int m_nTableCount = 0; // GetArrayTableSize

private:
    SharedLibrary m_Module;
    const ARRAY_TABLE_ENTRY *m_pTable = nullptr;
    std::string m_strPath;
};
