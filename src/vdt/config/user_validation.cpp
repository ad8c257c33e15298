/*
 * Holds the input rules of the users windows as plain functions over strings and headers. Each
 * returns only the first problem found, in a fixed order, so the caller shows one message and
 * focuses one edit. The file-key checks all share checkNewKey, so the key dialog, the properties
 * page and IsUsableFileKey accept the same keys. ApplyUsersProperties is the only one that changes
 * anything, and it changes only the header it is given.
 */
#include "vdt/config/user_validation.h"

#include "common/plain_text.h"
#include "common/text.h"
#include "vdt/config/messages.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::size_t kMinKeyLength = 4;

bool lengthOk(const std::string &text)
{
    // The length must be 4 to 31 bytes: a 3-character key fails, and so does a 32-character one,
    // because the field keeps only 31.
    return text.size() >= kMinKeyLength && text.size() <= kMaxUsersText;
}

bool hasBlank(const std::string &text)
{
    return text.find(' ') != std::string::npos;
}

// Keys are compared and scrambled byte by byte; only characters that print as themselves
// on every keyboard and in every file are taken.
bool printable(const std::string &text)
{
    // This excludes the blank, control characters, DEL and every byte from 0x80 up. Where char is
    // signed, those high bytes are negative and fail the first test; where it is unsigned, they
    // fail the second.
    return std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < 0x7F; });
}

// The checks a new key passes on the dialog and on the page, in their order.
std::optional<InputProblem> checkNewKey(const std::string &key, const char *lengthMessage)
{
    // Blanks are tested first, so a key such as "ab cd" gets the message about spaces rather than
    // one about length or printing.
    if (hasBlank(key))
        return InputProblem{msg::kSpacesInKey, InputFocus::Password};
    if (!lengthOk(key))
        return InputProblem{lengthMessage, InputFocus::Password};
    if (!printable(key))
        return InputProblem{msg::kKeyNotPrintable, InputFocus::Password};
    return std::nullopt;
}

} // namespace

std::optional<InputProblem> ValidateUserConfig(int mode, const std::string &name, const std::string &password,
                                               const std::string &confirmation, const std::vector<USER_INFO> &users)
{
    if (name.empty())
        return InputProblem{formatText(msg::kUserNameTooShort, 1), InputFocus::Name};
    if (name.size() > kMaxUsersText)
        return InputProblem{formatText(msg::kUserNameTooLong, static_cast<int>(kMaxUsersText)), InputFocus::Name};
    // Only adding checks for a taken name. When editing, the edited user is in the list and would
    // match its own name.
    if (mode == 0 && std::any_of(users.begin(), users.end(), [&](const USER_INFO &u) { return u.name == name; }))
        return InputProblem{msg::kUserNameExists, InputFocus::Name};
    if (password.size() < kMinKeyLength)
        return InputProblem{formatText(msg::kPasswordTooShort, static_cast<int>(kMinKeyLength)), InputFocus::Password};
    if (password.size() > kMaxUsersText)
        return InputProblem{formatText(msg::kPasswordTooLong, static_cast<int>(kMaxUsersText)), InputFocus::Password};
    if (!IsNumeric(password))
        return InputProblem{msg::kPasswordNotNumeric, InputFocus::Password};
    if (!IsNumeric(confirmation))
        return InputProblem{msg::kPasswordNotNumeric, InputFocus::Confirmation};
    if (!EqualKeys(password, confirmation))
        return InputProblem{msg::kPasswordDidNotMatch, InputFocus::Confirmation};
    // Every user is looked at, so the time taken does not tell whose password it is.
    bool inUse = false;
    // The user with the same name is skipped, so an edited user may keep its own password. When
    // adding, the name is already known to be new, so every user is compared.
    for (const USER_INFO &user : users)
        inUse |= user.name != name && EqualKeys(user.password, password);
    if (inUse)
        return InputProblem{msg::kPasswordInUse, InputFocus::Password};
    return std::nullopt;
}

std::optional<InputProblem> ValidateFileKey(int mode, bool securityDisabled, const std::string &key,
                                            const std::string &expected)
{
    if (securityDisabled)
        return std::nullopt;
    if (auto problem = checkNewKey(key, msg::kKeyLength))
        return problem;
    // Verifying runs the new-key checks first, so a stored key that breaks them is refused even
    // when typed exactly.
    if (mode == kFileKeyVerify && !EqualKeys(key, expected))
        return InputProblem{msg::kFileKeyWrong, InputFocus::Password};
    return std::nullopt;
}

bool IsUsableFileKey(const std::string &key)
{
    return !checkNewKey(key, msg::kKeyLength);
}

std::optional<InputProblem> ValidateDownloadPassword(const std::string &password)
{
    if (!lengthOk(password))
        return InputProblem{msg::kPasswordLength, InputFocus::Password};
    return std::nullopt;
}

std::optional<InputProblem> ApplyUsersProperties(VDU_HEADER &header, const UsersPropertiesInput &input)
{
    // The key is changed on a copy, so every refusal below returns before the header is touched.
    std::string key = header.key();
    // Disabling wins over updating: with both boxes checked, the new key is neither checked nor
    // stored.
    if (input.disableSecurity) {
        key.clear();
    } else if (input.updatePassword) {
        if (auto problem = checkNewKey(input.newKey, msg::kPasswordLength))
            return problem;
        if (!EqualKeys(input.newKey, input.confirmation))
            return InputProblem{msg::kPasswordsDidNotMatch, InputFocus::Confirmation};
        key = input.newKey;
    } else if (key.empty()) {
        return InputProblem{msg::kProvidePassword, InputFocus::None};
    }
    header.setKey(key);
    header.setSecurity(input.disableSecurity ? 0 : 1);
    return std::nullopt;
}

std::string FormatUsersDate(const OLE_DATE_TIME &date)
{
    // Written out here rather than with strftime: the names are English whatever the
    // desktop's language.
    static const char *const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    static const char *const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                          "July",    "August",   "September", "October", "November", "December"};
    CivilDateTime civil;
    double dayStart = 0;
    // The date is taken apart and rebuilt at midnight, so dayStart is a whole day number whatever
    // the time of day. A date that cannot be converted gives an empty string.
    if (!oleDateToCivil(date.date, civil) || !civilToOleDate({civil.year, civil.month, civil.day, 0, 0, 0}, dayStart))
        return {};
    // Day 0, 30 December 1899, was a Saturday.
    const long long day = std::llround(dayStart);
    // day % 7 is negative for days before day 0, hence the +7; the +6 makes day 0 give index 6,
    // Saturday. Day 1 gives (1+13)%7 = 0, Sunday, and day -1 gives 12%7 = 5, Friday.
    const int weekday = static_cast<int>(((day % 7) + 7 + 6) % 7);
    return formatText("%s, %s %02d, %04d, %02d : %02d : %02d", kDays[weekday], kMonths[civil.month - 1], civil.day,
                      civil.year, civil.hour, civil.minute, civil.second);
}
