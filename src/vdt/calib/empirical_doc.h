#pragma once
// An empirical calibration of one of the analyzer's four user modes, and its .vde file:
// the base mode and source whose calibration table supplied the entries, the entries
// (elements and Compton lines) with their regions of interest and equations, the choices
// of the Elements page and the analyzer's calibration tables as last read.
//
// The .vde file, little-endian, texts as the framework's archive writes them:
//   text     serial number
//   12       calibration-table header ("VLAC", entry count at 8)
//   500000   calibration-table image (entry list, then the tables' data, then filler)
//   int32    entry count m, then per entry: int32 number, 48-byte region record,
//            text symbol, text equation, int32 Compton flag
//   int32    source code of the Elements page
//   text     base-mode name
//   text     user-mode name

#include "common/watched_file.h"
#include "vdt/calib/cal_table_image.h"
#include "vdt/calib/element_names.h"
#include "vdt/framework/document.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class Prompter;

struct CEmpElement {
    int number = 0;            // in the element-name table; the atomic number of an element
    CalTableRecord record{};   // the analyzer's record: name, region limits at 16 and 20
    std::string symbol;
    std::string equation;
    int compton = 0;           // 1 for a Compton line
    std::string source;        // "FE55", "CD109", "AM241" or empty; not stored

    std::int32_t low() const;  // keV x 100
    std::int32_t high() const;
    void setLow(std::int32_t limit);
    void setHigh(std::int32_t limit);
};

// The current entries, and the saved entries: an append-only store of earlier versions
// from which an entry removed and added again gets back its region, equation and flag.
class CEmpElementList {
public:
    virtual ~CEmpElementList() = default;

    bool Contains(int number) const;
    void Add(const CEmpElement &entry) { m_Current.push_back(entry); }
    // Removes the first current entry with the number.
    void Remove(int number);
    void RemoveAll() { m_Current.clear(); }
    void Snapshot() { m_Saved.insert(m_Saved.end(), m_Current.begin(), m_Current.end()); }
    // The whole first saved entry with the symbol.
    bool FindSaved(const std::string &symbol, CEmpElement &entry) const;

    std::vector<CEmpElement> &current() { return m_Current; }
    const std::vector<CEmpElement> &current() const { return m_Current; }
    std::vector<CEmpElement> &saved() { return m_Saved; }
    const std::vector<CEmpElement> &saved() const { return m_Saved; }

private:
    std::vector<CEmpElement> m_Current;
    std::vector<CEmpElement> m_Saved;
};

struct CEmpSettings {
    std::string userModeName;
    std::string baseModeName;
    int sourceCode = 0;
    std::string serialNumber = "- - - - ";
};

class CEmpiricalDoc : public CDocument {
public:
    CEmpiricalDoc(Prompter &prompter, std::string startupFolder);

    // A new document: elementNames.h read from the start-up folder; true.
    bool OnNewDocument();
    // Reads the file (and elementNames.h); false after a message, the document then does
    // not open.
    bool OnOpenDocument(const std::string &path);
    // Writes the whole file; false after a message, or when the user would not write over
    // the document's own file that another program changed, moved or deleted since it was
    // opened or last saved (nothing is written then, and the changes stay unsaved).
    bool OnSaveDocument(const std::string &path);

    std::vector<std::uint8_t> Serialize() const;
    // Items of a file into this document; false with the reason when the bytes end early.
    bool Deserialize(std::span<const std::uint8_t> bytes, std::string &reason);

    // Adds the entry of an element-name number unless one is there: from the saved
    // entries, else from the calibration table of the base mode and source, else with the
    // default table's region.
    void AddElement(int number);
    // Every saved entry with the entry's symbol takes its flag, equation and record; when
    // none has the symbol a copy is appended to the saved entries.
    void UpdateSaved(const CEmpElement &entry);
    // The first saved entry with the symbol gives the entry its flag, equation and record.
    bool RestoreFromSaved(const std::string &symbol, CEmpElement &entry) const;
    // A record for a name without one of the analyzer's: zero, with the default table's
    // region limits.
    static CalTableRecord DefaultRecord(const std::string &symbol);

    Prompter &prompter() { return m_Prompter; }
    const std::string &startupFolder() const { return m_strStartupFolder; }

    CElementNameTable m_ElementNames;
    CEmpElementList m_ElementList;
    int m_nUserMode = 0;
    int m_nSource = 0;
    int m_nBaseMode = -1;
    bool m_bNew = true;
    CEmpSettings m_Settings;
    CCalTableImage m_CalTables;

private:
    void LoadElementNames();

    Prompter &m_Prompter;
    std::string m_strStartupFolder;
    // The document's file as it was read or last written.
    WatchedFile m_File;
};
