/*
 * Holds the state behind the user-mode dialog and keeps its lists consistent. Opening fills the
 * Mode and BaseMode lists, and loading a calibration library fills the Sources list and every
 * row's source list. Each change of base mode or source rebuilds the BaseMode list, because the
 * alloy modes depend on the source, and then asks the library for the element list. Verification
 * runs each non-empty row through the equation checker, which fills the shared equation buffer
 * that the transfer code sends. ForgetCalibrationDll drops the library, its sources and the
 * element list together, so none of them outlives the library that gave it.
 */
#include "vdt/calib/user_mode_config.h"

#include "common/paths.h"
#include "common/profile.h"
#include "common/prompter.h"
#include "common/text.h"
#include "readings/mode_names.h"
#include "vdt/calib/messages.h"

namespace {

// The base modes every source offers, in the list's order.
constexpr std::int32_t kFixedBaseModes[] = {
    STD_PAINT_MODE,   STD_SPECT_MODE,         KL_SPECT_MODE,          TEACH_MODE,       MATCH_MODE,
    BULK_MODE,        FILTER_37_MODE,         FILTER_TSP_MODE,        FILTER_WIPE_MODE, FILTER_STD_MODE,
    FILTER_USER_MODE, FILTER_25_MODE,         PMALLOY_MODE,           FPBULKPM_MODE,    SUPER_PREC_TEACH_MODE,
    SUPER_PREC_MATCH_MODE, CD_IN_PLASTIC_PVC_MODE, CD_IN_PLASTIC_ABS_MODE, SUPER_TEACH_MODE, SUPER_MATCH_MODE,
    USER_MODE1,       USER_MODE2,             USER_MODE3,             USER_MODE4,
};
// The alloy modes a source adds.
constexpr std::int32_t kCd109Modes[] = {ALLOY_MODE, ALLOYCUZN_MODE, ALLOYTAHF_MODE, FPBULKCUZN_MODE, FPBULKTAHF_MODE};
constexpr std::int32_t kAm241Modes[] = {AM_ALLOY_MODE, AM_ALLOYCUZN_MODE, AM_ALLOYTAHF_MODE, AM_FPBULKCUZN_MODE,
                                        AM_FPBULKTAHF_MODE};
constexpr std::int32_t kXrayTubeModes[] = {XRT_ALLOY_MODE, XRT_ALLOYCUZN_MODE, XRT_ALLOYTAHF_MODE,
                                           XRT_FPBULKCUZN_MODE, XRT_FPBULKTAHF_MODE};

// The element list display breaks its text after the first comma from these positions on.
constexpr std::size_t kFirstBreak = 115;
constexpr std::size_t kSecondBreak = 230;

} // namespace

CUserModeConfig::CUserModeConfig(Profile &profile, Prompter &prompter, std::string startupFolder)
    : m_Profile(profile), m_Prompter(prompter), m_strStartupFolder(std::move(startupFolder))
{
}

void CUserModeConfig::OnInitDialog()
{
    // A stored nonzero value means popups are off; OnOK writes the same flag back as 1 or 0.
    m_bNoPopups = m_Profile.getInt(kEquationsSection, kPopupMsgsValue, 0) != 0;

    CModeNames names;
    std::string name;
    m_BaseModes.clear();
    for (const std::int32_t mode : kFixedBaseModes) {
        names.GetModeName(mode, name, m_Prompter);
        m_BaseModes.add(name, mode);
    }
    m_BaseModes.select(0);
    m_Modes.clear();
    for (std::int32_t mode = USER_MODE1; mode <= USER_MODE4; ++mode) {
        names.GetModeName(mode, name, m_Prompter);
        m_Modes.add(name, mode);
    }
    m_Modes.select(0);
    m_Rows[0].setText({});

    m_ElementNames.Load(elementNamesPath(m_strStartupFolder), m_strStartupFolder, m_Prompter);
    // Rebuilds the BaseMode list against the current source and fetches the element list, keeping
    // the first base mode selected above.
    OnBaseModeChanged();
    m_strSerialNumber = msg::kNoSerialNumberShown;
    m_strOutputBar = msg::kOutputBarStart;
}

void CUserModeConfig::OnOK()
{
    m_Profile.setInt(kEquationsSection, kPopupMsgsValue, m_bNoPopups ? 1 : 0);
}

void CUserModeConfig::OnClose()
{
    m_ElementNames.RemoveAll();
}

// --- the lists ---

std::int32_t CUserModeConfig::BaseModeId() const
{
    // The id comes from the displayed name, not from the data stored with the list item.
    return CModeNames().GetModeId(m_BaseModes.text());
}

void CUserModeConfig::RebuildBaseModeList()
{
    // The selection is kept by its text. After the rebuild, selectPrefix finds it again; when it
    // has gone (an alloy mode of a source no longer selected), the first entry is taken instead.
    const std::string remembered = m_BaseModes.text();
    CModeNames names;
    std::string name;
    auto add = [&](std::int32_t mode) {
        names.GetModeName(mode, name, m_Prompter);
        m_BaseModes.add(name, mode);
    };
    m_BaseModes.clear();
    for (const std::int32_t mode : kFixedBaseModes)
        add(mode);
    // The selected source's bit decides which alloy set is appended. Am241 and the Am-only source
    // share one set, and any other bit adds none.
    const std::int32_t bit = m_Sources.data(NOSOURCE);
    if (bit == CD109)
        for (const std::int32_t mode : kCd109Modes)
            add(mode);
    if (bit == AM241 || bit == AMONLY)
        for (const std::int32_t mode : kAm241Modes)
            add(mode);
    if (bit == XRTUBE)
        for (const std::int32_t mode : kXrayTubeModes)
            add(mode);
    if (!m_BaseModes.selectPrefix(remembered))
        m_BaseModes.select(0);
}

std::string CUserModeConfig::ElementListText(const CStringArrayEx &names)
{
    std::string text;
    for (const auto &name : names)
        text += name + ", ";
    // Example: names A and B give "A, B, ", and the last comma becomes a space. An empty names
    // list leaves the text empty, so rfind finds nothing.
    if (const auto comma = text.rfind(','); comma != std::string::npos)
        text[comma] = ' ';
    // A text longer than 114 characters gets CR LF after the first comma at or past position 115.
    // A text of at least 230 characters gets a second break after the first comma at or past 230,
    // searched in the text already lengthened by the first break.
    if (text.size() > kFirstBreak - 1) {
        if (const auto comma = text.find(',', kFirstBreak); comma != std::string::npos)
            text.insert(comma + 1, "\r\n");
    }
    if (text.size() >= kSecondBreak) {
        if (const auto comma = text.find(',', kSecondBreak); comma != std::string::npos)
            text.insert(comma + 1, "\r\n");
    }
    return text;
}

void CUserModeConfig::FillElementList()
{
    // The list depends on both the base mode and the selected source's name; the display text is
    // then rebuilt from what the library put in m_ElementList.
    m_CalDll.GetElementNames(BaseModeId(), m_Sources.text(), m_ElementList, m_Prompter);
    m_strElementList = ElementListText(m_ElementList);
}

void CUserModeConfig::OnBaseModeChanged()
{
    // The rebuild comes first, so the base-mode id used for the element list is the one that
    // survived the rebuild.
    RebuildBaseModeList();
    FillElementList();
}

void CUserModeConfig::SelectBaseMode(int index)
{
    // The rebuild that follows remembers this new selection by its text.
    m_BaseModes.select(index);
    OnBaseModeChanged();
}

void CUserModeConfig::SelectSource(int index)
{
    m_Sources.select(index);
    OnSourceChanged();
}

void CUserModeConfig::SelectRowSource(int row, int index)
{
    m_Rows[std::size_t(row)].sources.select(index);
    OnRowSourceChanged(row);
}

void CUserModeConfig::OnRowSourceChanged(int row)
{
    // The same place, not the same name: the row lists hold the Sources list's items in
    // its order (except a source a read-back added to one row only).
    m_Sources.select(m_Rows[std::size_t(row)].sources.selected());
    OnSourceChanged();
}

bool CUserModeConfig::IsValidElement(const std::string &name, const std::string &source) const
{
    CStringArrayEx names;
    // A nonzero return from the library counts as no element list, so every name is rejected.
    if (m_CalDll.GetElementNames(BaseModeId(), source, names, m_Prompter) != 0)
        return false;
    // The typed name is trimmed on both ends, while the library's names are trimmed only on the
    // right before comparing.
    const std::string wanted = trim(name);
    for (const auto &allowed : names)
        if (trimRight(allowed) == wanted)
            return true;
    return false;
}

int CUserModeConfig::AddSourceEverywhere(const std::string &name, std::int32_t bit)
{
    const int index = m_Sources.add(name, bit);
    for (auto &row : m_Rows) {
        // Each row gets the same name and bit, keeping the row lists in the Sources list's order,
        // which OnRowSourceChanged relies on. Selecting item 0 also resets every row's choice.
        row.sources.add(name, bit);
        row.sources.select(0);
    }
    return index;
}

void CUserModeConfig::ClearSourceLists()
{
    m_Sources.clear();
    for (auto &row : m_Rows)
        row.sources.clear();
}

// --- the calibration library ---

void CUserModeConfig::ForgetCalibrationDll()
{
    m_CalDll.Free();
    ClearSourceLists();
    m_ElementList.clear();
    m_strElementList.clear();
    m_strSerialNumber = msg::kNoSerialNumberShown;
}

int CUserModeConfig::LoadCalibrationDll(const std::string &path)
{
    // The library in hand, with its sources and element list, stays until the new one has
    // loaded. The same file is let go first, so that a library rebuilt in its place is read
    // anew rather than found still loaded.
    if (m_CalDll.IsLoaded() && path == m_CalDll.path())
        ForgetCalibrationDll();
    // The library is loaded into a local first, so a failed load leaves the library in hand and
    // its lists untouched.
    CCalibrationDll library;
    if (!library.Load(path, m_Prompter))
        return kCheckFailed;
    // Only now is the old library dropped, and then the new one is swapped in.
    ForgetCalibrationDll();
    m_CalDll.swap(library);

    std::string serial;
    m_CalDll.GetSerialNumber(serial);
    // An empty serial only warns; the display keeps the placeholder set by ForgetCalibrationDll,
    // and loading goes on.
    if (serial.empty())
        m_Prompter.show(PromptIcon::Warning, msg::kNoSerialNumber);
    else
        m_strSerialNumber = serial;

    std::string sources;
    m_CalDll.GetSourceList(sources);
    CModeNames names;
    std::size_t start = 0;
    // Splits the comma-separated source list, skipping empty pieces. Example: "Cd109,,Am241,"
    // gives Cd109 and Am241. The trailing comma leaves start equal to the size, so one last empty
    // piece is taken and the npos check ends the loop.
    while (start <= sources.size()) {
        const auto comma = sources.find(',', start);
        const std::string piece = sources.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!piece.empty())
            AddSourceEverywhere(piece, names.GetSourceCode(piece));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    m_Sources.select(0);
    FillElementList();
    return 0;
}

void CUserModeConfig::OnLoadDllChosen(const std::string &path)
{
    // A library chosen by hand replaces the one in hand even when it fails to load.
    ForgetCalibrationDll();
    // Shown before the library's own messages, which speak of it.
    m_strCalFile = path;
    // The result is not checked. After a failure nothing is loaded, since the library was
    // forgotten above, and the folder is still stored.
    LoadCalibrationDll(path);
    m_Profile.setString(kSettingsSection, kCalFolderValue, folderOfPath(path));
    // Rebuilds the base modes for the new source list (empty after a failed load) and refreshes
    // the element list.
    OnBaseModeChanged();
}

std::string CUserModeConfig::calfileFolder() const
{
    // The stored folder wins. Without one, the default set through setCalfileFolderDefault is
    // used, and without that, the home folder.
    return m_Profile.getString(kSettingsSection, kCalFolderValue,
                               m_strCalFolderDefault.empty() ? homeFolder() : m_strCalFolderDefault);
}

std::string CUserModeConfig::eqnfileFolder() const
{
    return m_Profile.getString(kSettingsSection, kEqnFolderValue, homeFolder());
}

// --- rows and checks ---

void CUserModeConfig::OnClear()
{
    for (auto &row : m_Rows)
        row.setText({});
}

int CUserModeConfig::VerifyAll()
{
    // The bar is started and the window pumped before the empty-list check, so the window shows
    // Verification even when nothing is checked.
    if (m_Verification.begin)
        m_Verification.begin(kEquationRows);
    if (m_Verification.pump)
        m_Verification.pump();
    if (m_ElementList.empty())
        return kNoElementNames;

    // The buffer starts empty on each run, so its equations and count describe only this run.
    m_Buffer.Reset();
    CEquationChecker checker(
        m_Prompter, m_ElementNames,
        [this](const std::string &name, const std::string &source) { return IsValidElement(name, source); },
        m_strOutputBar);
    CModeNames names;
    int result = kCheckPassed;
    // Every row is visited even after a failure, so each non-empty row gets its colours. Empty
    // rows still step the bar, so the bar ends at kEquationRows.
    for (auto &row : m_Rows) {
        if (!row.text.empty()) {
            const std::string source = row.sources.text();
            const int checked =
                checker.CheckEquation(row.text, source, names.GetSourceCode(source), row.colours, m_Buffer);
            row.coloured = true;
            // Only passed rows are counted; this count becomes the head's equation count when
            // sending.
            if (checked == kCheckPassed)
                ++m_Buffer.m_cEquationCount;
            else
                result = kCheckFailed;
        }
        if (m_Verification.step)
            m_Verification.step();
    }
    return result;
}

void CUserModeConfig::OnVerify()
{
    // Without a library there are no sources or element names to check against.
    if (!m_CalDll.IsLoaded()) {
        m_Prompter.show(PromptIcon::Information, msg::kOpenCalFileFirst);
        return;
    }
    switch (VerifyAll()) {
    case kNoElementNames:
        m_Prompter.show(PromptIcon::Information, msg::kNoElementsForMode);
        m_strOutputBar = msg::kNoElementsForModeBar;
        break;
    case kCheckPassed:
        m_strOutputBar = msg::kVerificationSuccessful;
        break;
    default:
        // With popups turned off, a failure shows only through the row colours.
        if (!m_bNoPopups)
            m_Prompter.show(PromptIcon::Warning, msg::kSyntaxErrorsVerify);
        break;
    }
}
