/*
 * Turns a file path into open document windows. The lower-cased last four characters pick the kind
 * of file. A reading file is either handed whole to the report template or split by its data-field
 * table into one report per type block. A users file has its header and key checked first. Every
 * document is created through the DocumentTemplates reference, so this code only reads headers and
 * decides; files that open join the recent-file list, and failures are reported through the
 * prompter with nullptr returned.
 */
#include "vdt/shell/vdt_app.h"

#include "common/byte_reader.h"
#include "common/file_reader.h"
#include "common/paths.h"
#include "common/plain_text.h"
#include "common/profile.h"
#include "common/prompter.h"
#include "common/text.h"
#include "readings/data_field_table.h"
#include "readings/reading_layout.h"
#include "readings/reading_records.h"
#include "readings/reading_walk.h"
#include "vdt/config/users_file.h"
#include "vdt/report/messages.h"
#include "vdt/shell/messages.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// Takes the last four characters and lower-cases only ASCII A to Z, so "Data.VDT" gives ".vdt"; a
// path shorter than four characters gives an empty string, which matches no kind and ends in the
// unsupported-extension message.
std::string lowerExtension(const std::string &path)
{
    if (path.size() < 4)
        return {};
    std::string ext = path.substr(path.size() - 4);
    for (auto &c : ext)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

float floatOf(const std::array<std::uint8_t, 4> &bytes)
{
    float value = 0;
    readF32At(bytes, 0, value);
    return value;
}
} // namespace

CVDTApp::CVDTApp(Profile &profile, Prompter &prompter, DocumentTemplates &templates)
    : m_profile(profile), m_prompter(prompter), m_templates(templates), m_recentFiles(profile)
{
    // getcwd with a null buffer allocates the string, so it is freed here; if it fails the program
    // folder stays empty until setProgramFolder is called.
    if (char *cwd = ::getcwd(nullptr, 0)) {
        m_programFolder = cwd;
        std::free(cwd);
    }
}

CVDTApp::~CVDTApp()
{
}

CDocument *CVDTApp::OpenDocumentFile(const std::string &path)
{
    // A file the user names again (File > Open, the recent files, the command line)
    // comes to the front rather than opening twice: two windows of one file could each
    // save over the other's changes.
    if (CDocument *open = m_templates.activateOpenDocument(path)) {
        // A file that is already open still counts as opened, so it joins the recent files as a
        // fresh open would.
        m_recentFiles.Add(path);
        return open;
    }
    return OpenFileByType(path);
}

CDocument *CVDTApp::OpenFileByType(const std::string &path)
{
    // Every file that opens joins the recent files, wherever it was opened from (a
    // download, Save Selected Readings As, a conversion).
    CDocument *doc = OpenByExtension(path);
    // Only a document that opened is recorded; a nullptr (unsupported type, bad header, refused
    // key, no type blocks) leaves the list as it was.
    if (doc)
        m_recentFiles.Add(path);
    return doc;
}

CDocument *CVDTApp::OpenByExtension(const std::string &path)
{
    const auto ext = lowerExtension(path);
    // The General/LoadRptInMultiWnds setting, off by default, chooses between one report window
    // and one window per reading type.
    if (ext == ".vdt")
        return OpenReadingFile(path, m_profile.getInt("General", "LoadRptInMultiWnds", 0) != 0);
    if (ext == ".vdf")
        return m_templates.openDataFieldFile(path);
    if (ext == ".vdu")
        return OpenUsersFile(path);
    if (ext == ".vde")
        return m_templates.openEmpiricalFile(path);
    m_prompter.show(PromptIcon::None, msg::kFileExtensionNotSupported);
    return nullptr;
}

CDocument *CVDTApp::OpenReadingFile(const std::string &path, bool perType)
{
    if (!perType)
        return m_templates.openReport({path, -1});

    FileReader file;
    std::string error;
    if (!file.open(path, error)) {
        m_prompter.show(PromptIcon::Error, formatText(msg::kFileCouldNotBeOpened, error.c_str()));
        return nullptr;
    }
    // A file shorter than four bytes leaves the zero-filled array as it is, which reads as version
    // 0 and gets the not-supported message.
    std::array<std::uint8_t, 4> versionBytes{};
    file.read(versionBytes);
    const float version = floatOf(versionBytes);
    // Version 1 files open as a single report even when per-type windows were asked for; only
    // versions 4 and 5 go on to the table split below.
    if (version == 1.0f) {
        file.close();
        return m_templates.openReport({path, -1});
    }
    if (version != 4.0f && version != 5.0f) {
        m_prompter.show(PromptIcon::Information,
                        formatText(msg::kVersionNotSupported, static_cast<double>(version), 5.0));
        return nullptr;
    }

    std::array<std::uint8_t, 4> field{};
    std::vector<std::uint8_t> table;
    // The table's position is a 32-bit value stored at kTableOffsetFileOffset; the table runs from
    // there to the end of the file and must start with its signature, and a failure at any step
    // gives the same header-position message.
    bool atTable = file.seek(kTableOffsetFileOffset) && file.readExact(field);
    if (atTable) {
        std::uint32_t tableOffset = 0;
        readU32At(field, 0, tableOffset);
        atTable = file.readToEnd(tableOffset, table) && isTableSignature(table);
    }
    file.close();
    if (!atTable) {
        m_prompter.show(PromptIcon::None, msg::kIncorrectHeaderPositionR301);
        return nullptr;
    }

    // One window per type block, in the table's order. The table is read only as far
    // as it goes: a block cut off by the end of the file, or a bad block, ends the list,
    // and the windows of the blocks before it stay open.
    const DataFieldTableContents contents = readDataFieldTable(table);
    // If the first block's window fails, or the table lists no blocks, nullptr comes back; with no
    // blocks no message is shown.
    CDocument *last = nullptr;
    for (const auto &block : contents.blocks) {
        CDocument *doc = m_templates.openReport({path, block.type});
        if (!doc) {
            m_prompter.show(PromptIcon::None, msg::kFaildToCreateDocument);
            return last;
        }
        last = doc;
    }
    if (contents.status == TableReadStatus::BadBlockStart)
        m_prompter.show(PromptIcon::None, msg::kError575);
    return last;
}

CDocument *CVDTApp::OpenUsersFile(const std::string &path)
{
    FileReader file;
    std::string error;
    if (!file.open(path, error)) {
        m_prompter.show(PromptIcon::Error, formatText(msg::kFileCouldNotBeOpened, error.c_str()));
        return nullptr;
    }
    // The header must be read whole; a file shorter than VDU_HEADER_SIZE is reported as corrupt
    // before its signature is checked.
    std::array<std::uint8_t, VDU_HEADER_SIZE> header{};
    const bool whole = file.readExact(header);
    file.close();
    if (!whole) {
        m_prompter.show(PromptIcon::None, msg::kUsersFileCorrupt);
        return nullptr;
    }
    std::uint32_t signature = 0;
    readU32At(header, 0, signature);
    if (signature != kVduMagicBits) {
        m_prompter.show(PromptIcon::None, msg::kNotValidVduFile);
        return nullptr;
    }
    const std::string storedKey =
        UnscrambleUsersFileKey(std::span<const std::uint8_t>(header).subspan(kVduKeyOffset, kVduKeyFieldSize));
    // A guarded file without a key could never be opened; it opens as an unguarded one
    // (and is saved so).
    if (header[kVduSecurityOffset] == 0 || storedKey.empty())
        return m_templates.openUsersFile(path);

    // An empty answer to the key question ends the open with no message; only a key that EqualKeys
    // accepts lets the file open.
    const auto typed = m_templates.askFileKey(storedKey);
    if (!typed)
        return nullptr;
    if (!EqualKeys(*typed, storedKey)) {
        m_prompter.show(PromptIcon::None, msg::kFileKeyInvalid);
        return nullptr;
    }
    return m_templates.openUsersFile(path);
}

std::string CVDTApp::fileOpenFolder() const
{
    return m_profile.getString("Settings", "VDTFileFolder", homeFolder());
}

CDocument *CVDTApp::OnFileOpenChosen(const std::string &path)
{
    CDocument *doc = OpenDocumentFile(path);
    m_profile.setString("Settings", "VDTFileFolder", folderOfPath(path));
    return doc;
}

std::string CVDTApp::serialStatusText(int errorCode, int statusCode)
{
    // Codes not listed here, such as 2 and 3, add no name to the message, but the error code is
    // shown either way.
    const char *name = "";
    switch (statusCode) {
    case 1: name = "PURGE_RXABORT"; break;
    case 4: name = "WaitCommEvent"; break;
    case 5: name = "GetOverlappedResult"; break;
    case 6: name = "ReadFile"; break;
    case 7: name = "Unknown command recieved"; break;
    case 8: name = "Port Couldn't be closed"; break;
    case 9: name = "Port Couldn't be opened"; break;
    case 10: name = "CreatEvent"; break;
    case 11: name = "WriteFile"; break;
    case 12: name = "GetCommState"; break;
    case 13: name = "SetCommState"; break;
    default: break;
    }
    return formatText(msg::kSerialStatusUpdate, errorCode, name);
}

void CVDTApp::OnSerialStatus(int errorCode, int statusCode)
{
    m_prompter.show(PromptIcon::None, serialStatusText(errorCode, statusCode));
}
