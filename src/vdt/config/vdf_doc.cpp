/*
 * Holds one .vdf file in memory as its header and an owned tree of modes, fields and entries, and
 * edits that tree by pointer identity, never by name. Opening and saving pass the whole file as
 * one byte buffer, and m_Watched keeps the bytes last read so that saveDocumentFile can check the
 * file on disk before writing over it. Each structural edit first finds the record's parent by
 * scanning every mode and field, then inserts into or erases from that parent's owning list. An
 * edit that changes the tree sets the modified flag; one that fails changes nothing.
 */
#include "vdt/config/vdf_doc.h"

#include "common/atomic_file.h"
#include "common/document_save.h"
#include "common/prompter.h"
#include "common/text.h"
#include "vdt/config/messages.h"

#include <algorithm>
#include <filesystem>

namespace {

std::string fileNameOf(const std::string &path)
{
    // Keeps only the last path component, so "dir/x.vdf" becomes the title "x.vdf".
    return std::filesystem::path(path).filename().string();
}

template <typename List>
int indexIn(const List &list, const VDF_RECORD *record)
{
    // Compares addresses, not names, so two records with the same name are still told apart; a
    // linear scan.
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == record)
            return static_cast<int>(i);
    return -1;
}

template <typename List>
int eraseFrom(List &list, const VDF_RECORD *record)
{
    const int index = indexIn(list, record);
    // Erasing the owning pointer destroys the record and everything it owns, such as a field's
    // entries.
    if (index >= 0)
        list.erase(list.begin() + index);
    return index;
}

template <typename Child>
std::unique_ptr<Child> take(std::unique_ptr<VDF_RECORD> &record)
{
    // When the record is not of the wanted kind, it stays with the caller's pointer and is
    // destroyed there; it is released only after the cast succeeds.
    auto *child = dynamic_cast<Child *>(record.get());
    if (!child)
        return nullptr;
    record.release();
    return std::unique_ptr<Child>(child);
}

} // namespace

CVDFDoc::CVDFDoc(Prompter &prompter) : m_prompter(prompter) {}

void CVDFDoc::OnNewDocument()
{
    m_File = VdfFile();
    SetPathName({});
    SetTitle(msg::kUntitled);
    SetModifiedFlag(false);
}

bool CVDFDoc::OnOpenDocument(const std::string &path)
{
    std::string contents;
    std::string error;
    if (!readWholeFile(path, contents, error)) {
        m_prompter.show(PromptIcon::Error, formatText(msg::kFileCouldNotBeOpened, error.c_str()));
        return false;
    }
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t *>(contents.data()), contents.size());
    // A damaged file still fills m_File with whatever it read completely, so the status decides
    // only the messages and the path, not whether the document opens.
    const VdfReadStatus status = readVdfFile(bytes, m_File);
    // The bytes are remembered whatever the status, so a later save to this path can tell whether
    // another program has changed the file since.
    m_Watched.Remember(path, bytes);
    SetTitle(fileNameOf(path));
    SetModifiedFlag(false);
    SetPathName(status == VdfReadStatus::Ok ? path : std::string());
    if (status == VdfReadStatus::NotVdf) {
        // Replaces the header left by the failed read with a new one, so the next save writes a
        // valid file.
        m_File.header = VDF_HEADER::makeNew();
        m_prompter.show(PromptIcon::None, msg::kNotValidVdfFile);
    } else if (status == VdfReadStatus::Damaged) {
        m_prompter.show(PromptIcon::None, msg::kInvalidVbcFile);
    }
    return true;
}

bool CVDFDoc::OnSaveDocument(const std::string &path)
{
    const auto bytes = writeVdfFile(m_File);
    const DocumentSaveResult saved = saveDocumentFile(m_Watched, path, bytes, m_prompter, {msg::kProgramTitle});
    if (saved.outcome == DocumentSaved::Failed)
        m_prompter.show(PromptIcon::Error, formatText(msg::kFileNotWritten, saved.error.c_str()));
    // Both Failed and a refusal at the prompt end here; only the Failed case shows a message.
    if (saved.outcome != DocumentSaved::Saved)
        return false;
    SetPathName(path);
    SetTitle(fileNameOf(path));
    SetModifiedFlag(false);
    return true;
}

VDF_MODE *CVDFDoc::AddMode(const std::string &name, std::uint16_t modeWord, std::uint16_t spareWord)
{
    auto mode = std::make_unique<VDF_MODE>();
    mode->name = name;
    mode->modeWord = modeWord;
    mode->spareWord = spareWord;
    m_File.modes.push_back(std::move(mode));
    SetModifiedFlag();
    // The list owns the mode; the returned pointer stays valid until DeleteItem removes it.
    return m_File.modes.back().get();
}

VDF_MODE *CVDFDoc::ModeOf(const VDF_RECORD *field) const
{
    for (const auto &mode : m_File.modes)
        if (indexIn(mode->fields, field) >= 0)
            return mode.get();
    return nullptr;
}

VDF_FIELD *CVDFDoc::FieldOf(const VDF_RECORD *entry) const
{
    for (const auto &mode : m_File.modes)
        for (const auto &field : mode->fields)
            if (indexIn(field->entries, entry) >= 0)
                return field.get();
    return nullptr;
}

int CVDFDoc::IndexOf(const VDF_RECORD *record) const
{
    if (!record)
        return -1;
    switch (record->level()) {
    case VdfLevel::Mode:
        return indexIn(m_File.modes, record);
    case VdfLevel::Field:
        if (VDF_MODE *mode = ModeOf(record))
            return indexIn(mode->fields, record);
        return -1;
    case VdfLevel::Entry:
        if (VDF_FIELD *field = FieldOf(record))
            return indexIn(field->entries, record);
        return -1;
    default:
        return -1;
    }
}

int CVDFDoc::DeleteItem(const VDF_RECORD *record)
{
    int index = eraseFrom(m_File.modes, record);
    // The loop conditions stop the search at the first hit, so a record is looked for among modes,
    // then each mode's fields, then that mode's entries, and the returned index belongs to
    // whichever list held it.
    for (std::size_t m = 0; index < 0 && m < m_File.modes.size(); ++m) {
        auto &mode = *m_File.modes[m];
        index = eraseFrom(mode.fields, record);
        for (std::size_t f = 0; index < 0 && f < mode.fields.size(); ++f)
            index = eraseFrom(mode.fields[f]->entries, record);
    }
    if (index >= 0)
        SetModifiedFlag();
    return index;
}

int CVDFDoc::InsertAfter(const VDF_RECORD *existing, std::unique_ptr<VDF_RECORD> record)
{
    if (!existing || !record)
        return 0;
    if (existing->level() == VdfLevel::Field) {
        VDF_MODE *mode = ModeOf(existing);
        auto field = take<VDF_FIELD>(record);
        if (!mode || !field)
            return 0;
        // ModeOf found existing in this list, so its index is at least 0; with existing at index 2
        // the new field becomes index 3.
        mode->fields.insert(mode->fields.begin() + indexIn(mode->fields, existing) + 1, std::move(field));
    } else if (existing->level() == VdfLevel::Entry) {
        VDF_FIELD *parent = FieldOf(existing);
        auto entry = take<VDF_ENTRY>(record);
        if (!parent || !entry)
            return 0;
        parent->entries.insert(parent->entries.begin() + indexIn(parent->entries, existing) + 1, std::move(entry));
    } else {
        return 0;
    }
    SetModifiedFlag();
    return 1;
}

int CVDFDoc::InsertFirstChild(const VDF_RECORD *parent, std::unique_ptr<VDF_RECORD> record)
{
    if (!parent || !record)
        return 0;
    // The parent must be one of this document's records; a const one from the caller's
    // hands is found again here to be changed.
    if (parent->level() == VdfLevel::Mode && IndexOf(parent) >= 0) {
        auto field = take<VDF_FIELD>(record);
        if (!field)
            return 0;
        // IndexOf is computed again to reach the non-const mode the document owns.
        auto &mode = *m_File.modes[static_cast<std::size_t>(IndexOf(parent))];
        mode.fields.insert(mode.fields.begin(), std::move(field));
    } else if (parent->level() == VdfLevel::Field) {
        VDF_MODE *mode = ModeOf(parent);
        auto entry = take<VDF_ENTRY>(record);
        if (!mode || !entry)
            return 0;
        // ModeOf has just found parent in this mode's list, so the index cannot be -1.
        auto &field = *mode->fields[static_cast<std::size_t>(indexIn(mode->fields, parent))];
        field.entries.insert(field.entries.begin(), std::move(entry));
    } else {
        return 0;
    }
    SetModifiedFlag();
    return 1;
}

std::optional<std::string> CVDFDoc::UploadTitleProblem() const
{
    // Counts bytes of the title string: a 30-byte title gives the message with 28 and 30.
    const int length = static_cast<int>(GetTitleText().size());
    if (length <= kMaxUploadTitle)
        return std::nullopt;
    return formatText(msg::kFileNameTooLong, kMaxUploadTitle, length);
}
