#pragma once
// The data-field file (.vdf) the remote control's editor opens and saves: the shared
// format, with the editor's own messages. It is always saved back to the file it came
// from, through a temporary file, so a failed save leaves that file as it was. The file is
// remembered as it was read or last saved: a save over a file that another program (or
// another editor) changed, replaced or deleted meanwhile asks first, naming it.

#include "common/watched_file.h"
#include "readings/vdf_file.h"

#include <optional>
#include <string>

class Prompter;

class CBarcodeFile {
public:
    enum class LoadResult {
        Ok,
        NotVdf,      // "Not an vdt file": no mode was read
        Damaged,     // "Invalid VDF file": the modes read whole are kept
        Unreadable,  // "Invalid VDF file": the file did not open
    };

    explicit CBarcodeFile(Prompter &prompter) : m_prompter(prompter) {}

    // Keeps the path and reads the file, showing what went wrong.
    LoadResult Load(const std::string &path);
    // Writes the model to the kept path; false when the file changed since and the user
    // keeps it, or after "Error opening file".
    bool Save();
    // Writes the model, without a word, into a new file beside the kept path that replaces
    // no file: "NAME (unsaved).vdf", else "NAME (unsaved 2).vdf" and on, cut to the
    // folder's longest name. The kept path stays as it is. The new file's path, or nothing
    // when none could be made.
    std::optional<std::string> KeepBeside();

    VdfModeList &modes() { return m_file.modes; }
    const VdfModeList &modes() const { return m_file.modes; }
    const VDF_HEADER &header() const { return m_file.header; }
    const std::string &path() const { return m_path; }

private:
    Prompter &m_prompter;
    VdfFile m_file;
    std::string m_path;
    WatchedFile m_watched;
};
