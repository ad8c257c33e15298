// The data-field document and the rules of its window's edits: moves, pastes, names,
// sorting, the clipboard block, and files that are not what they claim.

#include "vdt/config/vdf_doc.h"

#include "common/scripted_prompter.h"
#include "support/temp_dir.h"
#include "vdt/config/messages.h"
#include "vdt/config/vdf_clipboard.h"
#include "vdt/config/vdf_edit_rules.h"
#include "vdt/config/vdf_items.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The fixture ends by clearing the modified flag. Tests can then tell whether an edit, or a
// refused edit, marked the document.
struct Fixture {
    ScriptedPrompter prompter;
    CVDFDoc doc{prompter};

    // Alloy: Heat (a, b), Grade (304); Bulk: Sample.
    Fixture()
    {
        doc.OnNewDocument();
        VDF_MODE *alloy = doc.AddMode("Alloy", 1, 0);
        addField(*alloy, "Heat", {"a", "b"});
        addField(*alloy, "Grade", {"304"});
        VDF_MODE *bulk = doc.AddMode("Bulk", 1, 0);
        addField(*bulk, "Sample", {});
        doc.SetModifiedFlag(false);
    }
    // Fields are appended straight into the mode, bypassing the document, so the modified flag is
    // not touched. The values required = 1 and reserved[3] = 0x77 are markers that later tests
    // check after moves and pastes.
    static VDF_FIELD *addField(VDF_MODE &mode, const std::string &name, std::vector<std::string> entries)
    {
        auto field = std::make_unique<VDF_FIELD>();
        field->name = name;
        field->required = 1;
        field->reserved[3] = 0x77;
        for (auto &text : entries) {
            auto entry = std::make_unique<VDF_ENTRY>();
            entry->text = text;
            field->entries.push_back(std::move(entry));
        }
        mode.fields.push_back(std::move(field));
        return mode.fields.back().get();
    }
    // These return raw pointers into records the document owns. After any move or delete, tests
    // fetch by index again instead of reusing an earlier pointer.
    VDF_MODE *mode(std::size_t i) { return doc.modes()[i].get(); }
    VDF_FIELD *field(std::size_t m, std::size_t f) { return mode(m)->fields[f].get(); }
    VDF_ENTRY *entry(std::size_t m, std::size_t f, std::size_t e) { return field(m, f)->entries[e].get(); }
    std::vector<std::string> fieldNames(std::size_t m) { return ChildTexts(doc, mode(m)); }
};

} // namespace

// The table covers all twelve pairs of three dragged levels and four target levels. Root is never
// a target, and modes can only be dropped nowhere. A field dropped on a mode, or an entry on a
// field, goes in as the first child. A drop on an item of the same level is allowed without being
// first child.
TEST(VdfDropRules, EveryPairOfLevels)
{
    using L = VdfLevel;
    const struct {
        L dragged, target;
        const char *message;   // null: allowed
        bool firstChild;
    } cases[] = {
        {L::Mode, L::Root, msg::kRootNotDropTarget, false},   {L::Field, L::Root, msg::kRootNotDropTarget, false},
        {L::Entry, L::Root, msg::kRootNotDropTarget, false},  {L::Mode, L::Mode, msg::kModesReordered, false},
        {L::Mode, L::Field, msg::kModesToFields, false},      {L::Mode, L::Entry, msg::kModesToEntries, false},
        {L::Field, L::Mode, nullptr, true},                   {L::Field, L::Field, nullptr, false},
        {L::Field, L::Entry, msg::kFieldsToEntries, false},   {L::Entry, L::Mode, msg::kEntriesToModes, false},
        {L::Entry, L::Field, nullptr, true},                  {L::Entry, L::Entry, nullptr, false},
    };
    for (const auto &c : cases) {
        // The levels are cast to int so the trace can print them.
        SCOPED_TRACE(testing::Message() << int(c.dragged) << " onto " << int(c.target));
        const DropRule rule = CheckDrop(c.dragged, c.target);
        EXPECT_EQ(rule.allowed, c.message == nullptr);
        if (c.message)
            EXPECT_STREQ(rule.message, c.message);
        else
            EXPECT_EQ(rule.asFirstChild, c.firstChild);
    }
}

// Dropping Heat on itself is accepted and marks the document modified, even though the order,
// entries and markers stay the same. A field dropped on a field of another mode lands after that
// field and takes its entries with it.
TEST(VdfDropRules, MovesKeepEntriesFlagsAndReservedBytes)
{
    {
        Fixture f;
        VDF_FIELD *heat = f.field(0, 0);
        VDF_RECORD *moved = MoveRecord(f.doc, heat, heat);
        ASSERT_NE(moved, nullptr);
        EXPECT_EQ(f.fieldNames(0), (std::vector<std::string>{"Heat", "Grade"}));
        EXPECT_EQ(f.field(0, 0)->entries.size(), 2u);
        EXPECT_EQ(f.field(0, 0)->required, 1);
        EXPECT_EQ(f.field(0, 0)->reserved[3], 0x77);
        EXPECT_TRUE(f.doc.IsModified());
    }
    {
        Fixture f;
        MoveRecord(f.doc, f.field(0, 0), f.field(1, 0));   // Heat after Sample, in Bulk
        EXPECT_EQ(f.fieldNames(0), (std::vector<std::string>{"Grade"}));
        EXPECT_EQ(f.fieldNames(1), (std::vector<std::string>{"Sample", "Heat"}));
        EXPECT_EQ(ChildTexts(f.doc, f.field(1, 1)), (std::vector<std::string>{"a", "b"}));
    }
    {
        Fixture f;
        MoveRecord(f.doc, f.field(0, 1), f.mode(1));       // Grade first in Bulk
        EXPECT_EQ(f.fieldNames(1), (std::vector<std::string>{"Grade", "Sample"}));
        // Heat is still field 0 of Alloy, so entry 1 is "b". Grade is now field 0 of Bulk.
        MoveRecord(f.doc, f.entry(0, 0, 1), f.field(1, 0)); // b first under Grade
        EXPECT_EQ(ChildTexts(f.doc, f.field(1, 0)), (std::vector<std::string>{"b", "304"}));
        // After the previous move, Grade's entries are b then 304, so entry 0 is "b" and it lands
        // after 304.
        MoveRecord(f.doc, f.entry(1, 0, 0), f.entry(1, 0, 1)); // b after 304
        EXPECT_EQ(ChildTexts(f.doc, f.field(1, 0)), (std::vector<std::string>{"304", "b"}));
    }
    {
        Fixture f;
        // Refused drops return null, and the last checks show they leave the order and the
        // modified flag untouched.
        EXPECT_EQ(MoveRecord(f.doc, f.mode(0), f.mode(1)), nullptr);
        EXPECT_EQ(MoveRecord(f.doc, f.field(0, 0), f.entry(0, 1, 0)), nullptr);
        EXPECT_EQ(f.fieldNames(0), (std::vector<std::string>{"Heat", "Grade"}));
        EXPECT_FALSE(f.doc.IsModified());
    }
}

// The message names the level the paste would need. A parent at entry level, or an unknown
// clipboard type such as 9, refuses without any message.
TEST(VdfPasteRules, ClipboardTypeAgainstParentLevel)
{
    using L = VdfLevel;
    const struct {
        std::uint8_t type;
        L parent;
        bool paste;
        const char *message;
    } cases[] = {
        {kVdfClipModes, L::Root, true, nullptr},
        {kVdfClipModes, L::Mode, false, msg::kRequiresFieldLevel},
        {kVdfClipModes, L::Field, false, msg::kRequiresEntryLevel},
        {kVdfClipModes, L::Entry, false, nullptr},
        {kVdfClipFields, L::Root, false, msg::kLevelRequiresMode},
        {kVdfClipFields, L::Mode, true, nullptr},
        {kVdfClipFields, L::Field, false, msg::kLevelRequiresEntry},
        {kVdfClipFields, L::Entry, false, nullptr},
        {kVdfClipEntries, L::Root, false, msg::kLevelRequiresMode},
        {kVdfClipEntries, L::Mode, false, msg::kLevelRequiresField},
        {kVdfClipEntries, L::Field, true, nullptr},
        {kVdfClipEntries, L::Entry, false, nullptr},
        {9, L::Root, false, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.type) << " into " << int(c.parent));
        const PasteRule rule = CheckPaste(c.type, c.parent);
        EXPECT_EQ(rule.paste, c.paste);
        if (c.message)
            EXPECT_STREQ(rule.message, c.message);
        else
            EXPECT_EQ(rule.message, nullptr);
    }
}

TEST(VdfClipboard, CopiedFieldsPasteWithFlagsAndWithoutEntries)
{
    Fixture f;
    const Bytes block = EncodeVdfClipboard({f.field(0, 0), f.field(0, 1)});
    ASSERT_GE(block.size(), kVdfClipboardHeaderSize);
    EXPECT_EQ(block[0], kVdfClipFields);
    // The total 37 is each field's name length (4 for Heat, 5 for Grade) plus 14 bytes per field.
    EXPECT_EQ(block[4], 4 + 14 + 5 + 14);   // the total no reader uses
    EXPECT_EQ(block[8], 2);

    VdfClipboard clip;
    ASSERT_TRUE(DecodeVdfClipboard(block, clip));
    // Pasted fields are appended after Sample without their entries, but they keep required and
    // the reserved marker.
    const auto added = PasteItems(f.doc, f.mode(1), clip, f.prompter);
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(f.fieldNames(1), (std::vector<std::string>{"Sample", "Heat", "Grade"}));
    EXPECT_TRUE(f.field(1, 1)->entries.empty());
    EXPECT_EQ(f.field(1, 1)->required, 1);
    EXPECT_EQ(f.field(1, 1)->reserved[3], 0x77);
    EXPECT_TRUE(f.prompter.texts().empty());
}

// The extra entry belongs to the test alone and is encoded from its own pointer. Of the two
// entries, "b" already exists under Heat and is skipped with one message, while "c" is appended.
TEST(VdfClipboard, AnEntryAlreadyThereIsSkippedWithOneMessage)
{
    Fixture f;
    auto extra = std::make_unique<VDF_ENTRY>();
    extra->text = "c";
    const Bytes block = EncodeVdfClipboard({f.entry(0, 0, 1), extra.get()});
    VdfClipboard clip;
    ASSERT_TRUE(DecodeVdfClipboard(block, clip));
    PasteItems(f.doc, f.field(0, 0), clip, f.prompter);
    EXPECT_EQ(ChildTexts(f.doc, f.field(0, 0)), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{"The item 'b' already exists"});

    f.prompter.clear();
    // The clip object is reused. Pasting fields with no parent adds nothing and asks for mode
    // level.
    ASSERT_TRUE(DecodeVdfClipboard(EncodeVdfClipboard({f.field(0, 0)}), clip));
    EXPECT_TRUE(PasteItems(f.doc, nullptr, clip, f.prompter).empty());
    EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{msg::kLevelRequiresMode});
}

// The one-mode block is the header plus a length byte, the five bytes of "Alloy" and four further
// bytes. The byte right after the header is the name's length.
TEST(VdfClipboard, BlocksFromOtherProgramsAreBelievedOnlyAsFarAsTheirBytes)
{
    Fixture f;
    Bytes modes = EncodeVdfClipboard({f.mode(0)});
    ASSERT_EQ(modes.size(), kVdfClipboardHeaderSize + 1 + 5 + 4);
    Bytes hugeCount = modes;
    // Offsets 8 and 9 hold the item count. Setting both to 0xFF claims 65535 modes.
    hugeCount[8] = 0xFF;
    hugeCount[9] = 0xFF;
    Bytes longName = modes;
    longName[kVdfClipboardHeaderSize] = 200;

    VdfClipboard clip;
    EXPECT_FALSE(DecodeVdfClipboard(hugeCount, clip));
    EXPECT_FALSE(DecodeVdfClipboard(longName, clip));
    EXPECT_FALSE(DecodeVdfClipboard(Bytes(11, 2), clip));
    // Failed decodes leave no partly read modes behind in the clip.
    EXPECT_TRUE(clip.modes.empty());
    ASSERT_TRUE(DecodeVdfClipboard(modes, clip));
    ASSERT_EQ(clip.modes.size(), 1u);
    EXPECT_EQ(clip.modes[0]->name, "Alloy");
}

// NewItemName returns the base name if it is free. Otherwise it appends the lowest free number,
// starting at " (2)". A taken "(2)" alone does not stop the base name being reused. Sorting "b",
// "A", "a" gives A, a, b.
TEST(VdfEdits, NewNamesSortingAndDeleting)
{
    EXPECT_EQ(NewItemName("New Field", {}), "New Field");
    EXPECT_EQ(NewItemName("New Field", {"New Field"}), "New Field (2)");
    EXPECT_EQ(NewItemName("New Field", {"New Field (2)", "New Field"}), "New Field (3)");
    EXPECT_EQ(NewItemName("New Field", {"New Field (2)"}), "New Field");

    Fixture f;
    for (const char *text : {"b", "A", "a"}) {
        auto entry = std::make_unique<VDF_ENTRY>();
        entry->text = text;
        f.field(1, 0)->entries.push_back(std::move(entry));
    }
    CVDFFieldItem(*f.field(1, 0)).SortChildren();
    EXPECT_EQ(ChildTexts(f.doc, f.field(1, 0)), (std::vector<std::string>{"A", "a", "b"}));

    VDF_RECORD *alloy = f.mode(0);
    // DeleteItem returns 0 when it removes the record and -1 when the record is no longer in the
    // document.
    EXPECT_EQ(f.doc.DeleteItem(alloy), 0);
    ASSERT_EQ(f.doc.modes().size(), 1u);
    EXPECT_EQ(f.doc.modes()[0]->name, "Bulk");
    EXPECT_EQ(f.doc.DeleteItem(alloy), -1);
}

// A whole file opens silently, keeps both modes and keeps its path. A file cut by 3 bytes keeps
// only its first mode. A file with no format mark keeps none. Every damaged case shows one message
// and clears the path, so the next save asks for a name. The title still shows the file name, and
// opening never rewrites the file.
TEST(VdfDoc, DamagedFilesKeepWhatTheyHadAndAskForANameOnSave)
{
    TempDir dir;
    Fixture source;
    const auto good = dir.file("good.vdf");
    ASSERT_TRUE(source.doc.OnSaveDocument(good.string()));
    const Bytes bytes = readFileBytes(good);

    const struct {
        const char *what;
        Bytes bytes;
        const char *message;
        std::size_t modes;
        bool keepsPath;
    } cases[] = {
        {"whole", bytes, nullptr, 2, true},
        {"cut short", Bytes(bytes.begin(), bytes.end() - 3), msg::kInvalidVbcFile, 1, false},
        {"no format mark", Bytes(120, 7), msg::kNotValidVdfFile, 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const auto path = dir.file("case.vdf");
        writeFileBytes(path, c.bytes);
        ScriptedPrompter prompter;
        CVDFDoc doc(prompter);
        ASSERT_TRUE(doc.OnOpenDocument(path.string()));
        EXPECT_EQ(prompter.texts(), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
        EXPECT_EQ(doc.modes().size(), c.modes);
        EXPECT_EQ(doc.GetPathName().empty(), !c.keepsPath);
        EXPECT_EQ(doc.GetTitle(), "case.vdf");
        EXPECT_EQ(readFileBytes(path), c.bytes);
    }
}

TEST(VdfDoc, UploadTitleHoldsAtMost28Characters)
{
    Fixture f;
    f.doc.SetTitle(std::string(28, 't'));
    EXPECT_FALSE(f.doc.UploadTitleProblem());
    f.doc.SetTitle(std::string(29, 't'));
    // The message reports the current length, so a 29-character title is refused with "Current
    // Length = 29".
    EXPECT_EQ(f.doc.UploadTitleProblem(),
              std::optional<std::string>("The file name length can not be greater than 28 bytes.\nCurrent Length = 29"));
    // The analyzer gets the name in its 8-bit characters, one byte each: a file name of
    // 28 characters fits, however many bytes the file system spells it with.
    f.doc.SetTitle("\xC3\x89t\xC3\xA9 Z\xC3\xBCrich \xE2\x82\xAC\xE2\x80\xA6 Usin\xC3\xA9 1234.vdf");
    // The title here uses multi-byte sequences. It is counted in characters, not bytes, so it
    // passes at 28.
    EXPECT_FALSE(f.doc.UploadTitleProblem());
}
