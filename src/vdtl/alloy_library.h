#pragma once
// The library set: every alloy library opened, imported or created during the run, one of
// them current. Every alloy and element operation acts on the current library.
//
// The set keeps its libraries in one list in the order they were opened; a library's
// position there is its tag index, and its normal or super-alloy index is its position
// among the libraries of its kind group. Each library also has an id that never changes,
// so a window item can name "this library" after others were closed before it.

#include "common/document_save.h"
#include "common/watched_file.h"
#include "vdtl/library_records.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Prompter;

struct AlloyLibraryEntry {
    int id = 0;
    LibraryKind kind = LibraryKind::Normal;
    LIBRARY_TAG tag;
    float version = 0.0f;                 // written at offset 10 of this library's file
    LIBRARY_HEADER header;
    std::vector<ALLOY_RECORD> alloys;             // normal and additional libraries
    std::vector<SUPER_ALLOY_RECORD> superAlloys;  // super-alloy libraries
    bool modified = false;
    // Where Save writes: the file it was read from or last saved to, or the bare name of a
    // library never saved.
    std::string path;
    bool importedFromDll = false;         // Save always asks for a file name
    // The file as this library read it or last wrote it, to ask before writing over a
    // file another program changed since.
    std::unique_ptr<WatchedFile> watched = std::make_unique<WatchedFile>();

    int alloyCount() const
    {
        return static_cast<int>(kind == LibraryKind::SuperAlloy ? superAlloys.size() : alloys.size());
    }
    std::string alloyName(int index) const;
};

// The kind code the tree passes when it selects a library.
inline constexpr char kKindCodeSuperAlloy = 0;
inline constexpr char kKindCodeAdditional = 1;
inline constexpr char kKindCodeNormal = 2;

class CVDTlAlloyLibrary {
public:
    explicit CVDTlAlloyLibrary(Prompter &prompter);

    // --- opening, creating, saving ---
    // "dll" is handled by the caller (the import needs the shared-object loader); "alb",
    // "clb" and "slb" read a file, an empty extension makes a new library named path.
    // additionalElements gives the element slots of a new additional library.
    bool OpenLibrary(const std::string &path, const std::string &extension,
                     const std::vector<std::string> &additionalElements = {});
    bool LoadFile(const std::string &path);
    // Writes the current library through a temporary file; its modified flag clears only
    // once the file is in place, and the library then watches the file it wrote. Over the
    // file it watches, one another program changed (or, unless overGoneFile says to write
    // there, moved away) since the library read or wrote it is asked about first, also
    // when that program wrote it during the save; No writes nothing.
    bool StoreFile(const std::string &path, OverGoneFile overGoneFile = OverGoneFile::Ask);
    int NewLibrary(const std::string &name, const std::vector<std::string> &additionalElements = {});
    // Appends a library made elsewhere (an import) and makes it current; returns its id.
    int AppendLibrary(AlloyLibraryEntry entry);
    // Removes the library at a position; the first remaining library becomes current.
    bool CloseLibraryAt(int position);

    // --- kind and selection ---
    void SetKind(LibraryKind kind) { m_kind = kind; }
    LibraryKind GetKind() const { return m_kind; }
    bool IsSuperAlloy() const { return m_kind == LibraryKind::SuperAlloy; }
    bool IsAdditional() const { return m_kind == LibraryKind::Additional; }
    void SelectLibrary(short normalIndex, short superIndex, short tagIndex, char kindCode);
    bool SelectLibraryAt(int position);
    bool SelectLibraryById(int id);
    short GetCurrentIndex() const;         // index among the libraries of its kind group
    int GetCurrentPosition() const { return m_current; }
    int GetCurrentId() const;
    int PositionOf(int id) const;
    int LibraryCount() const { return static_cast<int>(m_libraries.size()); }
    const AlloyLibraryEntry &Library(int position) const { return m_libraries.at(static_cast<std::size_t>(position)); }
    AlloyLibraryEntry *Current();
    const AlloyLibraryEntry *Current() const;

    bool IsLibraryLoaded() const { return !m_libraries.empty(); }
    bool IsLibraryLoaded(int &superCount, int &otherCount) const;
    bool GetModifiedState(short &index, std::string &name) const;
    bool IsModified() const;
    void SetModified(bool modified);

    // --- names, header, tag, version ---
    std::string GetLibraryName() const;
    void RenameLibrary(const std::string &name);
    // The validated rename of the current library or of one of its alloys. With an alloy
    // index the rename acts on that record (whose name must still equal oldName ignoring
    // case); without one on the first alloy so named.
    bool RenameItem(const std::string &oldName, const std::string &newName, int alloyIndex = -1);
    LIBRARY_HEADER GetCurrentHeader() const;
    const LIBRARY_TAG &GetCurrentTag() const;
    const LIBRARY_TAG &GetLibraryTag();
    std::string GetVersionText() const;
    float GetVersion() const;
    void SetVersion(float version);
    void SetPath(const std::string &path);
    std::string GetPath() const;
    const std::string &GetFileName() const { return m_fileName; }

    // --- alloys ---
    int GetRecordSize() const;
    int GetAlloyCount() const;
    ALLOY_RECORD GetAlloy(int index) const;
    SUPER_ALLOY_RECORD GetSuperAlloy(int index) const;
    std::string GetAlloyName(int index) const;
    int AddAlloy(const ALLOY_RECORD &record);
    int AddSuperAlloy(const SUPER_ALLOY_RECORD &record);
    bool DeleteAlloy(int index);
    bool SetElementValue(int alloy, int slot, int which, std::int16_t value, float superValue);
    bool SetAlloySources(int alloy, std::uint8_t sources);
    int FindAlloy(const std::string &name) const;
    void NormalizeAlloys();

    // --- elements ---
    int GetElementCount() const { return kElementSlots; }
    std::string GetElementSymbol(int slot) const;
    int FindElement(const std::string &symbol) const;
    static int FindAtomicNumber(const std::string &symbol) { return findAtomicNumber(symbol); }
    void ChangeElementList(const LIBRARY_HEADER &header);
    static std::string SourcesToText(std::uint8_t sources) { return ::SourcesToText(sources); }

    // --- the working header and records, and the clipboard of the alloy page ---
    LIBRARY_HEADER &WorkingHeader() { return m_workingHeader; }
    ALLOY_RECORD m_workAlloy;
    SUPER_ALLOY_RECORD m_workSuperAlloy;
    std::vector<ALLOY_RECORD> m_clipAlloys;
    std::vector<SUPER_ALLOY_RECORD> m_clipSuperAlloys;
    LIBRARY_HEADER m_copiedHeader;
    bool m_bCopied = false;

    // --- exports of the current library ---
    bool ExportTextFile(const std::string &path);
    bool ExportExcelFile(const std::string &path);

    Prompter &prompter() { return m_prompter; }

private:
    int appendEntry(AlloyLibraryEntry entry);
    bool validAlloy(int index) const;
    void refreshTagCount();

    Prompter &m_prompter;
    std::vector<AlloyLibraryEntry> m_libraries;
    int m_current = -1;
    int m_nextId = 1;
    LibraryKind m_kind = LibraryKind::Normal;
    LIBRARY_HEADER m_workingHeader;
    std::string m_fileName;
};

// The file name of a path: the text behind its last '/'.
std::string fileNameOfPath(const std::string &path);
// The extension without its dot, or empty.
std::string extensionOfPath(const std::string &path);
bool containsLibraryExtension(const std::string &text);
