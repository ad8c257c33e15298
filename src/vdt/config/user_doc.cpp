/*
 * Holds a users window's header and users in memory and moves them to and from disk. New and Open
 * each replace the whole header and user list and clear the modified flag, and the user edits set
 * it. OnSaveDocument writes an encoded copy of the header carrying a new saved date, and takes
 * that copy as its own only once the write has succeeded.
 */
#include "vdt/config/user_doc.h"

#include "common/atomic_file.h"
#include "common/document_save.h"
#include "common/prompter.h"
#include "common/text.h"
#include "vdt/config/messages.h"

#include <ctime>
#include <filesystem>

OLE_DATE_TIME LocalOleNow()
{
    // tm_year counts from 1900 and tm_mon from 0, hence the two corrections. localtime_r fills a
    // local struct rather than a shared static one.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return makeOleDateTime({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                            local.tm_sec});
}

CUserDoc::CUserDoc(Prompter &prompter) : clock(LocalOleNow), m_prompter(prompter) {}

void CUserDoc::OnNewDocument(const FileKeyChoice &choice)
{
    m_Header = VDU_HEADER();
    m_Users.clear();
    m_Header.setMagic();
    m_Header.setDateAt(kVduCreatedOffset, clock());
    // The flag is 1 only when a key is kept. Disabled security, or an empty key, gives flag 0, so
    // a new file is never guarded without a key.
    m_Header.setKey(choice.securityDisabled ? std::string() : choice.key);
    m_Header.setSecurity(choice.securityDisabled || choice.key.empty() ? 0 : 1);
    SetPathName({});
    SetTitle(msg::kUntitled);
    SetModifiedFlag(false);
}

bool CUserDoc::OnOpenDocument(const std::string &path)
{
    std::string contents;
    std::string error;
    if (!readWholeFile(path, contents, error)) {
        m_prompter.show(PromptIcon::Error, formatText(msg::kFileCouldNotBeOpened, error.c_str()));
        return false;
    }
    UsersFile file;
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t *>(contents.data()), contents.size());
    const UsersReadStatus status = readUsersFile(bytes, file);
    m_Watched.Remember(path, bytes);
    m_Header = file.header;
    m_Users = std::move(file.users);
    if (status == UsersReadStatus::NotVdu) {
        // The bytes of another kind of file mean nothing here: a key and flag taken from
        // them could lock the file for good once it is saved.
        m_Header = VDU_HEADER();
        m_Header.setMagic();
    }
    SetTitle(std::filesystem::path(path).filename().string());
    SetPathName(status == UsersReadStatus::Ok ? path : std::string());
    SetModifiedFlag(false);
    if (status == UsersReadStatus::NotVdu)
        m_prompter.show(PromptIcon::None, msg::kNotAValidVduFile);
    else if (status == UsersReadStatus::Damaged)
        m_prompter.show(PromptIcon::None, msg::kUsersFileDamaged);
    return true;
}

bool CUserDoc::OnSaveDocument(const std::string &path)
{
    // The saved date goes into a copy, so a refused or failed write leaves m_Header and its old
    // date as they were.
    VDU_HEADER header = m_Header;
    header.setDateAt(kVduSavedOffset, clock());
    const auto bytes = EncodeUsersFile(header, m_Users);
    DocumentSave how{msg::kProgramTitle};
    how.ownerOnly = true; // the file holds the users' passwords
    const DocumentSaveResult saved = saveDocumentFile(m_Watched, path, bytes, m_prompter, how);
    if (saved.outcome == DocumentSaved::Failed)
        m_prompter.show(PromptIcon::Error, formatText(msg::kFileNotWritten, saved.error.c_str()));
    if (saved.outcome != DocumentSaved::Saved)
        return false;
    m_Header = header;
    // This follows the rule EncodeUsersFile applies to the bytes it wrote, so the header in memory
    // matches the file just saved.
    if (m_Header.key().empty())
        m_Header.setSecurity(0);
    SetPathName(path);
    SetTitle(std::filesystem::path(path).filename().string());
    SetModifiedFlag(false);
    return true;
}

bool CUserDoc::CanAddUser()
{
    // With 100 users the size equals kMaxUsers and the add is refused.
    if (static_cast<int>(m_Users.size()) < kMaxUsers)
        return true;
    m_prompter.show(PromptIcon::None, formatText(msg::kUserLimitReached, kMaxUsers));
    return false;
}

void CUserDoc::AddUser(const USER_INFO &user)
{
    m_Users.push_back(user);
    SetModifiedFlag();
}

void CUserDoc::ReplaceUser(std::size_t index, const USER_INFO &user)
{
    if (index >= m_Users.size())
        return;
    m_Users[index] = user;
    SetModifiedFlag();
}

void CUserDoc::DeleteUser(std::size_t index)
{
    if (index >= m_Users.size())
        return;
    m_Users.erase(m_Users.begin() + static_cast<std::ptrdiff_t>(index));
    SetModifiedFlag();
}

void CUserDoc::TogglePrivilege(std::size_t index, int column)
{
    if (index >= m_Users.size() || m_Users[index].GetPrivilege(column) < 0)
        return;
    // GetPrivilege returned 0 or 1 here, so comparing with 0 flips it: 1 becomes false and 0
    // becomes true. A column outside 1 to 6 returned early without marking the document modified.
    m_Users[index].SetPrivilege(column, m_Users[index].GetPrivilege(column) == 0);
    SetModifiedFlag();
}
