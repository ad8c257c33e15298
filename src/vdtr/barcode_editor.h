#pragma once
// What the remote control's data-field editor does, without its window: one opened .vdf
// file, the mode, field and entry chosen in its three lists, and the changes made to it.
// Each list shows the children of the row chosen above it (the fields of the chosen mode,
// the entries of the chosen field), so a row always acts on its own record, also where
// names repeat. Nothing compares a new or changed name with its siblings.

#include "vdtr/barcode_file.h"

#include <functional>
#include <optional>
#include <string>

class Prompter;

enum class BarcodeLevel { Mode = 0, Field = 1, Entry = 2 };

class CBarcodeEditor {
public:
    explicit CBarcodeEditor(Prompter &prompter);

    // Opens the file; the first mode, its first field and that field's first entry are
    // chosen. A file that could not be read whole is not saved over without asking.
    CBarcodeFile::LoadResult Load(const std::string &path);

    const VdfModeList &modes() const { return m_file.modes(); }
    // The chosen mode's fields and the chosen field's entries (nothing chosen: none).
    const std::vector<std::unique_ptr<VDF_FIELD>> *fields() const;
    const std::vector<std::unique_ptr<VDF_ENTRY>> *entries() const;
    int modeIndex() const { return m_mode; }
    int fieldIndex() const { return m_field; }
    int entryIndex() const { return m_entry; }
    // Choosing a mode chooses its first field and that field's first entry; choosing a
    // field chooses its first entry. -1 chooses nothing.
    void SelectMode(int index);
    void SelectField(int index);
    void SelectEntry(int index);

    // Appended as the last of their list and chosen; a mode gets mode word 1 and no
    // fields, a field no entries and zero flags. An empty name adds nothing, as does a
    // field without a chosen mode or an entry without a chosen field.
    bool AddMode(const std::string &name);
    bool AddField(const std::string &name);
    bool AddEntry(const std::string &text);
    // Asks "Do you really want to delete the ... "%s"?" and on Yes removes the chosen
    // record of the level with what it holds; that list and the ones below then show
    // nothing chosen.
    bool Delete(BarcodeLevel level);
    // Renames the chosen field or entry (a non-empty text); modes keep their names
    // ("Mode name cannot be changed").
    bool Rename(BarcodeLevel level, const std::string &text);
    // The name a question or a list shows for the chosen record of the level.
    std::string ChosenName(BarcodeLevel level) const;

    // Writes the changes back to the opened file; false when there were none to write or
    // they could not be written (they then stay marked as changes).
    bool Save();
    // Sends the chosen entry's text through `send` (the remote-state record) and says how
    // that went. Nothing happens without a chosen entry or with an empty text.
    void Upload(const std::function<bool(const std::string &)> &send);
    // Whether the editor may close: asks to save changes; Cancel, or a save that failed,
    // keeps it open.
    bool QueryClose();
    // The changes not saved, kept without a question in a new file beside the opened one
    // (CBarcodeFile::KeepBeside), for a way out of the program that may ask nothing; the
    // opened file stays as it is. The new file's path; nothing when there were no changes
    // or no file could be made.
    std::optional<std::string> KeepChangesBeside();

    bool changed() const { return m_changed; }
    const std::string &path() const { return m_file.path(); }

private:
    VDF_MODE *chosenMode() const;
    VDF_FIELD *chosenField() const;

    Prompter &m_prompter;
    CBarcodeFile m_file;
    bool m_changed = false;
    bool m_readWhole = true;
    int m_mode = -1;
    int m_field = -1;
    int m_entry = -1;
};
