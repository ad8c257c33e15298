#pragma once
// The reference (certified) concentrations of the reference samples, read from a text file
// with one line per sample: "name,Fe=70.2,Cr=18.1,". The averages dialogs give the file
// their result names (the position of a symbol in that list is its value slot), load it
// once when they open and then look up one value per sample and element.
//
// Two reference files exist, chosen by number: 0 the general one (Internal/Calfile,
// VDTCalfactors.txt in the start-up folder by default) and 1 the customer variant's
// (Internal/HalbrookCalfile, HlbkCalfactors.txt). The settings are read at every load and
// never written.

#include "common/string_arrays.h"

#include <array>
#include <string>
#include <vector>

class Profile;
class Prompter;

// A record holds this many values; the result names beyond it have no slot.
inline constexpr int kCalfactorValues = 30;

struct CALFACTOR_RECORD {
    std::string name;
    std::array<float, kCalfactorValues> values{}; // value i belongs to column i
};

class CCalfactorFile {
public:
    enum Source { kGeneral = 0, kCustomer = 1 };

    CCalfactorFile(const Profile &profile, Prompter &prompter, std::string startupFolder);
    virtual ~CCalfactorFile() = default;

    // The column list becomes a copy of names. Call it before loading.
    void SetColumns(const CStringArrayEx &names) { m_Columns = names; }
    // Appends one record per line of the source's file; 0, or 201 after a message. A line
    // that gives a value for a column without a slot stops the load (the records read
    // before it stay).
    int Load(int source);
    // 0 with the value of the first record named sample; 0 and value untouched (after
    // "'Fe not found in calfile") when symbol is no column; 201 and value 0, quietly, when
    // no record has the name.
    int Lookup(const std::string &sample, const std::string &symbol, float &value) const;

    // The file a source reads: its setting, else the default name in the start-up folder;
    // empty for an unknown source.
    std::string ReferencePath(int source) const;
    const std::vector<CALFACTOR_RECORD> &records() const { return m_Records; }

private:
    // False (after a message) when the line names a column without a slot.
    bool ParseLine(const std::string &line, const std::string &path);

    const Profile &m_Profile;
    Prompter &m_Prompter;
    std::string m_strStartupFolder;
    CStringArrayEx m_Columns;
    std::vector<CALFACTOR_RECORD> m_Records;
};
