#pragma once
// The document of a data-field window: the modes of one .vdf file with their fields and
// entries, and the file's header. It reads and writes the file and carries out the
// structural edits the tree and list panes ask for; the panes keep sibling names apart.
// Everything it says goes through the Prompter.

#include "common/watched_file.h"
#include "readings/vdf_file.h"
#include "vdt/framework/document.h"

#include <memory>
#include <optional>
#include <string>

class Prompter;

class CVDFDoc : public CDocument {
public:
    explicit CVDFDoc(Prompter &prompter);

    // An untitled document without modes.
    void OnNewDocument();
    // Reads the file. A file without the format mark opens empty, one cut short keeps its
    // complete modes; both after their message, and both without a path, so that the next
    // Save asks for a name instead of overwriting the file. False when the file could not
    // be read at all (nothing opens then).
    bool OnOpenDocument(const std::string &path);
    // Writes the whole file (through a temporary file in the same folder); the title
    // becomes the file's name. Over the file the document read or last wrote, when another
    // program changed, replaced or removed it since, it asks first; No writes nothing.
    // False when nothing was written (No, or after a message when it could not be).
    bool OnSaveDocument(const std::string &path);

    VdfModeList &modes() { return m_File.modes; }
    const VdfModeList &modes() const { return m_File.modes; }
    const VDF_HEADER &header() const { return m_File.header; }

    // Appends a mode without fields; returns it.
    VDF_MODE *AddMode(const std::string &name, std::uint16_t modeWord, std::uint16_t spareWord);
    // Removes the record (with everything below it); its former index, or -1 when the
    // record is not in this document (nothing changes then).
    int DeleteItem(const VDF_RECORD *record);
    // A field after a field (in that field's mode), an entry after an entry (in that
    // entry's field); 1, or 0 when the pair is neither (the new record is dropped).
    int InsertAfter(const VDF_RECORD *existing, std::unique_ptr<VDF_RECORD> record);
    // A field as a mode's first field, an entry as a field's first entry; 1, or 0 when the
    // pair is neither.
    int InsertFirstChild(const VDF_RECORD *parent, std::unique_ptr<VDF_RECORD> record);

    // The mode that holds a field, the field that holds an entry; null when none does.
    VDF_MODE *ModeOf(const VDF_RECORD *field) const;
    VDF_FIELD *FieldOf(const VDF_RECORD *entry) const;
    // The record's index in its parent's list, -1 when it is not in this document.
    int IndexOf(const VDF_RECORD *record) const;

    // Tools > Upload sends the title as the analyzer image's name, which holds at most 28
    // characters: the message for a longer title, nothing when it fits.
    static constexpr int kMaxUploadTitle = 28;
    std::optional<std::string> UploadTitleProblem() const;

private:
    Prompter &m_prompter;
    VdfFile m_File;
    WatchedFile m_Watched;
};
