#pragma once
// The Elements page of the empirical window without its widgets: the Mode and Base Mode
// choices, the source choice and which sources the analyzer has, the periodic table's
// cells and the Comptons list, kept in step with the document's element list, settings,
// user mode, base mode and source. The page maps its widgets onto this.

#include "vdt/calib/cal_table_image.h"
#include "vdt/calib/choice_list.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CEmpiricalDoc;
class CPeriodicTable;
class CSerialPort;
class Prompter;

// The source choice: an index into the Cd, Fe and Am buttons, or none.
enum EmpSourceChoice : int { kSourceNone = -1, kSourceCd = 0, kSourceFe = 1, kSourceAm = 2 };

// The code the document keeps for a choice (Cd 2, Fe 1, Am 16, none 0), the code the
// settings keep once the page is left (Cd 2, Fe 1, Am 4, none -1), and the choice a saved
// code stands for (2 or 8 Cd, 1 or 32 Fe, 4 or 16 Am, anything else none).
int documentSourceCode(int choice);
int settingsSourceCode(int choice);
int sourceChoiceOf(int code);

class CEmpElementsModel {
public:
    CEmpElementsModel(CEmpiricalDoc &document, CPeriodicTable &table, Prompter &prompter);

    // Creating the page: the lists, the initial choices, the restored ones of an opened file.
    void OnInitDialog(bool portOpen);
    // Showing the page: the cells and Comptons from the document's entries.
    void OnSetActive();
    // Leaving the page: the document's entries from the cells and Comptons.
    void OnKillActive();
    // The entries of the chosen base mode's table for the chosen source.
    void Refresh();

    void OnBaseModeChange(int index);
    void OnModeChange(int index);
    void OnSourceChange(int choice);
    // A cell of the periodic table set (1) or cleared (0).
    void OnElementToggled(int atomicNumber, int state);
    void OnShowAllSources(bool checked);
    // Fe, Cd and Am enabled by the analyzer's source bits.
    void EnableSources(std::uint32_t flags);
    // Query Calfile: the connection test, the tables read, the serial number taken and the
    // list refreshed. True when new tables were read.
    bool OnQueryCalfile(CSerialPort &port, const CalTableProgress &progress);

    ChoiceList m_Modes;
    ChoiceList m_BaseModes;
    int m_nSource = kSourceCd;
    // Enabled state of the Cd, Fe and Am buttons, by choice index.
    std::array<bool, 3> m_SourceEnabled{true, true, true};
    std::vector<std::string> m_Comptons;
    bool m_bQueryEnabled = false;

private:
    void FillBaseModes();
    void TakeNames();

    CEmpiricalDoc &m_Document;
    CPeriodicTable &m_Table;
    Prompter &m_Prompter;
};
