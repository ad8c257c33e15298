// The checks of the users windows, in the order the user meets them.

#include "vdt/config/user_validation.h"

#include "vdt/config/messages.h"

#include <gtest/gtest.h>

namespace {

// The existing users that every case is checked against are ann with password 1234 and bob with
// 5678. Rows rely on these exact values: adding "ann" trips the duplicate-name check, and the
// password "5678" trips the in-use check.
std::vector<USER_INFO> twoUsers()
{
    USER_INFO ann;
    ann.name = "ann";
    ann.password = "1234";
    USER_INFO bob;
    bob.name = "bob";
    bob.password = "5678";
    return {ann, bob};
}

// One character over the 31-character limit. Names, passwords, file keys and download passwords
// are each tested against it.
const std::string k32(32, 'a');

} // namespace

// Each row is built to pass every check before the one it expects, while often failing later
// checks too, so the message proves which check runs first. For example, the first row's password
// and confirmation also differ, yet the empty-name message wins. Mode 0 is used for the adding
// rows and mode 1 for the editing rows. The focus field names the input box the window should
// return to.
TEST(UserConfigValidation, FirstFailingCheckWinsInTheFixedOrder)
{
    const auto users = twoUsers();
    const struct {
        const char *what;
        int mode;
        std::string name, password, confirmation;
        std::string message;
        InputFocus focus;
    } cases[] = {
        {"empty name before everything", 0, "", "x", "y",
         "Username must be at least 1 characters long.\r\n\r\nPlease enter user name again", InputFocus::Name},
        {"name of 32", 0, k32, "", "", "The username can not exceed 31 characters.\r\n\r\nPlease enter user name again",
         InputFocus::Name},
        {"existing name when adding", 0, "ann", "1", "1", msg::kUserNameExists, InputFocus::Name},
        {"short password", 1, "ann", "123", "123", "A minimum of 4 characters is required in password",
         InputFocus::Password},
        {"password of 32", 1, "ann", std::string(32, '1'), "",
         "A maximum limit of password is 31 characters\r\n\r\nPlease enter the password again", InputFocus::Password},
        {"letter in password", 0, "cy", "12a4", "12a4", msg::kPasswordNotNumeric, InputFocus::Password},
        {"blank in confirmation", 0, "cy", "1234", "12 4", msg::kPasswordNotNumeric, InputFocus::Confirmation},
        {"confirmation differs", 0, "cy", "1234", "1235", msg::kPasswordDidNotMatch, InputFocus::Confirmation},
        {"another user's password", 0, "cy", "5678", "5678", msg::kPasswordInUse, InputFocus::Password},
        {"editing bob to ann's password", 1, "bob", "1234", "1234", msg::kPasswordInUse, InputFocus::Password},
    };
    for (const auto &c : cases) {
        // Tags any failure in this iteration with the row's description, so a failing row in the
        // table can be identified.
        SCOPED_TRACE(c.what);
        const auto problem = ValidateUserConfig(c.mode, c.name, c.password, c.confirmation, users);
        // This is fatal rather than an EXPECT because the next lines dereference the result. A
        // missing problem ends the whole test, so later rows are not run.
        ASSERT_TRUE(problem);
        EXPECT_EQ(problem->message, c.message);
        EXPECT_EQ(problem->focus, c.focus);
    }
}

// The first call shows that a decimal point passes the numeric check, although a letter such as
// the one in "12a4" does not. The second shows that the in-use check skips the user being edited,
// so bob may keep his own 5678. The third shows that 31 characters is still accepted for both name
// and password.
TEST(UserConfigValidation, AcceptedInput)
{
    const auto users = twoUsers();
    EXPECT_FALSE(ValidateUserConfig(0, "cy", "12.5", "12.5", users));                     // digits and a point
    EXPECT_FALSE(ValidateUserConfig(1, "bob", "5678", "5678", users));                    // keeps its own password
    EXPECT_FALSE(ValidateUserConfig(0, std::string(31, 'z'), std::string(31, '7'), std::string(31, '7'), users));
}

// The rows fix the order of the checks: blanks, then length, then printability, then the
// comparison with the expected key. "a b" is 3 characters long but reports the blank, not the
// length. In verify mode "Sec" reports the length before any comparison. The comparison is
// case-sensitive, so "secret" is wrong for "Secret". A disabled key with nothing typed is
// accepted.
TEST(FileKeyValidation, BlanksLengthPrintabilityAndTheExpectedKey)
{
    const struct {
        const char *what;
        int mode;
        bool disabled;
        std::string key, expected;
        const char *message;   // null: accepted
    } cases[] = {
        {"4 characters", kFileKeyCreate, false, "abcd", "", nullptr},
        {"31 characters", kFileKeyCreate, false, std::string(31, 'k'), "", nullptr},
        {"3 characters", kFileKeyCreate, false, "abc", "", msg::kKeyLength},
        {"32 characters", kFileKeyCreate, false, k32, "", msg::kKeyLength},
        {"blank comes first", kFileKeyCreate, false, "a b", "", msg::kSpacesInKey},
        {"control byte", kFileKeyCreate, false, std::string("abc\x01", 4), "", msg::kKeyNotPrintable},
        {"scrambling byte", kFileKeyCreate, false, std::string("abc\x9D", 4), "", msg::kKeyNotPrintable},
        {"disabled with nothing typed", kFileKeyCreate, true, "", "", nullptr},
        {"verify, same key", kFileKeyVerify, false, "Secret", "Secret", nullptr},
        {"verify, other case", kFileKeyVerify, false, "secret", "Secret", msg::kFileKeyWrong},
        {"verify, short key checked first", kFileKeyVerify, false, "Sec", "Secret", msg::kKeyLength},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const auto problem = ValidateFileKey(c.mode, c.disabled, c.key, c.expected);
        if (!c.message) {
            EXPECT_FALSE(problem);
        } else {
            ASSERT_TRUE(problem);
            EXPECT_EQ(problem->message, c.message);
        }
    }
    // Here a true result means a problem. The accepted range is 4 to 31: "123" (3 characters) and
    // k32 (32) are refused, and "1234" passes.
    EXPECT_TRUE(ValidateDownloadPassword("123"));
    EXPECT_FALSE(ValidateDownloadPassword("1234"));
    EXPECT_TRUE(ValidateDownloadPassword(k32));
}

// The keyless header starts with security 0 and no key. The keyed header starts with "Old-Key" and
// security 1. In each refused row the header bytes must come out identical to the start, so no
// partial change survives a refusal. When the first input flag is set, the key is cleared and
// security drops to 0 even though the two typed texts differ. With both flags clear, an existing
// key is kept, but a header with no key is refused.
TEST(UsersProperties, ARefusedApplyChangesNothing)
{
    VDU_HEADER keyless;
    keyless.setSecurity(0);
    VDU_HEADER keyed;
    keyed.setKey("Old-Key");
    keyed.setSecurity(1);

    const struct {
        const char *what;
        VDU_HEADER start;
        UsersPropertiesInput input;
        const char *message;   // null: accepted
        std::string key;
        std::uint8_t security;
    } cases[] = {
        {"security on without any key", keyless, {false, false, "", ""}, msg::kProvidePassword, "", 0},
        {"new key with a blank", keyless, {false, true, "ab cd", "ab cd"}, msg::kSpacesInKey, "", 0},
        {"new key too short", keyed, {false, true, "abc", "abc"}, msg::kPasswordLength, "Old-Key", 1},
        {"new keys differ", keyed, {false, true, "abcd", "abce"}, msg::kPasswordsDidNotMatch, "Old-Key", 1},
        {"disable clears the key", keyed, {true, true, "ignored", "x"}, nullptr, "", 0},
        {"new key", keyless, {false, true, "New-Key", "New-Key"}, nullptr, "New-Key", 1},
        {"keep the old key", keyed, {false, false, "", ""}, nullptr, "Old-Key", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each row edits its own copy, so a change made by one row cannot leak into the next row's
        // start.
        VDU_HEADER header = c.start;
        const auto problem = ApplyUsersProperties(header, c.input);
        if (c.message) {
            ASSERT_TRUE(problem);
            EXPECT_EQ(problem->message, c.message);
            EXPECT_EQ(header.bytes, c.start.bytes);
        } else {
            EXPECT_FALSE(problem);
        }
        // These are checked for both outcomes. In refused rows they must equal the starting
        // header's key and security.
        EXPECT_EQ(header.key(), c.key);
        EXPECT_EQ(header.security(), c.security);
    }
}

// The expected output is the long form: a weekday name, a spelled-out month, and a zero-padded
// time joined with " : ". The rows cover a leap day, 1899-12-30, and two days before it with a
// 06:00 time.
TEST(UsersProperties, DatesInTheirLongForm)
{
    EXPECT_EQ(FormatUsersDate(makeOleDateTime({2024, 2, 29, 13, 5, 9})), "Thursday, February 29, 2024, 13 : 05 : 09");
    EXPECT_EQ(FormatUsersDate(makeOleDateTime({1899, 12, 30, 0, 0, 0})), "Saturday, December 30, 1899, 00 : 00 : 00");
    EXPECT_EQ(FormatUsersDate(makeOleDateTime({1899, 12, 28, 6, 0, 0})), "Thursday, December 28, 1899, 06 : 00 : 00");
}
