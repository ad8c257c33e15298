/*
 * Keeps the selection and the edits for one opened data-field file, over a CBarcodeFile that holds
 * the modes. Selection cascades downward: SelectMode stores a checked index and calls SelectField
 * with that mode's first field, which calls SelectEntry with the field's first entry. Any index
 * out of range becomes -1. Adds, deletes and renames set m_changed, and Save, QueryClose and
 * KeepChangesBeside use that flag to decide whether anything has to be written. Questions and
 * reports go through the shared Prompter.
 */
#include "vdtr/barcode_editor.h"

#include "common/paths.h"
#include "common/prompter.h"
#include "common/text.h"
#include "vdtr/messages.h"

namespace {

// Returns 0 for a list with items and -1 for an empty one, so "choose the first" on an empty list
// chooses nothing.
template <class List>
int firstIndexOf(const List &list)
{
    return list.empty() ? -1 : 0;
}

} // namespace

CBarcodeEditor::CBarcodeEditor(Prompter &prompter) : m_prompter(prompter), m_file(prompter) {}

CBarcodeFile::LoadResult CBarcodeEditor::Load(const std::string &path)
{
    const auto result = m_file.Load(path);
    // Only an Ok load counts as read whole; any other result makes Save ask before writing over
    // the file.
    m_readWhole = result == CBarcodeFile::LoadResult::Ok;
    m_changed = false;
    // Load replaces the whole model, so the old indices are reset through the cascade rather than
    // kept.
    SelectMode(firstIndexOf(modes()));
    return result;
}

VDF_MODE *CBarcodeEditor::chosenMode() const
{
    // The index is range-checked on every call, because a stored index may not match the current
    // list.
    return m_mode >= 0 && m_mode < static_cast<int>(modes().size()) ? modes()[std::size_t(m_mode)].get() : nullptr;
}

VDF_FIELD *CBarcodeEditor::chosenField() const
{
    const VDF_MODE *mode = chosenMode();
    if (!mode || m_field < 0 || m_field >= static_cast<int>(mode->fields.size()))
        return nullptr;
    return mode->fields[std::size_t(m_field)].get();
}

const std::vector<std::unique_ptr<VDF_FIELD>> *CBarcodeEditor::fields() const
{
    const VDF_MODE *mode = chosenMode();
    return mode ? &mode->fields : nullptr;
}

const std::vector<std::unique_ptr<VDF_ENTRY>> *CBarcodeEditor::entries() const
{
    const VDF_FIELD *field = chosenField();
    return field ? &field->entries : nullptr;
}

void CBarcodeEditor::SelectMode(int index)
{
    // An index past the end, or a negative one, is stored as -1, and the cascade then clears the
    // field and entry as well.
    m_mode = index >= 0 && index < static_cast<int>(modes().size()) ? index : -1;
    const VDF_MODE *mode = chosenMode();
    SelectField(mode ? firstIndexOf(mode->fields) : -1);
}

void CBarcodeEditor::SelectField(int index)
{
    const auto *list = fields();
    // fields() is null when no mode is chosen, so the field index is then always -1.
    m_field = list && index >= 0 && index < static_cast<int>(list->size()) ? index : -1;
    const VDF_FIELD *field = chosenField();
    SelectEntry(field ? firstIndexOf(field->entries) : -1);
}

void CBarcodeEditor::SelectEntry(int index)
{
    const auto *list = entries();
    m_entry = list && index >= 0 && index < static_cast<int>(list->size()) ? index : -1;
}

bool CBarcodeEditor::AddMode(const std::string &name)
{
    if (name.empty())
        return false;
    auto mode = std::make_unique<VDF_MODE>();
    mode->name = name;
    mode->modeWord = 1;
    mode->spareWord = 0;
    m_file.modes().push_back(std::move(mode));
    m_changed = true;
    // The new mode has no fields, so choosing it leaves the field and entry at -1.
    SelectMode(static_cast<int>(modes().size()) - 1);
    return true;
}

bool CBarcodeEditor::AddField(const std::string &name)
{
    VDF_MODE *mode = chosenMode();
    if (name.empty() || !mode)
        return false;
    auto field = std::make_unique<VDF_FIELD>();
    field->name = name;
    mode->fields.push_back(std::move(field));
    m_changed = true;
    // The new field has no entries, so the entry index becomes -1.
    SelectField(static_cast<int>(mode->fields.size()) - 1);
    return true;
}

bool CBarcodeEditor::AddEntry(const std::string &text)
{
    VDF_FIELD *field = chosenField();
    if (text.empty() || !field)
        return false;
    auto entry = std::make_unique<VDF_ENTRY>();
    entry->text = text;
    field->entries.push_back(std::move(entry));
    m_changed = true;
    SelectEntry(static_cast<int>(field->entries.size()) - 1);
    return true;
}

std::string CBarcodeEditor::ChosenName(BarcodeLevel level) const
{
    switch (level) {
    case BarcodeLevel::Mode:
        // Each level gives an empty string when nothing is chosen there; Upload takes an empty
        // text as having no entry to send.
        return chosenMode() ? chosenMode()->name : std::string();
    case BarcodeLevel::Field:
        return chosenField() ? chosenField()->name : std::string();
    case BarcodeLevel::Entry:
        return entries() && m_entry >= 0 ? (*entries())[std::size_t(m_entry)]->text : std::string();
    }
    return {};
}

bool CBarcodeEditor::Delete(BarcodeLevel level)
{
    const char *question = level == BarcodeLevel::Mode    ? msg::kDeleteModeQuestion
                           : level == BarcodeLevel::Field ? msg::kDeleteFieldQuestion
                                                          : msg::kDeleteEntryQuestion;
    // Whether the level has a chosen record is worked out before asking, so nothing is asked when
    // there is none.
    const bool chosen = level == BarcodeLevel::Mode    ? chosenMode() != nullptr
                        : level == BarcodeLevel::Field ? chosenField() != nullptr
                                                       : entries() && m_entry >= 0;
    if (!chosen)
        return false;
    const Prompt prompt{PromptIcon::Question, PromptButtons::YesNo,
                        formatText(question, ChosenName(level).c_str()), msg::kDeleteCaption};
    if (m_prompter.ask(prompt) != PromptAnswer::Yes)
        return false;
    switch (level) {
    case BarcodeLevel::Mode:
        // m_mode is in range here, because chosenMode() was non-null. Afterwards all three indices
        // are -1, so no list points at the record that moved into the erased one's place.
        m_file.modes().erase(m_file.modes().begin() + m_mode);
        m_mode = -1;
        m_field = -1;
        m_entry = -1;
        break;
    case BarcodeLevel::Field: {
        // chosenMode() is non-null here, because chosenField() needs a chosen mode to be non-null.
        auto &list = chosenMode()->fields;
        list.erase(list.begin() + m_field);
        m_field = -1;
        m_entry = -1;
        break;
    }
    case BarcodeLevel::Entry: {
        auto &list = chosenField()->entries;
        list.erase(list.begin() + m_entry);
        m_entry = -1;
        break;
    }
    }
    m_changed = true;
    return true;
}

bool CBarcodeEditor::Rename(BarcodeLevel level, const std::string &text)
{
    if (level == BarcodeLevel::Mode) {
        // Modes are never renamed: the warning shows whatever the text is, and nothing is marked
        // changed.
        m_prompter.ask({PromptIcon::Warning, PromptButtons::Ok, msg::kModeNameCannotChange, msg::kNotAllowed});
        return false;
    }
    if (text.empty())
        return false;
    if (level == BarcodeLevel::Field) {
        VDF_FIELD *field = chosenField();
        if (!field)
            return false;
        field->name = text;
    } else {
        if (!entries() || m_entry < 0)
            return false;
        // chosenField() is non-null here, because entries() returned a list.
        chosenField()->entries[std::size_t(m_entry)]->text = text;
    }
    m_changed = true;
    return true;
}

bool CBarcodeEditor::Save()
{
    if (!m_changed)
        return false;
    // A file that was not read whole is written over only after a Yes. No leaves the file
    // untouched and the changes still marked.
    if (!m_readWhole &&
        m_prompter.ask(PromptIcon::Warning, PromptButtons::YesNo,
                       formatText(msg::kSaveOverUnreadFile, pathForMessage(path()).c_str())) != PromptAnswer::Yes)
        return false;
    // On failure m_changed stays true, so QueryClose will ask again.
    if (!m_file.Save())
        return false;
    // After a successful write the disk matches the model, so later saves no longer ask about a
    // partial read.
    m_readWhole = true;
    m_changed = false;
    return true;
}

void CBarcodeEditor::Upload(const std::function<bool(const std::string &)> &send)
{
    const std::string text = ChosenName(BarcodeLevel::Entry);
    if (text.empty())
        return;
    // The result of send only picks the message; the editor's own state is not touched either way.
    if (send(text))
        m_prompter.ask({PromptIcon::Information, PromptButtons::Ok, formatText(msg::kUploadSucceeded, text.c_str()),
                        msg::kSuccess});
    else
        m_prompter.ask({PromptIcon::Warning, PromptButtons::Ok, formatText(msg::kUploadFailed, text.c_str()),
                        msg::kError});
}

bool CBarcodeEditor::QueryClose()
{
    if (!m_changed)
        return true;
    const Prompt prompt{PromptIcon::Warning, PromptButtons::YesNoCancel,
                        formatText(msg::kSaveChangesQuestion, pathForMessage(path()).c_str()), msg::kBarcode};
    // Yes closes the editor only if the save succeeds. No discards the changes, and Cancel or any
    // other answer keeps the editor open.
    switch (m_prompter.ask(prompt)) {
    case PromptAnswer::Yes:
        return Save();
    case PromptAnswer::No:
        return true;
    default:
        return false;
    }
}

std::optional<std::string> CBarcodeEditor::KeepChangesBeside()
{
    if (!m_changed)
        return std::nullopt;
    // m_changed stays true, because the opened file still lacks these changes.
    return m_file.KeepBeside();
}
