#pragma once
// Libraries and element lists taken from shared objects made outside this system.
//
// An alloy data object exports, as C functions without arguments:
//   const void *GetGlobalData();   // GLOBAL_DATA: int32 alloy count, float32 version
//   const void *GetLibHeader();    // a LIBRARY_HEADER laid out as in a library file
//   const void *GetAlloyArray();   // alloy-count ALLOY_RECORDs (normal and additional)
//   const void *GetAlloyArrayS();  // alloy-count SUPER_ALLOY_RECORDs (super-alloy)
// An element-list object exports:
//   int GetArrayTableSize();                      // the number of table entries
//   const ARRAY_TABLE_ENTRY *GetArrayTable();     // the first entry
// where each entry points at rows of 44 bytes that begin with a NUL-terminated symbol.

#include "common/shared_library.h"
#include "vdtl/alloy_library.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class Prompter;

// The table entry in the object's memory, in the platform's own layout.
struct ARRAY_TABLE_ENTRY {
    const void *data;
    std::int32_t size;   // bytes
};

inline constexpr std::size_t GLOBAL_DATA_SIZE = 8;
inline constexpr std::size_t kElementRowSize = 44;
inline constexpr int kMaxDllAlloyCount = 65535;

// Extensions that open as a data object instead of a library file: "dll" as the maker
// names them, "so" as they are built here.
bool isDataDllExtension(const std::string &extension);

// The kind a data object holds, chosen by the stem of its file name exactly as the maker
// names them: "Quorvel" super-alloy, "Brindax" additional, any other normal.
LibraryKind kindOfDataDll(const std::string &fileName);

// Imports a whole library; nothing when the object cannot be loaded or lacks an export,
// after the message. The object is unloaded before this returns.
std::optional<AlloyLibraryEntry> ImportLibraryDll(const std::string &path, Prompter &prompter);

class CElementListDll {
public:
    // False (after the message) when the object cannot be loaded or lacks an export.
    bool Load(const std::string &path, Prompter &prompter);
    void Free();
    bool IsLoaded() const { return m_table != nullptr; }
    int TableCount() const { return m_tableCount; }

    // The symbols of every non-empty row of a mode's table, in row order. -1 when no
    // object is loaded or the mode has no table; -2 when the table lies outside what the
    // object announced (an index past the table, a negative size, a symbol without end).
    int ReadModeTable(int modeId, std::vector<std::string> &symbols, Prompter &prompter) const;

private:
    SharedLibrary m_object;
    int m_tableCount = 0;
    const ARRAY_TABLE_ENTRY *m_table = nullptr;
};

// The table index of an analyzer mode; -1 after "Unsupported mode [%d]".
int GetTableIndex(int modeId, Prompter &prompter);
