#pragma once
// What the averages dialogs compute from a report of readings taken on reference samples:
// the average row of each run of rows with one "Sample", the calibration factors of those
// averages against the reference file (written to globalCalfactors.txt in the start-up
// folder), and the last average row written to a text file or printed. The dialogs show
// it; the general and the customer variant differ only in their CalfactorVariant and
// reference file.

#include "vdt/calib/calfactor_engine.h"
#include "vdt/calib/calfactor_file.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CReportDoc;
class CReportListModel;
class Profile;
class Prompter;

class CAveragesModel {
public:
    enum class Variant { General, Customer };

    CAveragesModel(Variant variant, const CReportListModel &list, const CReportDoc &document, Profile &profile,
                   Prompter &prompter, std::string startupFolder);

    const CalfactorVariant &variant() const { return *m_pVariant; }
    bool isCustomer() const { return m_eVariant == Variant::Customer; }

    // Opening: the report's columns become the averages list's, the reference file is
    // loaded. False when it could not be (the user has been told; the dialog ends).
    bool Open();
    // The average row of each run of report rows with one "Sample" cell, in list order.
    void ComputeAverages();
    // The factors of the averages: 0 with the result (globalCalfactors.txt written), or
    // 201 when the computation stopped (the user has been told; nothing written).
    int ComputeCalfactors(CalfactorResult &result);

    const std::vector<std::string> &columnTitles() const { return m_Titles; }
    const std::vector<std::vector<std::string>> &averageRows() const { return m_Rows; }
    // The columns whose cell in the last average row is not empty: title and cell.
    std::vector<std::pair<std::string, std::string>> LastRowLines() const;
    // Write to File: the last row's lines into fileName (".txt" added unless it ends so)
    // in folder (the start-up folder when empty). 0 written, 201 not.
    int WriteToFile(const std::string &fileName, const std::string &folder);

    const std::string &startupFolder() const { return m_strStartupFolder; }
    std::string outputPath() const;

private:
    struct FirstReading {
        std::vector<std::string> resultNames;
        std::uint8_t layout = 0;
        std::uint32_t sourceFlags = 0;
    };
    // The reading file's first reading; false after a message.
    bool ReadFirstReading(FirstReading &reading);
    bool Refuse(const char *format, int count, int limit);

    Variant m_eVariant;
    const CalfactorVariant *m_pVariant;
    const CReportListModel &m_List;
    const CReportDoc &m_Document;
    Prompter &m_Prompter;
    std::string m_strStartupFolder;
    CCalfactorFile m_Reference;
    std::vector<std::string> m_Titles;
    std::vector<std::vector<std::string>> m_Rows;
};
