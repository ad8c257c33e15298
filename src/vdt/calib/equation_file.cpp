// The equation file (.eqn) of the user-mode dialog.

#include "common/atomic_file.h"
#include "common/document_save.h"
#include "common/paths.h"
#include "common/profile.h"
#include "common/prompter.h"
#include "common/text.h"
#include "readings/mode_names.h"
#include "vdt/calib/messages.h"
#include "vdt/calib/user_mode_config.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <utility>
#include <vector>

namespace {

constexpr char kEqnExtension[] = ".eqn";
constexpr char kLineEnd[] = "\r\n";
// Lines before the equations: name, version, mode, base mode, source, library.
constexpr std::size_t kEquationLinesStart = 6;

std::vector<std::string> splitLines(const std::string &contents)
{
    std::vector<std::string> lines;
    std::istringstream in(contents);
    for (std::string line; readTextLine(in, line);)
        lines.push_back(std::move(line));
    return lines;
}

// An equation line is read as the source up to its first ':' (trimmed) and the equation
// after it: a source name holding a ':' or blanks at either end reads back as another one.
bool canBeWrittenBack(const std::string &source)
{
    return source.find(':') == std::string::npos && trim(source) == source;
}

std::string fileErrorText(const std::string &path, int code)
{
    const char *cause = msg::kCauseError;
    if (code == ENOENT) {
        std::error_code ec;
        const auto folder = std::filesystem::path(path).parent_path();
        cause = folder.empty() || std::filesystem::is_directory(folder, ec) ? msg::kCauseFileNotFound
                                                                             : msg::kCausePathNotFound;
    } else if (code == EBUSY || code == ETXTBSY) {
        cause = msg::kCauseSharingViolation;
    }
    return formatText(msg::kFileCouldNotBeOpened, pathForMessage(path).c_str(), cause, code, std::strerror(code));
}

} // namespace

int CUserModeConfig::WriteEqnFile(const std::string &requested)
{
    std::string path = requested;
    if (path.size() < std::strlen(kEqnExtension) || path.compare(path.size() - 4, 4, kEqnExtension) != 0)
        path += kEqnExtension;

    std::string text;
    for (const std::string &line : {m_strName, m_strVersion, m_Modes.text(), m_BaseModes.text(), m_Sources.text(),
                                    m_strCalFile})
        text += line + kLineEnd;
    for (const auto &row : m_Rows)
        if (!row.text.empty())
            text += row.sources.text() + " : " + row.text + kLineEnd;

    // Over the current file, what another program saved there since is not replaced unasked
    // (saveDocumentFile asks).
    const bool overCurrentFile = m_WatchedEqnFile.Watches(path);
    // The name the user chose got its extension here ("brass.EQN" is written as
    // "brass.EQN.eqn"): a file already under that longer name was never the user's choice.
    std::error_code ec;
    if (path != requested && !overCurrentFile && std::filesystem::exists(path, ec) &&
        m_Prompter.ask(PromptIcon::Warning, PromptButtons::YesNo,
                       formatText(msg::kEqnFileExists, pathForMessage(path).c_str())) != PromptAnswer::Yes)
        return -1;

    const std::span bytes(reinterpret_cast<const std::uint8_t *>(text.data()), text.size());
    const DocumentSaveResult saved = saveDocumentFile(m_WatchedEqnFile, path, bytes, m_Prompter);
    if (saved.outcome == DocumentSaved::Failed)
        m_Prompter.show(PromptIcon::Warning, fileErrorText(path, saved.errorCode));
    if (saved.outcome != DocumentSaved::Saved)
        return -1;
    m_strEqnFile = path;
    return 0;
}

void CUserModeConfig::OfferLibraryOfFile(const std::string &path)
{
    // A file that is not there only says so: nothing is asked, and the library in hand
    // (with its sources) stays.
    if (!CCalibrationDll::CheckLibraryFile(path, m_Prompter))
        return;
    // Reloading the library in hand runs nothing new; any other asks first.
    if (!(m_CalDll.IsLoaded() && path == m_CalDll.path())) {
        const auto answer = m_Prompter.ask(PromptIcon::Question, PromptButtons::YesNo,
                                           formatText(msg::kConfirmLibraryOfEquationFile, pathForMessage(path).c_str()));
        if (answer != PromptAnswer::Yes)
            return;
    }
    // The path shows before the library's own messages, which speak of it; a library that
    // does not load leaves the one in hand (unless it was this same file), and the path
    // shown, as they were.
    const std::string shownBefore = std::exchange(m_strCalFile, path);
    if (LoadCalibrationDll(path) != 0)
        m_strCalFile = shownBefore;
}

int CUserModeConfig::ReadEqnFile(const std::string &path)
{
    std::string contents;
    std::string error;
    if (!readWholeFile(path, contents, error) || std::filesystem::is_directory(path)) {
        // Still the current file: a Save over it asks once another program has put one there.
        m_WatchedEqnFile.Remember(path);
        m_Prompter.show(PromptIcon::Warning, formatText(msg::kUnableToOpenFile, pathForMessage(path).c_str()));
        return kCheckFailed;
    }
    m_WatchedEqnFile.Remember(path,
                              std::span(reinterpret_cast<const std::uint8_t *>(contents.data()), contents.size()));
    const std::vector<std::string> lines = splitLines(contents);
    auto line = [&lines](std::size_t i) { return i < lines.size() ? lines[i] : std::string(); };

    m_strName = line(0).substr(0, kUserModeNameMax);
    m_strVersion = line(1).substr(0, kUserModeVersionMax);
    m_Modes.selectPrefix(line(2));
    m_BaseModes.selectPrefix(line(3));
    const std::string source = line(4);
    if (const std::string library = line(5); !library.empty())
        OfferLibraryOfFile(library);

    // A file saved without a source names none; there is nothing to select or add then.
    if (!source.empty()) {
        int index = m_Sources.findExact(source);
        if (index < 0 && !canBeWrittenBack(source)) {
            // It would join every row, and the rows' lines would not read back the same.
            m_Prompter.show(PromptIcon::Warning, msg::kSourceError);
        } else {
            if (index < 0) {
                m_Prompter.show(PromptIcon::Warning, formatText(msg::kSourceNotInCalFile, source.c_str()));
                index = AddSourceEverywhere(source, CModeNames().GetSourceCode(source));
            }
            m_Sources.select(index);
        }
    }
    // The base mode is chosen again once the source has set the list: a mode that only
    // this source offers (ALLOY_MODE with CD109) was not in the list when line 4 was first read.
    RebuildBaseModeList();
    m_BaseModes.selectPrefix(line(3));
    OnBaseModeChanged();

    for (std::size_t r = 0; r < m_Rows.size(); ++r) {
        const std::string text = line(kEquationLinesStart + r);
        std::string rowSource;
        std::string equation = text;
        if (const auto colon = text.find(':'); colon != std::string::npos) {
            rowSource = trim(std::string_view(text).substr(0, colon));
            equation = trimLeft(std::string_view(text).substr(colon + 1));
        }
        EquationRow &row = m_Rows[r];
        row.setText(equation);
        if (!rowSource.empty()) {
            const int index = row.sources.findExact(rowSource);
            if (index < 0)
                m_Prompter.show(PromptIcon::Warning, msg::kSourceError);
            else
                row.sources.select(index);
        }
    }
    return 0;
}

void CUserModeConfig::OnLoadEqnChosen(const std::string &path)
{
    m_strEqnFile = path;
    OnClear();
    ReadEqnFile(path);
    m_Profile.setString(kSettingsSection, kEqnFolderValue, folderOfPath(path));
}

bool CUserModeConfig::OnSaveEqn()
{
    if (m_strEqnFile.empty())
        return false;
    WriteEqnFile(m_strEqnFile);
    return true;
}

void CUserModeConfig::OnSaveEqnAsChosen(const std::string &path)
{
    WriteEqnFile(path);
    m_Profile.setString(kSettingsSection, kEqnFolderValue, folderOfPath(path));
}
