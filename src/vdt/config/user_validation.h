#pragma once
// The checks of the users windows, apart from their widgets: the "User Configuration"
// dialog's Update, the file-key dialog's OK, the download password's OK and the users
// properties page's Apply. Each returns the message to show, with the edit to put the
// focus on, or nothing when the input is accepted.

#include "vdt/config/users_file.h"

#include <optional>
#include <string>
#include <vector>

enum class InputFocus { None, Name, Password, Confirmation };

struct InputProblem {
    std::string message;
    InputFocus focus = InputFocus::None;
};

// "User Configuration": mode 0 adds a user (new or clone), mode 1 edits one; `users` are
// the document's users (the one edited among them).
std::optional<InputProblem> ValidateUserConfig(int mode, const std::string &name, const std::string &password,
                                               const std::string &confirmation, const std::vector<USER_INFO> &users);

// The file-key dialog: mode 0 creates a key, mode 1 verifies one against `expected`. A
// disabled security accepts anything (the key becomes empty).
inline constexpr int kFileKeyCreate = 0;
inline constexpr int kFileKeyVerify = 1;
std::optional<InputProblem> ValidateFileKey(int mode, bool securityDisabled, const std::string &key,
                                            const std::string &expected);

// Whether a users file guarded by this key can be opened: the key is one the file-key
// dialog takes (4 to 31 printable characters, no blank). A key that comes from elsewhere
// (the analyzer's users image) is held to the same rule before a file is written with it.
bool IsUsableFileKey(const std::string &key);

// The download password: 4 to 31 characters.
std::optional<InputProblem> ValidateDownloadPassword(const std::string &password);

// The users properties page's Apply. On success the header takes the new security flag
// and key; a refused Apply changes nothing.
struct UsersPropertiesInput {
    bool disableSecurity = false;
    bool updatePassword = false;
    std::string newKey;
    std::string confirmation;
};
std::optional<InputProblem> ApplyUsersProperties(VDU_HEADER &header, const UsersPropertiesInput &input);

// A date of the users file as the properties page shows it ("%A, %B %d, %Y, %H : %M : %S").
std::string FormatUsersDate(const OLE_DATE_TIME &date);
