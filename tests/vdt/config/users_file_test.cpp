// The users file and its document: bytes on disk, scrambling, damaged files, and the
// rules that keep a file from locking its owner out.

#include "vdt/config/user_doc.h"

#include "common/byte_reader.h"
#include "common/plain_text.h"
#include "common/scripted_prompter.h"
#include "support/read_only_folder.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"
#include "vdt/config/messages.h"
#include "vdt/config/users_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The fixture's clock returns kCreated on its first call and kSaved on every later call. So a new
// document's first timestamp is the creation date and later ones are save dates.
const OLE_DATE_TIME kCreated = makeOleDateTime({2024, 2, 29, 13, 45, 10});
const OLE_DATE_TIME kSaved = makeOleDateTime({2024, 3, 1, 8, 0, 0});

// All six privileges default to false unless a flag array is passed.
USER_INFO user(const std::string &name, const std::string &password, std::array<bool, 6> privileges = {})
{
    USER_INFO u;
    u.name = name;
    u.password = password;
    u.privileges = privileges;
    return u;
}

// The prompter is declared before the document because the document is constructed with a
// reference to it, and members are built in declaration order.
struct DocFixture {
    ScriptedPrompter prompter;
    TempDir dir;
    CUserDoc doc{prompter};
    int clockCalls = 0;

    DocFixture()
    {
        // The lambda captures the fixture by pointer. It counts its own calls, so a test can set
        // clockCalls to choose which date comes next.
        doc.clock = [this] { return clockCalls++ == 0 ? kCreated : kSaved; };
    }
};

Bytes fileWith(const VDU_HEADER &header, const std::vector<USER_INFO> &users)
{
    return EncodeUsersFile(header, users);
}

} // namespace

// With an empty key and the flag set, nothing is guarded. The expected file is the header alone:
// the leading magic bytes, the created and saved dates, and zeros everywhere else. The zeros cover
// the security byte, the key field and the user count.
TEST(UsersFile, NewUnguardedDocumentSavedAtOnceIsTheBareHeader)
{
    DocFixture f;
    f.doc.OnNewDocument({"", true});
    const auto path = f.dir.file("new.vdu");
    ASSERT_TRUE(f.doc.OnSaveDocument(path.string()));
    const Bytes bytes = readFileBytes(path);
    ASSERT_EQ(bytes.size(), VDU_HEADER_SIZE);
    Bytes expected(VDU_HEADER_SIZE, 0);
    const Bytes magic = {0xCA, 0xB1, 0xBA, 0x46};
    std::copy(magic.begin(), magic.end(), expected.begin());
    ByteWriter dates;
    writeOleDateTime(dates, kCreated);
    writeOleDateTime(dates, kSaved);
    // The two dates are written back to back starting at kVduCreatedOffset, so the saved date
    // directly follows the created date.
    std::copy(dates.bytes().begin(), dates.bytes().end(), expected.begin() + kVduCreatedOffset);
    EXPECT_EQ(bytes, expected);
}

// Only the key's own characters are XORed with kUsersFileScrambleKey. The padding after them stays
// zero on disk, which the second loop checks. In a record, bytes 0–31 hold the name and bytes
// 32–63 the password, each ending in a zero byte. Byte 64 holds the privilege bits: the flags
// {true,false,true,false,false,true} set bits 0, 2 and 5, giving 1+4+32 = 0x25.
TEST(UsersFile, KeyAndRecordsAreScrambledOnDiskAndComeBackPlain)
{
    DocFixture f;
    f.doc.OnNewDocument({"Lab-Key7", false});
    f.doc.AddUser(user(std::string(31, 'n'), std::string(31, '9'), {true, false, true, false, false, true}));
    f.doc.AddUser(user("bob", "1.25"));
    const auto path = f.dir.file("guarded.vdu");
    ASSERT_TRUE(f.doc.OnSaveDocument(path.string()));
    const Bytes bytes = readFileBytes(path);
    ASSERT_EQ(bytes.size(), VDU_HEADER_SIZE + 2 * VDU_USER_RECORD_SIZE);
    EXPECT_EQ(bytes[kVduSecurityOffset], 1);
    const std::string key = "Lab-Key7";
    for (std::size_t i = 0; i < key.size(); ++i)
        EXPECT_EQ(bytes[kVduKeyOffset + i], static_cast<std::uint8_t>(key[i]) ^ kUsersFileScrambleKey);
    for (std::size_t i = key.size(); i < kVduKeyFieldSize; ++i)
        EXPECT_EQ(bytes[kVduKeyOffset + i], 0);
    // The first record, unscrambled: 31-character name and password, byte 31 and 63 zero.
    std::array<std::uint8_t, VDU_USER_RECORD_SIZE> record{};
    std::copy_n(bytes.begin() + VDU_HEADER_SIZE, VDU_USER_RECORD_SIZE, record.begin());
    // The scramble is its own inverse (see the next test), so applying it to the on-disk bytes
    // recovers the plain record.
    ScrambleUserRecord(record, kUsersFileScrambleKey);
    EXPECT_EQ(record[30], 'n');
    EXPECT_EQ(record[31], 0);
    EXPECT_EQ(record[62], '9');
    EXPECT_EQ(record[63], 0);
    EXPECT_EQ(record[64], 0x25);

    // A second, fresh document reads the file back. An empty prompter shows the open raised no
    // message, and both users must match the saved ones field for field.
    DocFixture g;
    ASSERT_TRUE(g.doc.OnOpenDocument(path.string()));
    EXPECT_TRUE(g.prompter.texts().empty());
    EXPECT_EQ(g.doc.header().key(), key);
    ASSERT_EQ(g.doc.users().size(), 2u);
    EXPECT_EQ(g.doc.users()[0], f.doc.users()[0]);
    EXPECT_EQ(g.doc.users()[1], f.doc.users()[1]);
}

// The header is filled with the repeating pattern 0x30 + i % 64 so that bytes the document does
// not manage are recognisable after a round trip. The key and security are then set over that
// pattern.
TEST(UsersFile, SavingKeepsTheBytesItDoesNotOwnAndRenewsTheSavedDate)
{
    VDU_HEADER header;
    for (std::size_t i = 0; i < VDU_HEADER_SIZE; ++i)
        header.bytes[i] = static_cast<std::uint8_t>(0x30 + i % 64);
    header.setKey("");
    header.setSecurity(0);
    DocFixture f;
    const auto path = f.dir.file("carried.vdu");
    writeFileBytes(path, fileWith(header, {user("ann", "1234")}));
    ASSERT_TRUE(f.doc.OnOpenDocument(path.string()));
    // Setting the counter to 1 makes the next clock call return kSaved, whatever the open did with
    // the clock.
    f.clockCalls = 1;
    ASSERT_TRUE(f.doc.OnSaveDocument(path.string()));
    const Bytes bytes = readFileBytes(path);
    // A sample of offsets must come back exactly as they were carried through the open and the
    // save.
    for (std::size_t i : {4u, 8u, 11u, 47u, 72u, 83u, 96u, 199u})
        EXPECT_EQ(bytes[i], header.bytes[i]) << i;
    ByteReader r(bytes);
    r.seek(kVduSavedOffset);
    EXPECT_EQ(readOleDateTime(r).date, kSaved.date);
}

// The pattern i * 31 wraps modulo 256 and gives every byte a different value. This lets the XOR be
// checked on each byte, including the last one.
TEST(UsersFile, ScrambleUserRecordTwiceRestoresEveryByte)
{
    std::array<std::uint8_t, VDU_USER_RECORD_SIZE> record{};
    for (std::size_t i = 0; i < record.size(); ++i)
        record[i] = static_cast<std::uint8_t>(i * 31);
    const auto original = record;
    ScrambleUserRecord(record, kUsersFileScrambleKey);
    for (std::size_t i = 0; i < record.size(); ++i)
        EXPECT_EQ(record[i], original[i] ^ kUsersFileScrambleKey);
    ScrambleUserRecord(record, kUsersFileScrambleKey);
    EXPECT_EQ(record, original);
}

// Damaged files keep whatever their bytes actually contain. A user count of 65535 still yields
// only the 2 records present. Losing one byte drops the last record. A header cut at 150 bytes
// yields no users but still gives the key. A key field of 32 bytes with no NUL is capped at 31
// characters and counts as Ok. A wrong first byte gives NotVdu and no users.
TEST(UsersFile, HostileFilesAreReadOnlyAsFarAsTheirBytesGo)
{
    VDU_HEADER header;
    header.setKey("abcd");
    header.setSecurity(1);
    const Bytes good = fileWith(header, {user("ann", "1234"), user("bob", "5678")});
    Bytes countTooLarge = good;
    countTooLarge[kVduUserCountOffset] = 0xFF;
    countTooLarge[kVduUserCountOffset + 1] = 0xFF;
    // A key field of 32 printable bytes and no NUL.
    Bytes keyWithoutNul = good;
    // Each byte is stored already scrambled, so it reads back as 'K'.
    for (std::size_t i = 0; i < kVduKeyFieldSize; ++i)
        keyWithoutNul[kVduKeyOffset + i] = static_cast<std::uint8_t>('K' ^ kUsersFileScrambleKey);
    Bytes wrongMagic = good;
    wrongMagic[0] = 0;

    const struct {
        const char *what;
        Bytes bytes;
        UsersReadStatus status;
        std::size_t users;
        std::string key;
    } cases[] = {
        {"user count 65535", countTooLarge, UsersReadStatus::Damaged, 2, "abcd"},
        {"last record cut", Bytes(good.begin(), good.end() - 1), UsersReadStatus::Damaged, 1, "abcd"},
        {"header cut", Bytes(good.begin(), good.begin() + 150), UsersReadStatus::Damaged, 0, "abcd"},
        {"key field without NUL", keyWithoutNul, UsersReadStatus::Ok, 2, std::string(31, 'K')},
        {"wrong magic", wrongMagic, UsersReadStatus::NotVdu, 0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        UsersFile file;
        EXPECT_EQ(readUsersFile(c.bytes, file), c.status);
        EXPECT_EQ(file.users.size(), c.users);
        // A NotVdu file's header is not compared, because no key is read from it.
        if (c.status != UsersReadStatus::NotVdu) {
            EXPECT_EQ(file.header.key(), c.key);
        }
    }
    EXPECT_EQ(UnscrambleUsersFileKey(std::span(keyWithoutNul).subspan(kVduKeyOffset, kVduKeyFieldSize)),
              std::string(31, 'K'));
}

// In both rows the open still succeeds. It shows exactly one message, keeps the users it could
// read and clears the path name, so the next save has to ask for a name instead of overwriting the
// bad file. The title still shows the file's name.
TEST(UsersFile, ABadFileSaysSoAndIsNotOverwrittenByTheNextSave)
{
    VDU_HEADER header;
    const Bytes good = fileWith(header, {user("ann", "1234"), user("bob", "5678")});
    const struct {
        const char *what;
        Bytes bytes;
        const char *message;
        std::size_t users;
    } cases[] = {
        {"cut short", Bytes(good.begin(), good.end() - 10), msg::kUsersFileDamaged, 1},
        {"wrong magic", Bytes(300, 0x41), msg::kNotAValidVduFile, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        DocFixture f;
        const auto path = f.dir.file("bad.vdu");
        writeFileBytes(path, c.bytes);
        ASSERT_TRUE(f.doc.OnOpenDocument(path.string()));
        EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(f.doc.users().size(), c.users);
        EXPECT_EQ(f.doc.GetPathName(), "");
        EXPECT_EQ(f.doc.GetTitle(), "bad.vdu");
        // Nothing of another kind of file becomes the key of this one.
        EXPECT_EQ(f.doc.header().security() != 0, !f.doc.header().key().empty());
    }
}

// EncodeUsersFile writes security 0 for a header that claims security but holds an empty key. A
// new document with an empty key and the flag clear likewise ends with security 0.
TEST(UsersFile, AGuardedFileIsNeverWrittenWithoutAKey)
{
    VDU_HEADER header;
    header.setSecurity(1);
    header.setKey("");
    const Bytes bytes = EncodeUsersFile(header, std::vector<USER_INFO>{});
    EXPECT_EQ(bytes[kVduSecurityOffset], 0);

    DocFixture f;
    f.doc.OnNewDocument({"", false});
    EXPECT_EQ(f.doc.header().security(), 0);
}

// The file is made 0644 beforehand. The check, which masks st_mode with 0777 to keep only the
// permission bits, shows the save leaves it 0600 instead of inheriting the earlier mode.
TEST(UsersFile, SavedFilesAreReadableByTheirOwnerOnly)
{
    DocFixture f;
    f.doc.OnNewDocument({"Lab-Key7", false});
    const auto path = f.dir.file("owner.vdu");
    writeFileBytes(path, Bytes{1, 2, 3});
    ::chmod(path.c_str(), 0644);
    ASSERT_TRUE(f.doc.OnSaveDocument(path.string()));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// As a user sees it: a read-only users file in the user's own folder is not replaced, and a
// folder closed to new files takes none; the document keeps its path and its changes.
TEST(UsersFile, ReadOnlyFilesAndFoldersAreRefused)
{
    DocFixture f;
    const auto mine = makeUnprivilegedFolder(f.dir.path(), "mine");
    const auto path = mine / "lab.vdu";
    const Bytes before{1, 2, 3};
    writeFileBytes(path, before);
    // Fatal if the file could not be made read-only, because the refusal below would then prove
    // nothing.
    ASSERT_TRUE(makeUnprivilegedReadOnly(path));
    ReadOnlyFolder locked(f.dir.file("locked"));
    f.doc.OnNewDocument({"Lab-Key7", false});
    f.doc.AddUser(user("ann", "1234"));

    // The lambda reports through its return value. 1 means a save succeeded, 2 means the message
    // differed, and 3 means the path was set or the modified flag was cleared. 0 means both
    // targets were refused correctly.
    const int result = runUnprivileged([&] {
        for (const auto &target : {path, locked.path() / "lab.vdu"}) {
            // Cleared per target, so each save's message is compared on its own.
            f.prompter.clear();
            if (f.doc.OnSaveDocument(target.string()))
                return 1;
            if (f.prompter.texts() != std::vector<std::string>{"The file could not be written.\nPermission denied"})
                return 2;
            if (f.doc.GetPathName() != "" || !f.doc.IsModified())
                return 3;
        }
        return 0;
    });
    EXPECT_EQ(result, 0);
    // The read-only file keeps its three original bytes, and the closed folder is left with no
    // file, partial or otherwise.
    EXPECT_EQ(readFileBytes(path), before);
    EXPECT_TRUE(std::filesystem::is_empty(locked.path()));
}

// The passwords 1000 + i are distinct four-digit numbers for every i below 100. After kMaxUsers
// additions, CanAddUser refuses and shows the limit message, and deleting one user makes room
// again. Privileges are indexed 1 to 6: index 0 and 7 return -1, and index 9 is ignored. Setting
// index 6 sets bit 5, so byte 64 of the record is 0x20.
TEST(UsersFile, UserLimitAndPrivilegeColumns)
{
    DocFixture f;
    f.doc.OnNewDocument({"", true});
    for (int i = 0; i < kMaxUsers; ++i) {
        ASSERT_TRUE(f.doc.CanAddUser());
        f.doc.AddUser(user("u" + std::to_string(i), std::to_string(1000 + i)));
    }
    EXPECT_FALSE(f.doc.CanAddUser());
    EXPECT_EQ(f.prompter.texts().back(),
              "New user can not be added.\r\n\r\nMaximum users limit = 100 has reached.  ");
    f.doc.DeleteUser(5);
    EXPECT_TRUE(f.doc.CanAddUser());

    USER_INFO u;
    EXPECT_EQ(u.GetPrivilege(0), -1);
    EXPECT_EQ(u.GetPrivilege(7), -1);
    u.SetPrivilege(6, true);
    u.SetPrivilege(9, true);
    EXPECT_EQ(u.GetPrivilege(6), 1);
    EXPECT_EQ(VDU_USER_RECORD::FromUserInfo(u).bytes[64], 0x20);
}
