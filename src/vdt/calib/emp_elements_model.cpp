/*
 * Drives the Elements page's state. OnInitDialog fills the two mode lists and, for an opened file,
 * restores its saved choices. OnSetActive paints the table cells and the Comptons list from the
 * document's current entries, and OnKillActive rebuilds those entries from them. Refresh replaces
 * the entries with the calibration tables' names for the chosen base mode and source. Three free
 * functions translate between the button index, the code the document keeps and the code the
 * settings keep. The model writes straight into the document's mode, source and settings fields,
 * and the widgets only mirror them.
 */
#include "vdt/calib/emp_elements_model.h"

#include "common/periodic_table.h"
#include "common/prompter.h"
#include "common/text.h"
#include "link/send_and_wait.h"
#include "readings/mode_names.h"
#include "vdt/calib/element_energies.h"
#include "vdt/calib/element_symbols.h"
#include "vdt/calib/empirical_doc.h"
#include "vdt/calib/messages.h"

namespace {

// Pairs the text shown in a list with the id stored as that item's data.
struct ModeEntry {
    const char *name;
    std::int32_t id;
};

constexpr ModeEntry kUserModes[] = {
    {"USER_MODE1", USER_MODE1}, {"USER_MODE2", USER_MODE2}, {"USER_MODE3", USER_MODE3}, {"USER_MODE4", USER_MODE4}};

// The four user modes are listed here too, so they can also be chosen as the base mode.
constexpr ModeEntry kBaseModes[] = {
    {"STD_PAINT_MODE", STD_PAINT_MODE},
    {"STD_SPECT_MODE", STD_SPECT_MODE},
    {"KL_SPECT_MODE", KL_SPECT_MODE},
    {"TEACH_MODE", TEACH_MODE},
    {"MATCH_MODE", MATCH_MODE},
    {"BULK_MODE", BULK_MODE},
    {"FILTER_37_MODE", FILTER_37_MODE},
    {"FILTER_TSP_MODE", FILTER_TSP_MODE},
    {"FILTER_WIPE_MODE", FILTER_WIPE_MODE},
    {"FILTER_STD_MODE", FILTER_STD_MODE},
    {"FILTER_USER_MODE", FILTER_USER_MODE},
    {"FILTER_25_MODE", FILTER_25_MODE},
    {"PMALLOY_MODE", PMALLOY_MODE},
    {"FPBULKPM_MODE", FPBULKPM_MODE},
    {"SUPER_PREC_TEACH_MODE", SUPER_PREC_TEACH_MODE},
    {"SUPER_PREC_MATCH_MODE", SUPER_PREC_MATCH_MODE},
    {"CD_IN_PLASTIC_PVC_MODE", CD_IN_PLASTIC_PVC_MODE},
    {"CD_IN_PLASTIC_ABS_MODE", CD_IN_PLASTIC_ABS_MODE},
    {"SUPER_TEACH_MODE", SUPER_TEACH_MODE},
    {"SUPER_MATCH_MODE", SUPER_MATCH_MODE},
    {"USER_MODE1", USER_MODE1},
    {"USER_MODE2", USER_MODE2},
    {"USER_MODE3", USER_MODE3},
    {"USER_MODE4", USER_MODE4},
};

// Only cells 1 to this number are scanned on leaving the page and set on showing it.
constexpr int kLastAtomicNumber = 103;

// The codes of the Cd, Fe and Am choices: kept in the document while the page shows them,
// and in the settings once the page is left.
struct SourceCodes {
    int document;
    int settings;
};
// Indexed by EmpSourceChoice (Cd 0, Fe 1, Am 2); only Am has a different document code and
// settings code.
constexpr SourceCodes kSourceCodes[] = {{CD109, CD109}, {FE55, FE55}, {AMONLY, AM241}};

} // namespace

int documentSourceCode(int choice)
{
    // The range check keeps kSourceNone (-1) and any other index off the array.
    return choice >= kSourceCd && choice <= kSourceAm ? kSourceCodes[choice].document : NOSOURCE;
}

int settingsSourceCode(int choice)
{
    return choice >= kSourceCd && choice <= kSourceAm ? kSourceCodes[choice].settings : -1;
}

int sourceChoiceOf(int code)
{
    // Both codes of a pair map to one button, so a file holding AMONLY or AM241 restores Am either
    // way.
    switch (code) {
    case CD109:
    case XRTUBE:
        return kSourceCd;
    case FE55:
    case XRTUBE2:
        return kSourceFe;
    case AM241:
    case AMONLY:
        return kSourceAm;
    default:
        return kSourceNone;
    }
}

CEmpElementsModel::CEmpElementsModel(CEmpiricalDoc &document, CPeriodicTable &table, Prompter &prompter)
    : m_Document(document), m_Table(table), m_Prompter(prompter)
{
}

void CEmpElementsModel::FillBaseModes()
{
    m_BaseModes.clear();
    for (const ModeEntry &mode : kBaseModes)
        m_BaseModes.add(mode.name, mode.id);
}

void CEmpElementsModel::TakeNames()
{
    m_Document.m_Settings.baseModeName = m_BaseModes.text();
    m_Document.m_Settings.userModeName = m_Modes.text();
}

void CEmpElementsModel::OnInitDialog(bool portOpen)
{
    // An opened file's choices are taken before the defaults overwrite the settings.
    const CEmpSettings saved = m_Document.m_Settings;
    // saved is a copy taken above; the lines that follow overwrite the user mode name in the
    // settings, and an opened file takes its names back from saved below.
    m_Comptons.clear();
    FillBaseModes();
    // BULK_MODE is the starting base mode, chosen by its exact name before any restore.
    m_BaseModes.select(m_BaseModes.findExact("BULK_MODE"));
    m_bQueryEnabled = portOpen;
    m_Table.SetHighlightMask(0);
    m_Document.m_nBaseMode = m_BaseModes.data();

    m_Modes.clear();
    for (const ModeEntry &mode : kUserModes)
        m_Modes.add(mode.name, mode.id);
    m_Modes.select(0);
    m_Document.m_nUserMode = m_Modes.data();
    m_Document.m_Settings.userModeName = m_Modes.text();

    // Cd is the starting choice; the buttons are narrowed by the tables' source flags only when an
    // info block is present, otherwise all three keep their initial enabled state.
    m_nSource = kSourceCd;
    if (!m_Document.m_CalTables.GetInfoBlock().empty())
        EnableSources(m_Document.m_CalTables.SourceFlags());

    // For an opened file the saved names are matched by prefix. A stored code that sourceChoiceOf
    // does not know gives kSourceNone, and so NOSOURCE in the document.
    if (!m_Document.m_bNew) {
        m_Modes.selectPrefix(saved.userModeName);
        m_BaseModes.selectPrefix(saved.baseModeName);
        m_nSource = sourceChoiceOf(saved.sourceCode);
        m_Document.m_Settings.userModeName = m_Modes.text();
        m_Document.m_nUserMode = m_Modes.data();
        m_Document.m_nBaseMode = m_BaseModes.data();
        m_Document.m_nSource = documentSourceCode(m_nSource);
    }
}

void CEmpElementsModel::OnSetActive()
{
    const CElementSymbols symbols;
    m_Table.ClearStates();
    m_Comptons.clear();
    // A cell is set from the entry's stored number, not from its symbol's atomic number; the
    // symbol only decides between a cell and a Compton.
    for (const CEmpElement &entry : m_Document.m_ElementList.current()) {
        if (symbols.GetAtomicNumber(entry.symbol) != 0) {
            // Number 0 would name the table's blank positions.
            if (entry.number >= 1 && entry.number <= kLastAtomicNumber)
                m_Table.SetElementState(entry.number, 1);
        }
        else
            m_Comptons.push_back(entry.symbol);
    }
}

void CEmpElementsModel::OnKillActive()
{
    CEmpElementList &list = m_Document.m_ElementList;
    // The snapshot is taken while the entries are still present, before RemoveAll empties the
    // list.
    list.Snapshot();
    list.RemoveAll();
    // Cells are visited from 1 to 103, so the rebuilt entries come in that order and the Comptons
    // follow. Each cell's atomic number goes to AddElement, which looks up its symbol in the
    // analyzer's name table.
    for (int number = 1; number <= kLastAtomicNumber; ++number)
        if (m_Table.GetElementState(number) && !list.Contains(number))
            m_Document.AddElement(number);
    for (const std::string &name : m_Comptons) {
        CEmpElement entry;
        entry.symbol = name;
        // The number comes from the default element table; a name that table lacks gets 0.
        entry.number = LookupDefaultElement(name).number;
        // The record comes from the saved entries first, then from the tables for the current base
        // mode and source, and otherwise from the default region.
        if (!m_Document.RestoreFromSaved(name, entry) &&
            !m_Document.m_CalTables.GetElementRecord(m_Document.m_nBaseMode, m_Document.m_nSource, name, entry.record,
                                                     m_Prompter))
            entry.record = CEmpiricalDoc::DefaultRecord(name);
        // This flag of 1 marks a Compton; AddElement gives the other entries 0.
        entry.compton = 1;
        list.Add(entry);
    }
    TakeNames();
    // On leaving the page the settings take the settings code, so Am is stored as AM241 while the
    // document keeps AMONLY.
    m_Document.m_Settings.sourceCode = settingsSourceCode(m_nSource);
}

void CEmpElementsModel::Refresh()
{
    // The mode id and the source code are read before TakeNames and before the list is cleared.
    const int modeId = m_BaseModes.data();
    const int code = documentSourceCode(m_nSource);
    TakeNames();
    // The current entries are dropped entirely; only saved entries, found through AddElement, and
    // the table records fill the list again.
    m_Document.m_ElementList.RemoveAll();
    m_Document.m_nSource = code;
    m_Document.m_Settings.sourceCode = code;
    CStringArrayEx names;
    m_Document.m_CalTables.GetElementNames(modeId, code, names, m_Prompter);
    m_Comptons.clear();
    m_Table.ClearStates();
    const CElementSymbols symbols;
    for (const std::string &raw : names) {
        // Names are trimmed on the right before lookup, because the name table compares whole
        // strings.
        const std::string name = trimRight(raw);
        std::uint8_t number = 0;
        // A name the analyzer's table lacks is warned about and skipped, with no entry and no
        // cell. An empty name passes with number still 0.
        if (m_Document.m_ElementNames.GetElementNumber(name, number) != 0) {
            m_Prompter.show(PromptIcon::Warning, formatText(msg::kElementComptonNotFound, name.c_str()));
            continue;
        }
        // The entry gets the analyzer's number while the cell gets the true atomic number, so the
        // two can differ. A name that is no element becomes a Compton on the page, but its entry
        // keeps compton 0 from AddElement.
        m_Document.AddElement(number);
        if (const int atomic = symbols.GetAtomicNumber(name))
            m_Table.SetElementState(atomic, 1);
        else
            m_Comptons.push_back(name);
    }
}

void CEmpElementsModel::OnBaseModeChange(int index)
{
    m_BaseModes.select(index);
    m_Document.m_nBaseMode = m_BaseModes.data();
    m_Document.m_Settings.baseModeName = m_BaseModes.text();
    // A base mode change rebuilds the list, so cells toggled by hand survive only through the
    // saved entries.
    Refresh();
}

void CEmpElementsModel::OnModeChange(int index)
{
    m_Modes.select(index);
    m_Document.m_nUserMode = m_Modes.data();
    m_Document.m_Settings.userModeName = m_Modes.text();
}

void CEmpElementsModel::OnSourceChange(int choice)
{
    m_nSource = choice;
    Refresh();
}

void CEmpElementsModel::OnElementToggled(int atomicNumber, int state)
{
    CEmpElementList &list = m_Document.m_ElementList;
    // Contains guards both directions, so a repeated toggle neither duplicates nor fails.
    if (state && !list.Contains(atomicNumber))
        m_Document.AddElement(atomicNumber);
    else if (!state && list.Contains(atomicNumber))
        list.Remove(atomicNumber);
}

void CEmpElementsModel::OnShowAllSources(bool checked)
{
    m_Table.SetHighlightMask(checked ? 7 : 0);
}

void CEmpElementsModel::EnableSources(std::uint32_t flags)
{
    // Each button is enabled by either code of its pair, the same pairs that sourceChoiceOf
    // accepts.
    m_SourceEnabled[kSourceFe] = (flags & (FE55 | XRTUBE2)) != 0;
    m_SourceEnabled[kSourceCd] = (flags & (CD109 | XRTUBE)) != 0;
    m_SourceEnabled[kSourceAm] = (flags & (AM241 | AMONLY)) != 0;
}

bool CEmpElementsModel::OnQueryCalfile(CSerialPort &port, const CalTableProgress &progress)
{
    // A failed link test or query returns false with the document untouched.
    if (!TestRemoteConnection(port, m_Prompter))
        return false;
    if (m_Document.m_CalTables.QueryFromAnalyzer(port, m_Prompter, progress) != 0)
        return false;
    m_Document.m_Settings.serialNumber = m_Document.m_CalTables.SerialNumber();
    // Re-selecting the current base mode runs Refresh against the tables just read.
    OnBaseModeChange(m_BaseModes.selected());
    EnableSources(m_Document.m_CalTables.SourceFlags());
    return true;
}
