#pragma once
// The document of a users window: the header of a users file (its key plain in memory) and
// its users in list order. It reads and writes the file; the users view edits the users
// and the properties page the key. Everything it says goes through the Prompter.

#include "common/watched_file.h"
#include "vdt/config/users_file.h"
#include "vdt/framework/document.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class Prompter;

// What the file-key dialog hands back when a document is created.
struct FileKeyChoice {
    std::string key;              // empty when security was disabled
    bool securityDisabled = false;
};

class CUserDoc : public CDocument {
public:
    explicit CUserDoc(Prompter &prompter);

    // A new untitled document: created now, guarded by the chosen key (or unguarded when
    // security was disabled), no users.
    void OnNewDocument(const FileKeyChoice &choice);
    // Reads the file (the caller has checked its key). A wrong magic opens empty, a file
    // cut short keeps its complete users; both after their message and without a path,
    // so that the next Save asks for a name. False when the file could not be read.
    bool OnOpenDocument(const std::string &path);
    // Writes the whole file, owner-only, through a temporary file in the same folder; the
    // saved date becomes now. Over the file the document read or last wrote, when another
    // program changed, replaced or removed it since, it asks first; No writes nothing.
    // False when nothing was written (No, or after a message when it could not be).
    bool OnSaveDocument(const std::string &path);

    VDU_HEADER &header() { return m_Header; }
    const VDU_HEADER &header() const { return m_Header; }
    std::vector<USER_INFO> &users() { return m_Users; }
    const std::vector<USER_INFO> &users() const { return m_Users; }

    // True while another user may be added; at the limit, false after its message.
    bool CanAddUser();
    void AddUser(const USER_INFO &user);
    void ReplaceUser(std::size_t index, const USER_INFO &user);
    void DeleteUser(std::size_t index);
    void TogglePrivilege(std::size_t index, int column);

    // The local time now, for the created and saved dates; tests fix it.
    std::function<OLE_DATE_TIME()> clock;

private:
    Prompter &m_prompter;
    VDU_HEADER m_Header;
    std::vector<USER_INFO> m_Users;
    WatchedFile m_Watched;
};

// The current local time as a date-time of the users file.
OLE_DATE_TIME LocalOleNow();
