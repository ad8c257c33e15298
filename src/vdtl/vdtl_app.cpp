/*
 * Keeps the application's library set, the analyzer link manager and the recent-file list, and
 * carries out new, open, save, save-as and close on the current library. The set is created by the
 * first open and released again if that first open fails; the link manager is pointed at the set
 * each time it is prepared. Whenever the libraries or the title change, the UI is told through the
 * onTitleChanged and onLibrariesChanged callbacks. Save As needs chooseSavePath to be set. Library
 * names are compared without case, using the 8-bit header text and the file name converted to it.
 */
#include "vdtl/vdtl_app.h"

#include "common/file_reader.h"
#include "common/paths.h"
#include "common/profile.h"
#include "common/text.h"
#include "common/watched_file.h"
#include "vdtl/library_dll.h"
#include "vdtl/messages.h"

#include <filesystem>
#include <sys/stat.h>

namespace {
// NewLibraryName cuts a name so that the name plus its extension is at most 27 characters.
constexpr std::size_t kDialogNameWidth = 27;

// Any type other than the additional or super-alloy constants maps to Normal.
LibraryKind kindOfType(int type)
{
    switch (type) {
    case kLibraryTypeAdditional:
        return LibraryKind::Additional;
    case kLibraryTypeSuperAlloy:
        return LibraryKind::SuperAlloy;
    default:
        return LibraryKind::Normal;
    }
}

const char *extensionOfKind(LibraryKind kind)
{
    switch (kind) {
    case LibraryKind::SuperAlloy:
        return ".slb";
    case LibraryKind::Additional:
        return ".clb";
    case LibraryKind::Normal:
        break;
    }
    return ".alb";
}

bool existsAsFile(const std::string &path)
{
    std::error_code ec;
    // The error_code overload reports failure as false instead of throwing.
    return std::filesystem::exists(path, ec);
}

// The read-only attribute of a file: no write permission for anyone (whoever runs the
// editor, even the superuser, keeps such a file as it is).
bool isReadOnly(const std::string &path)
{
    struct stat st {};
    // When stat fails, for example on a missing file, the file counts as writable.
    return ::stat(path.c_str(), &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// A library's name is 8-bit text like every text of its file; the file's name on disk is
// UTF-8. The name a file gives its library, and the file a library's name gives, convert.
std::string libraryNameOfFile(const std::string &path)
{
    return utf8ToCp1252(fileNameOfPath(path));
}

std::string withoutExtension(const std::string &path)
{
    const std::string name = fileNameOfPath(path);
    // The dot is searched in the file name only, so dots in folders are ignored: "/a/b.c/lib.alb"
    // gives name "lib.alb" with dot 3, and 4 characters are cut to leave "/a/b.c/lib". Without a
    // dot the path comes back unchanged.
    const auto dot = name.rfind('.');
    if (dot == std::string::npos)
        return path;
    return path.substr(0, path.size() - (name.size() - dot));
}

// The root text of a library: the header name behind its last backslash, with the kind's
// extension when it has none.
std::string rootNameOf(const AlloyLibraryEntry &lib)
{
    // For example, header "C:\\LIBS\\STEEL" in a normal library gives "STEEL.alb", and "STEEL.alb"
    // stays as it is.
    std::string name = fixedFieldText(lib.header.name);
    const auto slash = name.rfind('\\');
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    const std::string extension = extensionOfKind(lib.kind);
    if (name.find(extension) == std::string::npos)
        name += extension;
    return name;
}
} // namespace

// The link manager prompts through linkPrompter when one is given, and through the main prompter
// otherwise.
CVDTlApp::CVDTlApp(Profile &profile, Prompter &prompter, Prompter *linkPrompter)
    : m_profile(profile), m_prompter(prompter),
      m_comm(std::make_unique<CCommMgr>(profile, linkPrompter ? *linkPrompter : prompter)),
      m_recent(profile, "Vorna", "FILE #%d", kRecentSize)
{
}

// Creates the set only when it is missing, and points the link manager at it on every call.
CVDTlAlloyLibrary &CVDTlApp::PrepareLibrarySet()
{
    if (!m_library)
        m_library = std::make_unique<CVDTlAlloyLibrary>(m_prompter);
    m_comm->SetLibrary(m_library.get());
    return *m_library;
}

// After a download, the current library takes its root name, the title follows it, and the views
// are told.
void CVDTlApp::LibraryDownloaded()
{
    if (!m_library || !m_library->Current())
        return;
    AlloyLibraryEntry &lib = *m_library->Current();
    const std::string root = rootNameOf(lib);
    if (root != fixedFieldText(lib.header.name))
        m_library->RenameLibrary(root);
    if (onTitleChanged)
        onTitleChanged(m_library->GetLibraryName());
    changed();
}

void CVDTlApp::changed()
{
    if (onLibrariesChanged)
        onLibrariesChanged();
}

void CVDTlApp::SetLibraryKind(int type)
{
    // A type outside the normal-to-super-alloy range is ignored, and both the stored type and the
    // set's kind stay as they were.
    if (type < kLibraryTypeNormal || type > kLibraryTypeSuperAlloy)
        return;
    m_libraryType = type;
    if (m_library)
        m_library->SetKind(kindOfType(type));
}

std::string CVDTlApp::NewLibraryName(const std::string &typed, int type)
{
    std::string name = typed.empty() ? std::string(msg::kDefaultNewLibraryName) : typed;
    const std::string extension = extensionOfKind(kindOfType(type));
    // With ".alb" (4 characters), a 30-character name is cut to 23 characters and returns 27 in
    // all; an empty name becomes msg::kDefaultNewLibraryName.
    if (name.size() + extension.size() > kDialogNameWidth)
        name.resize(kDialogNameWidth - extension.size());
    return name + extension;
}

bool CVDTlApp::IsLibraryOpen(const std::string &name) const
{
    if (!m_library)
        return false;
    // Each open library's header name is compared with name, without case.
    for (int i = 0; i < m_library->LibraryCount(); ++i)
        if (equalsNoCase(fixedFieldText(m_library->Library(i).header.name), name))
            return true;
    return false;
}

bool CVDTlApp::AddNewLibrary(int type, const std::string &name)
{
    // The name msg::kCancelName is refused without any message.
    if (name == msg::kCancelName)
        return false;
    if (IsLibraryOpen(name)) {
        m_prompter.show(PromptIcon::Warning, formatText(msg::kLibraryNameExists, name.c_str()));
        return false;
    }
    SetLibraryKind(type);
    // A new library starts with the symbols of the current custom mode's list.
    return openInto(name, true, m_custom.list(m_custom.GetCustomMode()).symbols);
}

bool CVDTlApp::CreateCustomLibrary(const std::string &name, int mode)
{
    if (name == msg::kCancelName)
        return false;
    if (IsLibraryOpen(name)) {
        m_prompter.show(PromptIcon::Warning, formatText(msg::kLibraryNameExists, name.c_str()));
        return false;
    }
    SetLibraryKind(kLibraryTypeAdditional);
    m_custom.SetCustomMode(mode);
    return openInto(name, true, m_custom.list(mode).symbols);
}

bool CVDTlApp::OpenLibrary(const std::string &path)
{
    // The duplicate check uses the file name converted to 8-bit text, the form a header name
    // takes.
    const std::string name = libraryNameOfFile(path);
    if (IsLibraryOpen(name)) {
        m_prompter.show(PromptIcon::Warning, formatText(msg::kLibraryAlreadyOpened, name.c_str()));
        return false;
    }
    return openInto(path, false);
}

bool CVDTlApp::OpenRecentLibrary(int index)
{
    if (index < 0 || index >= m_recent.GetSize())
        return false;
    const std::string path = m_recent[index];
    // A FIFO or a device in the list is refused at once, never waited on.
    FileReader probe;
    std::string error;
    // A path that cannot be opened is reported as missing, and the library is not opened.
    if (!probe.open(path, error)) {
        m_prompter.show(PromptIcon::None, formatText(msg::kFileDoesNotExist, pathForMessage(path).c_str()));
        return false;
    }
    return OpenLibrary(path);
}

bool CVDTlApp::openInto(const std::string &path, bool newLibrary, const std::vector<std::string> &elements)
{
    // Taken before PrepareLibrarySet, which creates the set, so a failed first open can drop it
    // again.
    const bool firstSet = !m_library;
    CVDTlAlloyLibrary &set = PrepareLibrarySet();
    if (newLibrary)
        SetLibraryKind(m_libraryType);
    // A new library has no extension, so it always goes to set.OpenLibrary together with its
    // element list.
    const std::string extension = newLibrary ? std::string() : extensionOfPath(path);
    bool opened = false;
    if (isDataDllExtension(extension)) {
        if (auto entry = ImportLibraryDll(path, m_prompter)) {
            set.AppendLibrary(std::move(*entry));
            set.NormalizeAlloys();
            opened = true;
        }
    } else {
        opened = set.OpenLibrary(path, extension, elements);
    }
    // Only a failed first open releases the set and unhooks the link; a failure later leaves the
    // libraries already open.
    if (!opened) {
        if (firstSet) {
            m_comm->SetLibrary(nullptr);
            m_library.reset();
        }
        return false;
    }
    if (AlloyLibraryEntry *lib = set.Current()) {
        const std::string root = rootNameOf(*lib);
        if (root != fixedFieldText(lib->header.name))
            set.RenameLibrary(root);
    }
    // The path is added to the recent list only when an existing file is opened into an empty
    // application.
    if (firstSet && !newLibrary)
        m_recent.Add(path);
    if (onTitleChanged)
        onTitleChanged(firstSet && newLibrary ? std::string(msg::kNewDocumentTitle) : set.GetLibraryName());
    changed();
    return true;
}

std::string CVDTlApp::GetLibraryPath() const
{
    if (!m_library || !m_library->Current())
        return msg::kNoLibrary;
    return m_library->GetPath();
}

bool CVDTlApp::SaveLibrary()
{
    if (!m_library || !m_library->Current())
        return false;
    AlloyLibraryEntry &lib = *m_library->Current();
    std::string path = lib.path;
    const std::string folder = folderOfPath(path);
    const std::string headerName = fixedFieldText(lib.header.name);
    bool renamed = false;
    // If the header name differs from the file name, the path moves to that name: "/d/old.alb"
    // with header "new.alb" becomes "/d/new.alb", and Save As follows.
    if (!folder.empty() && !equalsNoCase(libraryNameOfFile(path), headerName)) {
        path = folder + "/" + cp1252ToUtf8(headerName);
        lib.path = path;
        renamed = true;
    }
    // A library with no folder, one just renamed, one imported from a DLL, or one whose file is
    // read-only goes through Save As.
    if (folder.empty() || renamed || lib.importedFromDll || isReadOnly(path))
        return SaveLibraryAs();
    // The file this library read or last wrote: when another program changed, deleted or
    // moved it since, the user decides before anything is written (the store asks). No
    // writes nothing and keeps the library modified.
    if (lib.watched->Check() == FileChange::Unchanged && !existsAsFile(path))
        return SaveLibraryAs();
    return m_library->StoreFile(path);
}

bool CVDTlApp::SaveLibraryAs()
{
    // Without a chooseSavePath callback, Save As does nothing and returns false.
    if (!m_library || !m_library->Current() || !chooseSavePath)
        return false;
    AlloyLibraryEntry &lib = *m_library->Current();
    const bool super = lib.kind == LibraryKind::SuperAlloy;
    SaveAsRequest request;
    request.folder = folderOfPath(lib.path);
    request.fileName = fileNameOfPath(withoutExtension(lib.path));
    // The request takes the extension without its dot, for example "alb".
    request.defaultExtension = std::string(extensionOfKind(lib.kind)).substr(1);
    auto chosen = chooseSavePath(request);
    if (!chosen || chosen->empty())
        return false;
    std::string path = *chosen;
    std::string extension = extensionOfPath(path);
    // A chosen name with no extension gets the library kind's default one.
    if (extension.empty()) {
        path += "." + request.defaultExtension;
        extension = request.defaultExtension;
    }
    const bool albOrClb = equalsNoCase(extension, "alb") || equalsNoCase(extension, "clb");
    // Only a super-alloy library may use "slb", and a super-alloy library is refused "alb" and
    // "clb"; any other extension passes both checks.
    if (!super && equalsNoCase(extension, "slb")) {
        m_prompter.show(PromptIcon::Warning, msg::kSaveWithClbOrAlb);
        return false;
    }
    if (super && albOrClb) {
        m_prompter.show(PromptIcon::Warning, msg::kSaveWithSlb);
        return false;
    }
    if (isReadOnly(path)) {
        m_prompter.show(PromptIcon::Warning, pathForMessage(path) + msg::kReadOnlyFile);
        return false;
    }
    // The 8-bit file name, extension included, must fit in kLibraryNameWidth - 1 characters.
    if (libraryNameOfFile(path).size() > static_cast<std::size_t>(kLibraryNameWidth - 1)) {
        m_prompter.show(PromptIcon::Warning, formatText(msg::kLibraryNameTooLong, kLibraryNameWidth - 1));
        return false;
    }
    if (!confirmWriteOverOpenLibraries(path))
        return false;
    return storeAt(path);
}

// Save As onto the file of another open library that another program changed since that
// library read or wrote it asks first, as Save does (the store asks over the current
// library's own file). A file no longer there holds nothing to lose: the name was chosen
// in the dialog.
bool CVDTlApp::confirmWriteOverOpenLibraries(const std::string &path)
{
    for (int i = 0; i < m_library->LibraryCount(); ++i) {
        const WatchedFile &watched = *m_library->Library(i).watched;
        // The current library is skipped here, as is any library that does not watch this path.
        if (i == m_library->GetCurrentPosition() || !watched.Watches(path))
            continue;
        // One refusal stops Save As before anything is written.
        if (watched.Check() == FileChange::Changed && !ConfirmWriteOverWatchedFile(watched, m_prompter, std::string()))
            return false;
    }
    return true;
}

// Writes the current library under a new path; the header takes the new file name. Name
// and path change only when the file was written.
bool CVDTlApp::storeAt(const std::string &path)
{
    AlloyLibraryEntry &lib = *m_library->Current();
    // The old header is kept so that a failed write restores the previous name.
    const LIBRARY_HEADER oldHeader = lib.header;
    const std::string name = libraryNameOfFile(path);
    const bool nameChanged = !equalsNoCase(fixedFieldText(lib.header.name), name);
    if (nameChanged)
        m_library->RenameLibrary(name);
    // WriteThere writes the file even when it has vanished since it was read.
    if (!m_library->StoreFile(path, OverGoneFile::WriteThere)) {
        lib.header = oldHeader;
        return false;
    }
    m_library->SetPath(path);
    if (nameChanged && onTitleChanged)
        onTitleChanged(name);
    changed();
    return true;
}

PromptAnswer CVDTlApp::PromptSaveLibrary()
{
    // When there is no set, or nothing is modified, the answer is No, so callers go on closing.
    if (!m_library || !m_library->IsModified())
        return PromptAnswer::No;
    const auto answer = m_prompter.ask(
        PromptIcon::Question, PromptButtons::YesNoCancel,
        formatText(msg::kLibraryChanged, m_library->GetLibraryName().c_str()));
    // Yes followed by a failed save is turned into Cancel, so a close stops instead of losing the
    // changes.
    if (answer == PromptAnswer::Yes && !SaveLibrary())
        return PromptAnswer::Cancel;
    return answer;
}

PromptAnswer CVDTlApp::CloseLibrary()
{
    if (!m_library || !m_library->Current())
        return PromptAnswer::No;
    const auto answer = PromptSaveLibrary();
    if (answer == PromptAnswer::Cancel)
        return answer;
    m_library->CloseLibraryAt(m_library->GetCurrentPosition());
    if (onTitleChanged)
        onTitleChanged(m_library->IsLibraryLoaded() ? m_library->GetLibraryName() : std::string(msg::kNoLibrary));
    changed();
    return answer;
}

PromptAnswer CVDTlApp::CloseAllLibraries()
{
    // The first library is selected and the views are told before its prompt, so the user sees
    // which library is asked about. Cancel stops the loop with the rest still open; when all are
    // closed, the result is No.
    while (m_library && m_library->IsLibraryLoaded()) {
        m_library->SelectLibraryAt(0);
        changed();
        if (CloseLibrary() == PromptAnswer::Cancel)
            return PromptAnswer::Cancel;
    }
    return PromptAnswer::No;
}

std::vector<std::string> CVDTlApp::CurrentElementList() const
{
    std::vector<std::string> symbols;
    if (!m_library)
        return symbols;
    const LIBRARY_HEADER header = m_library->GetCurrentHeader();
    // boundedElementCount limits how many symbol slots are read from the header.
    for (int i = 0; i < boundedElementCount(header); ++i)
        symbols.push_back(fixedFieldText(header.symbols[static_cast<std::size_t>(i)]));
    return symbols;
}

void CVDTlApp::ChangeElementList(const std::vector<std::string> &symbols)
{
    if (!m_library) {
        m_prompter.show(PromptIcon::None, msg::kNoLibraryAvailable);
        return;
    }
    LIBRARY_HEADER header = m_library->GetCurrentHeader();
    // Symbols beyond kElementSlots are dropped; the remaining slots are filled with two spaces and
    // atomic number 0.
    const std::size_t count = std::min<std::size_t>(symbols.size(), kElementSlots);
    for (std::size_t i = 0; i < static_cast<std::size_t>(kElementSlots); ++i) {
        if (i < count) {
            setFixedFieldText(header.symbols[i], symbols[i]);
            header.atomicNumbers[i] = static_cast<std::uint8_t>(findAtomicNumber(symbols[i]));
        } else {
            setFixedFieldText(header.symbols[i], "  ");
            header.atomicNumbers[i] = 0;
        }
    }
    header.elementCount = static_cast<std::int16_t>(count);
    m_library->ChangeElementList(header);
}
