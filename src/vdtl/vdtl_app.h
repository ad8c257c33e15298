#pragma once
// The editor's application: it owns the library set (made by the first open or new
// library), the recent-library list and the custom element lists, and carries out the
// library commands once their dialogs have been answered. The windows follow the set.

#include "common/prompter.h"
#include "common/recent_list.h"
#include "vdtl/alloy_library.h"
#include "vdtl/comm_mgr.h"
#include "vdtl/custom_element_lists.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Profile;

// Library types of the "Select Library Type " dialog.
enum LibraryType { kLibraryTypeNormal = 0, kLibraryTypeAdditional = 1, kLibraryTypeSuperAlloy = 2 };

struct SaveAsRequest {
    std::string folder;           // where the dialog starts
    std::string fileName;         // the current name without its extension
    std::string defaultExtension; // "alb", "clb" or "slb"
};

class CVDTlApp {
public:
    static constexpr int kRecentSize = 4;

    // `linkPrompter`, when given, is the one the link to the analyzer talks through (a
    // transfer runs off the GUI thread); otherwise `prompter`.
    CVDTlApp(Profile &profile, Prompter &prompter, Prompter *linkPrompter = nullptr);

    CVDTlAlloyLibrary *library() { return m_library.get(); }
    const CVDTlAlloyLibrary *library() const { return m_library.get(); }
    // Makes sure a library set exists (the download starts from one) and that the link
    // manager knows it.
    CVDTlAlloyLibrary &PrepareLibrarySet();
    CCommMgr &commMgr() { return *m_comm; }
    Profile &profile() { return m_profile; }
    // A download added a library to the set: the windows and the title follow.
    void LibraryDownloaded();

    CRecentList &recentLibraries() { return m_recent; }
    CCustomElementLists &customLists() { return m_custom; }

    // The name a new library gets from the dialog's text: "myNewLib" when empty, cut so
    // that it fits the dialog's 27 characters with the type's extension, which follows.
    static std::string NewLibraryName(const std::string &typed, int type);
    // New Library once the dialog gave its type and name ("cancel": nothing).
    bool AddNewLibrary(int type, const std::string &name);
    // The custom-element-list library: an additional library with that mode's elements.
    bool CreateCustomLibrary(const std::string &name, int mode);
    // Open Library on a chosen path (a library file or an alloy data object).
    bool OpenLibrary(const std::string &path);
    bool OpenRecentLibrary(int index);

    // Save and Save As of the current library; true when the file was written. Both ask
    // before writing over a library file another program changed since it was read or
    // last saved (Save also over one deleted or moved).
    bool SaveLibrary();
    bool SaveLibraryAs();
    // Asks to save the current library when it changed: Yes saves (a save that fails or
    // is cancelled answers Cancel, so nothing unsaved is dropped), No, Cancel.
    PromptAnswer PromptSaveLibrary();
    // Close: the current library, after the save question; Cancel keeps it.
    PromptAnswer CloseLibrary();
    // Main window closing: every library, stopping at Cancel.
    PromptAnswer CloseAllLibraries();

    // The current library's element list replaced by these symbols (blank names allowed).
    void ChangeElementList(const std::vector<std::string> &symbols);
    // Symbols of the current header for the Change Element List dialog.
    std::vector<std::string> CurrentElementList() const;

    bool IsLibraryOpen(const std::string &name) const;
    std::string GetLibraryPath() const;
    bool IsNewLibraryMode() const { return m_newLibraryMode; }
    void SetNewLibraryMode(bool on) { m_newLibraryMode = on; }
    void SetLibraryKind(int type);

    // The Save As dialog; nothing when the user cancels.
    std::function<std::optional<std::string>(const SaveAsRequest &)> chooseSavePath;
    // Called when a library was opened, created, closed or renamed, and when the first
    // open makes the set (the windows then take it).
    std::function<void()> onLibrariesChanged;
    // The window title's document name: the library name, or "Vorna " for a new document.
    std::function<void(const std::string &)> onTitleChanged;

private:
    bool openInto(const std::string &path, bool newLibrary, const std::vector<std::string> &elements = {});
    bool storeAt(const std::string &path);
    bool confirmWriteOverOpenLibraries(const std::string &path);
    void changed();

    Profile &m_profile;
    Prompter &m_prompter;
    std::unique_ptr<CVDTlAlloyLibrary> m_library;
    std::unique_ptr<CCommMgr> m_comm;
    CRecentList m_recent;
    CCustomElementLists m_custom;
    int m_libraryType = kLibraryTypeNormal;
    bool m_newLibraryMode = false;
};
