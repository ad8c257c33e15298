/*
 * Holds the open alloy libraries as a list of entries, one of which is current, and edits that
 * current entry. Opening or creating a library appends an entry through appendEntry, which gives
 * it a new id and makes it current. Selecting by position or id moves m_current, and m_kind
 * follows the current entry's kind. Queries and edits go through Current() and do nothing, or
 * return an empty value, when no library is current. Files are parsed into entries, older
 * libraries are converted, and entries are serialized back through the library file functions.
 */
#include "vdtl/alloy_library.h"

#include "common/atomic_file.h"
#include "common/prompter.h"
#include "common/text.h"
#include "vdtl/library_export.h"
#include "vdtl/library_file.h"
#include "vdtl/messages.h"

#include <algorithm>

namespace {
constexpr std::string_view kConvertedSuffix = "_NEW.alb";

bool contains(const std::string &text, std::string_view part)
{
    return text.find(part) != std::string::npos;
}

// The name a converted pre-4.0 library gets: the file name's stem and "_NEW.alb", the stem
// cut so that the whole fits the header's 31 characters.
std::string convertedName(const std::string &fileName)
{
    // Only the last dot ends the stem: "Steels.lib" becomes "Steels_NEW.alb", and "a.b.lib" keeps
    // "a.b". The stem is cut in bytes of the Windows-1252 name that LoadFile passes.
    const auto dot = fileName.rfind('.');
    std::string stem = dot == std::string::npos ? fileName : fileName.substr(0, dot);
    const std::size_t room = static_cast<std::size_t>(kLibraryNameWidth - 1) - kConvertedSuffix.size();
    if (stem.size() > room)
        stem.resize(room);
    return stem + std::string(kConvertedSuffix);
}

template <std::size_t N>
void removeLeadingBlanks(std::array<char, N> &field)
{
    // Shifts the text left over its leading spaces and zero-fills the freed tail. "  Ni" becomes
    // "Ni" followed by zeros, and an all-blank field becomes all zeros.
    std::size_t first = 0;
    while (first < N && field[first] == ' ')
        ++first;
    if (first == 0)
        return;
    std::array<char, N> moved{};
    for (std::size_t i = first; i < N; ++i)
        moved[i - first] = field[i];
    field = moved;
}

bool sameSymbol(const std::array<char, kSymbolWidth> &a, const std::array<char, kSymbolWidth> &b)
{
    // Compares up to the first NUL, so bytes after it do not matter.
    return fixedFieldText(a) == fixedFieldText(b);
}
} // namespace

std::string AlloyLibraryEntry::alloyName(int index) const
{
    if (index < 0 || index >= alloyCount())
        return {};
    const auto i = static_cast<std::size_t>(index);
    return kind == LibraryKind::SuperAlloy ? fixedFieldText(superAlloys[i].name) : fixedFieldText(alloys[i].name);
}

std::string fileNameOfPath(const std::string &path)
{
    // Only '/' separates folders; a path without one is its own file name.
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string extensionOfPath(const std::string &path)
{
    // The dot is looked for in the file name only, so "dir.v1/lib" has no extension. The result
    // has no dot: "x.alb" gives "alb".
    const std::string name = fileNameOfPath(path);
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

bool containsLibraryExtension(const std::string &text)
{
    // A case-sensitive substring test anywhere in the text, so "a.alb.bak" counts.
    return contains(text, ".alb") || contains(text, ".clb") || contains(text, ".slb");
}

// The working records start with the default names that AddNewAlloy also uses.
CVDTlAlloyLibrary::CVDTlAlloyLibrary(Prompter &prompter)
    : m_workAlloy(makeAlloy("New Alloy")), m_workSuperAlloy(makeSuperAlloy("New Super Alloy")),
      m_prompter(prompter), m_workingHeader(makeWorkingHeader())
{
}

// --- opening, creating, saving ---

bool CVDTlAlloyLibrary::OpenLibrary(const std::string &path, const std::string &extension,
                                    const std::vector<std::string> &additionalElements)
{
    // No extension means a new library named after path, in the kind already set.
    if (extension.empty()) {
        NewLibrary(path, additionalElements);
    } else if (equalsNoCase(extension, "alb") || equalsNoCase(extension, "clb") || equalsNoCase(extension, "slb")) {
        // The kind is set before LoadFile because the file is parsed as that kind. The extension
        // is compared ignoring case.
        if (equalsNoCase(extension, "slb"))
            m_kind = LibraryKind::SuperAlloy;
        else
            m_kind = equalsNoCase(extension, "clb") ? LibraryKind::Additional : LibraryKind::Normal;
        if (!LoadFile(path))
            return false;
    } else {
        return false;
    }
    // Normalizes the library that is now current, which is the entry just appended.
    NormalizeAlloys();
    m_fileName = fileNameOfPath(path);
    return true;
}

bool CVDTlAlloyLibrary::LoadFile(const std::string &path)
{
    std::string contents, error;
    LibraryFileContents file;
    if (!readWholeFile(path, contents, error)
        || !parseLibraryFile({reinterpret_cast<const std::uint8_t *>(contents.data()), contents.size()}, m_kind,
                             file)) {
        m_prompter.show(PromptIcon::Error, msg::kUnableToLoadFile);
        return false;
    }
    m_fileName = fileNameOfPath(path);

    AlloyLibraryEntry entry;
    entry.kind = file.kind;
    entry.path = path;
    // The bytes read are remembered with the path in the entry's watched object, which StoreFile
    // later passes to saveDocumentFile.
    entry.watched->Remember(path, {reinterpret_cast<const std::uint8_t *>(contents.data()), contents.size()});
    if (!file.oldLibrary) {
        entry.tag = file.tag;
        entry.version = file.version;
        entry.header = file.header;
        entry.alloys = std::move(file.alloys);
        entry.superAlloys = std::move(file.superAlloys);
        appendEntry(std::move(entry));
        return true;
    }

    // Only the records the file holds can be converted, however many its tag announces.
    const std::size_t count = std::min<std::size_t>(file.tag.alloyCount, file.oldRecords.size());
    // A tag announcing 50 alloys over 40 stored records converts 40, and the new tag and header
    // both say 40.
    entry.tag = makeTag(kTagNormal, kVersionText400, static_cast<std::uint16_t>(count));
    entry.version = 4.0f;
    // Marked modified so the converted library counts as unsaved. Its kind becomes Normal whatever
    // extension was opened.
    entry.modified = true;
    m_prompter.show(PromptIcon::Warning, msg::kOldLibraryConverted);
    entry.header = m_workingHeader;
    // The name starts from m_fileName converted to Windows-1252, the header's encoding.
    setFixedFieldText(entry.header.name, convertedName(utf8ToCp1252(m_fileName)));
    entry.header.alloyCount = static_cast<std::int16_t>(count);
    for (std::size_t i = 0; i < count; ++i)
        entry.alloys.push_back(ConvertOldFileRecord(file.oldRecords[i]));
    m_kind = LibraryKind::Normal;
    appendEntry(std::move(entry));
    return true;
}

bool CVDTlAlloyLibrary::StoreFile(const std::string &path, OverGoneFile overGoneFile)
{
    AlloyLibraryEntry *lib = Current();
    if (!lib)
        return false;
    // Serialized by the entry's own kind, not by m_kind.
    const auto bytes = lib->kind == LibraryKind::SuperAlloy
                           ? serializeSuperLibraryFile(lib->tag, lib->version, lib->header, lib->superAlloys)
                           : serializeLibraryFile(lib->tag, lib->version, lib->header, lib->alloys);
    DocumentSave how;
    how.overGoneFile = overGoneFile;
    const DocumentSaveResult saved = saveDocumentFile(*lib->watched, path, bytes, m_prompter, how);
    // Only a Failed outcome shows a message. Any outcome other than Saved returns false and leaves
    // the modified flag set.
    if (saved.outcome == DocumentSaved::Failed)
        m_prompter.show(PromptIcon::Warning, std::string(msg::kUnableToStoreFile) + "\n" + saved.error);
    if (saved.outcome != DocumentSaved::Saved)
        return false;
    lib->modified = false;
    return true;
}

int CVDTlAlloyLibrary::NewLibrary(const std::string &name, const std::vector<std::string> &additionalElements)
{
    // Unlike a loaded library, m_fileName takes the name exactly as given.
    m_fileName = name;
    AlloyLibraryEntry entry;
    entry.kind = m_kind;
    entry.modified = true;
    // The path of a library never saved is its name, as a file name (UTF-8) like every path.
    entry.path = cp1252ToUtf8(name);
    // The version stays 0 until SetVersion sets one.
    entry.version = 0.0f;
    entry.tag = makeTag(tagOfKind(m_kind), kVersionText400, 0);
    if (m_kind == LibraryKind::Additional) {
        // The slots of a library made from a custom element list: its first 32 symbols, the
        // other slots left as zero bytes; the header's alloy count field takes the list's
        // length, as libraries made so always carried.
        entry.header = LIBRARY_HEADER{};
        // The count field is capped at 0x7FFF to fit its int16, and symbols beyond kElementSlots
        // are dropped.
        entry.header.alloyCount = static_cast<std::int16_t>(std::min<std::size_t>(additionalElements.size(), 0x7FFF));
        entry.header.elementCount = m_workingHeader.elementCount;
        const std::size_t n = std::min<std::size_t>(additionalElements.size(), kElementSlots);
        for (std::size_t i = 0; i < n; ++i) {
            setFixedFieldText(entry.header.symbols[i], additionalElements[i]);
            // Each slot's atomic number comes from findAtomicNumber on the same symbol, cast to
            // one byte.
            entry.header.atomicNumbers[i] = static_cast<std::uint8_t>(findAtomicNumber(additionalElements[i]));
        }
    } else {
        entry.header = m_workingHeader;
    }
    setFixedFieldText(entry.header.name, name);
    appendEntry(std::move(entry));
    // Returns 0, not the id that appendEntry hands out.
    return 0;
}

int CVDTlAlloyLibrary::AppendLibrary(AlloyLibraryEntry entry)
{
    m_kind = entry.kind;
    return appendEntry(std::move(entry));
}

int CVDTlAlloyLibrary::appendEntry(AlloyLibraryEntry entry)
{
    // Ids grow from m_nextId and are not reused, so an id keeps naming the same library while
    // positions shift.
    entry.id = m_nextId++;
    const int id = entry.id;
    m_libraries.push_back(std::move(entry));
    m_current = static_cast<int>(m_libraries.size()) - 1;
    m_kind = m_libraries.back().kind;
    return id;
}

bool CVDTlAlloyLibrary::CloseLibraryAt(int position)
{
    if (position < 0 || position >= LibraryCount())
        return false;
    // Erasing shifts every later position down by one; ids are unaffected.
    m_libraries.erase(m_libraries.begin() + position);
    if (m_libraries.empty()) {
        m_current = -1;
        return true;
    }
    // After a close the first library becomes current, whichever one was current before.
    SelectLibraryAt(0);
    return true;
}

// --- kind and selection ---

void CVDTlAlloyLibrary::SelectLibrary(short, short, short tagIndex, char kindCode)
{
    // The first two arguments are ignored, and tagIndex is used as a position in the list.
    SelectLibraryAt(tagIndex);
    if (kindCode == kKindCodeSuperAlloy)
        m_kind = LibraryKind::SuperAlloy;
    else
        m_kind = kindCode == kKindCodeAdditional ? LibraryKind::Additional : LibraryKind::Normal;
    // When a library is current its kind wins, so kindCode only lasts while none is current.
    if (const AlloyLibraryEntry *lib = Current())
        m_kind = lib->kind;
}

bool CVDTlAlloyLibrary::SelectLibraryAt(int position)
{
    if (position < 0 || position >= LibraryCount())
        return false;
    m_current = position;
    m_kind = m_libraries[static_cast<std::size_t>(position)].kind;
    return true;
}

bool CVDTlAlloyLibrary::SelectLibraryById(int id)
{
    return SelectLibraryAt(PositionOf(id));
}

short CVDTlAlloyLibrary::GetCurrentIndex() const
{
    const AlloyLibraryEntry *lib = Current();
    if (!lib)
        return 0;
    const bool super = lib->kind == LibraryKind::SuperAlloy;
    short index = 0;
    // Counts the earlier libraries in the same group, super alloy or not. In [Normal, Super,
    // Additional] the third gets 1.
    for (int i = 0; i < m_current; ++i)
        if ((m_libraries[static_cast<std::size_t>(i)].kind == LibraryKind::SuperAlloy) == super)
            ++index;
    return index;
}

int CVDTlAlloyLibrary::GetCurrentId() const
{
    const AlloyLibraryEntry *lib = Current();
    return lib ? lib->id : 0;
}

int CVDTlAlloyLibrary::PositionOf(int id) const
{
    // A linear search returning -1 when absent, which makes SelectLibraryById fail the range
    // check.
    for (std::size_t i = 0; i < m_libraries.size(); ++i)
        if (m_libraries[i].id == id)
            return static_cast<int>(i);
    return -1;
}

AlloyLibraryEntry *CVDTlAlloyLibrary::Current()
{
    // m_current is -1 when the list is empty, so this returns null.
    if (m_current < 0 || m_current >= LibraryCount())
        return nullptr;
    return &m_libraries[static_cast<std::size_t>(m_current)];
}

const AlloyLibraryEntry *CVDTlAlloyLibrary::Current() const
{
    if (m_current < 0 || m_current >= LibraryCount())
        return nullptr;
    return &m_libraries[static_cast<std::size_t>(m_current)];
}

bool CVDTlAlloyLibrary::IsLibraryLoaded(int &superCount, int &otherCount) const
{
    superCount = 0;
    otherCount = 0;
    // Additional libraries are counted with the normal ones.
    for (const auto &lib : m_libraries)
        ++(lib.kind == LibraryKind::SuperAlloy ? superCount : otherCount);
    return !m_libraries.empty();
}

bool CVDTlAlloyLibrary::GetModifiedState(short &index, std::string &name) const
{
    const AlloyLibraryEntry *lib = Current();
    // The outputs are left untouched when nothing is current.
    if (!lib)
        return false;
    index = GetCurrentIndex();
    name = fixedFieldText(lib->header.name);
    return lib->modified;
}

bool CVDTlAlloyLibrary::IsModified() const
{
    const AlloyLibraryEntry *lib = Current();
    return lib && lib->modified;
}

void CVDTlAlloyLibrary::SetModified(bool modified)
{
    if (AlloyLibraryEntry *lib = Current())
        lib->modified = modified;
}

// --- names, header, tag, version ---

std::string CVDTlAlloyLibrary::GetLibraryName() const
{
    const AlloyLibraryEntry *lib = Current();
    return lib ? fixedFieldText(lib->header.name) : std::string();
}

void CVDTlAlloyLibrary::RenameLibrary(const std::string &name)
{
    if (AlloyLibraryEntry *lib = Current())
        setFixedFieldText(lib->header.name, name);
}

bool CVDTlAlloyLibrary::RenameItem(const std::string &oldName, const std::string &newName, int alloyIndex)
{
    if (newName.empty()) {
        m_prompter.show(PromptIcon::Warning, msg::kEmptyStringNotAllowed);
        return false;
    }
    // Names containing .alb or .clb are library names, and the new name must contain one of them
    // too. Names with .slb must keep .slb.
    if (contains(oldName, ".alb") || contains(oldName, ".clb")) {
        if (!contains(newName, ".alb") && !contains(newName, ".clb")) {
            m_prompter.show(PromptIcon::Warning, msg::kLibraryNameAlbClb);
            return false;
        }
        RenameLibrary(newName);
        return true;
    }
    if (contains(oldName, ".slb")) {
        if (!contains(newName, ".slb")) {
            m_prompter.show(PromptIcon::Warning, msg::kLibraryNameSlb);
            return false;
        }
        RenameLibrary(newName);
        return true;
    }
    // Alloy names may contain none of the three extensions; FindAlloy never matches such a name.
    if (containsLibraryExtension(newName)) {
        m_prompter.show(PromptIcon::Warning, msg::kAlloyNameNoExtension);
        return false;
    }
    AlloyLibraryEntry *lib = Current();
    // A name longer than kAlloyNameWidth - 1 characters is refused without a message.
    if (!lib || newName.size() > static_cast<std::size_t>(kAlloyNameWidth - 1))
        return false;
    // An explicit index is used only if the alloy there still carries oldName, ignoring case.
    const int index = alloyIndex >= 0 ? alloyIndex : FindAlloy(oldName);
    if (!validAlloy(index) || !equalsNoCase(lib->alloyName(index), oldName))
        return false;
    const auto i = static_cast<std::size_t>(index);
    if (lib->kind == LibraryKind::SuperAlloy)
        setFixedFieldText(lib->superAlloys[i].name, newName);
    else
        setFixedFieldText(lib->alloys[i].name, newName);
    lib->modified = true;
    return true;
}

LIBRARY_HEADER CVDTlAlloyLibrary::GetCurrentHeader() const
{
    const AlloyLibraryEntry *lib = Current();
    // Without a library the working header stands in, so element lookups still answer.
    return lib ? lib->header : m_workingHeader;
}

const LIBRARY_TAG &CVDTlAlloyLibrary::GetCurrentTag() const
{
    // A shared default tag is returned by reference when nothing is current.
    static const LIBRARY_TAG none;
    const AlloyLibraryEntry *lib = Current();
    return lib ? lib->tag : none;
}

const LIBRARY_TAG &CVDTlAlloyLibrary::GetLibraryTag()
{
    if (AlloyLibraryEntry *lib = Current()) {
        // Only the tag field is restamped from the kind; the version text and alloy count stay as
        // they are.
        const auto stamped = makeTag(tagOfKind(lib->kind), "", 0);
        lib->tag.tag = stamped.tag;
    }
    return GetCurrentTag();
}

std::string CVDTlAlloyLibrary::GetVersionText() const
{
    return versionText(GetCurrentTag());
}

float CVDTlAlloyLibrary::GetVersion() const
{
    const AlloyLibraryEntry *lib = Current();
    return lib ? lib->version : 0.0f;
}

void CVDTlAlloyLibrary::SetVersion(float version)
{
    AlloyLibraryEntry *lib = Current();
    if (!lib)
        return;
    lib->version = version;
    const std::string text = versionTextOf(version);
    // The version text is NUL-filled and cut to the array's size.
    lib->tag.version.fill('\0');
    for (std::size_t i = 0; i < lib->tag.version.size() && i < text.size(); ++i)
        lib->tag.version[i] = text[i];
    lib->modified = true;
}

void CVDTlAlloyLibrary::SetPath(const std::string &path)
{
    if (AlloyLibraryEntry *lib = Current()) {
        lib->path = path;
        // Setting any path also clears importedFromDll.
        lib->importedFromDll = false;
    }
}

std::string CVDTlAlloyLibrary::GetPath() const
{
    const AlloyLibraryEntry *lib = Current();
    return lib ? lib->path : std::string();
}

// --- alloys ---

int CVDTlAlloyLibrary::GetRecordSize() const
{
    return static_cast<int>(IsSuperAlloy() ? SUPER_ALLOY_RECORD_SIZE : ALLOY_RECORD_SIZE);
}

int CVDTlAlloyLibrary::GetAlloyCount() const
{
    const AlloyLibraryEntry *lib = Current();
    return lib ? lib->alloyCount() : 0;
}

bool CVDTlAlloyLibrary::validAlloy(int index) const
{
    return index >= 0 && index < GetAlloyCount();
}

ALLOY_RECORD CVDTlAlloyLibrary::GetAlloy(int index) const
{
    const AlloyLibraryEntry *lib = Current();
    if (!lib || lib->kind == LibraryKind::SuperAlloy || !validAlloy(index))
        return {};
    return lib->alloys[static_cast<std::size_t>(index)];
}

SUPER_ALLOY_RECORD CVDTlAlloyLibrary::GetSuperAlloy(int index) const
{
    const AlloyLibraryEntry *lib = Current();
    if (!lib || lib->kind != LibraryKind::SuperAlloy || !validAlloy(index))
        return {};
    return lib->superAlloys[static_cast<std::size_t>(index)];
}

std::string CVDTlAlloyLibrary::GetAlloyName(int index) const
{
    const AlloyLibraryEntry *lib = Current();
    return lib ? lib->alloyName(index) : std::string();
}

void CVDTlAlloyLibrary::refreshTagCount()
{
    // Keeps the tag's alloy count in step after each add or delete, capped at 0xFFFF.
    if (AlloyLibraryEntry *lib = Current())
        lib->tag.alloyCount = static_cast<std::uint16_t>(std::min(lib->alloyCount(), 0xFFFF));
}

int CVDTlAlloyLibrary::AddAlloy(const ALLOY_RECORD &record)
{
    AlloyLibraryEntry *lib = Current();
    // The cap keeps the count within the tag's 16-bit field.
    if (!lib || lib->kind == LibraryKind::SuperAlloy || lib->alloyCount() >= 0xFFFF) {
        m_prompter.show(PromptIcon::Warning, msg::kUnableAddDefaultAlloy);
        return -1;
    }
    lib->alloys.push_back(record);
    refreshTagCount();
    lib->modified = true;
    // The appended alloy is the last, so its index is the count minus one.
    return lib->alloyCount() - 1;
}

int CVDTlAlloyLibrary::AddSuperAlloy(const SUPER_ALLOY_RECORD &record)
{
    AlloyLibraryEntry *lib = Current();
    if (!lib || lib->kind != LibraryKind::SuperAlloy || lib->alloyCount() >= 0xFFFF) {
        m_prompter.show(PromptIcon::Warning, msg::kUnableAddDefaultAlloy);
        return -1;
    }
    lib->superAlloys.push_back(record);
    refreshTagCount();
    lib->modified = true;
    return lib->alloyCount() - 1;
}

bool CVDTlAlloyLibrary::DeleteAlloy(int index)
{
    AlloyLibraryEntry *lib = Current();
    if (!lib || !validAlloy(index))
        return false;
    // Later alloys move down by one index.
    if (lib->kind == LibraryKind::SuperAlloy)
        lib->superAlloys.erase(lib->superAlloys.begin() + index);
    else
        lib->alloys.erase(lib->alloys.begin() + index);
    refreshTagCount();
    lib->modified = true;
    return true;
}

bool CVDTlAlloyLibrary::SetElementValue(int alloy, int slot, int which, std::int16_t value, float superValue)
{
    AlloyLibraryEntry *lib = Current();
    if (!lib || !validAlloy(alloy) || slot < 0 || slot >= kElementSlots)
        return false;
    const auto a = static_cast<std::size_t>(alloy);
    const auto s = static_cast<std::size_t>(slot);
    if (lib->kind == LibraryKind::SuperAlloy) {
        float &stored = lib->superAlloys[a].values[s];
        // Compared as floats: an unchanged value returns false and leaves the modified flag as it
        // was.
        if (stored == superValue)
            return false;
        stored = superValue;
    } else {
        // which picks min (0) or max (1). Super alloys ignore which and value and take superValue.
        if (which != 0 && which != 1)
            return false;
        std::int16_t &stored = which == 0 ? lib->alloys[a].elements[s].min : lib->alloys[a].elements[s].max;
        if (stored == value)
            return false;
        stored = value;
    }
    lib->modified = true;
    return true;
}

bool CVDTlAlloyLibrary::SetAlloySources(int alloy, std::uint8_t sources)
{
    AlloyLibraryEntry *lib = Current();
    if (!lib || !validAlloy(alloy))
        return false;
    const auto a = static_cast<std::size_t>(alloy);
    std::uint8_t &stored = lib->kind == LibraryKind::SuperAlloy ? lib->superAlloys[a].sources : lib->alloys[a].sources;
    if (stored == sources)
        return false;
    stored = sources;
    lib->modified = true;
    return true;
}

int CVDTlAlloyLibrary::FindAlloy(const std::string &name) const
{
    const AlloyLibraryEntry *lib = Current();
    // A name containing a library extension never matches an alloy.
    if (!lib || containsLibraryExtension(name))
        return -1;
    for (int i = 0; i < lib->alloyCount(); ++i)
        if (equalsNoCase(lib->alloyName(i), name))
            return i;
    return -1;
}

void CVDTlAlloyLibrary::NormalizeAlloys()
{
    AlloyLibraryEntry *lib = Current();
    if (!lib)
        return;
    for (auto &a : lib->superAlloys)
        removeLeadingBlanks(a.name);
    for (auto &a : lib->alloys) {
        removeLeadingBlanks(a.name);
        for (auto &e : a.elements) {
            // Negative ranges are raised to 0; super alloy values are not clamped.
            e.min = std::max<std::int16_t>(e.min, 0);
            e.max = std::max<std::int16_t>(e.max, 0);
        }
    }
}

// --- elements ---

std::string CVDTlAlloyLibrary::GetElementSymbol(int slot) const
{
    if (slot < 0 || slot >= kElementSlots)
        return {};
    return fixedFieldText(GetCurrentHeader().symbols[static_cast<std::size_t>(slot)]);
}

int CVDTlAlloyLibrary::FindElement(const std::string &symbol) const
{
    const LIBRARY_HEADER header = GetCurrentHeader();
    // Searches every element slot, ignoring case, and the first match wins.
    for (int i = 0; i < kElementSlots; ++i)
        if (equalsNoCase(fixedFieldText(header.symbols[static_cast<std::size_t>(i)]), symbol))
            return i;
    return -1;
}

void CVDTlAlloyLibrary::ChangeElementList(const LIBRARY_HEADER &header)
{
    AlloyLibraryEntry *lib = Current();
    if (!lib) {
        m_prompter.show(PromptIcon::None, msg::kElementListNotChanged);
        return;
    }
    const LIBRARY_HEADER old = lib->header;
    lib->header = header;
    const int newCount = boundedElementCount(header);
    const int oldCount = boundedElementCount(old);
    // Matches by symbol, not by slot. Old [Fe, Ni] and new [Ni, Cr] give slot 0 the old Ni values
    // and slot 1 zeros.
    auto oldSlotOf = [&](int j) {
        for (int k = 0; k < oldCount; ++k)
            if (sameSymbol(old.symbols[static_cast<std::size_t>(k)], header.symbols[static_cast<std::size_t>(j)]))
                return k;
        return -1;
    };
    for (auto &a : lib->alloys) {
        // A copy is taken first, because slots are rewritten while old values are still being
        // read.
        const ALLOY_RECORD before = a;
        // Only the first newCount slots are rewritten; later slots keep their values.
        for (int j = 0; j < newCount; ++j) {
            const int k = oldSlotOf(j);
            a.elements[static_cast<std::size_t>(j)] = k < 0 ? ELEMENT_RANGE{} : before.elements[static_cast<std::size_t>(k)];
        }
    }
    for (auto &a : lib->superAlloys) {
        const SUPER_ALLOY_RECORD before = a;
        for (int j = 0; j < newCount; ++j) {
            const int k = oldSlotOf(j);
            a.values[static_cast<std::size_t>(j)] = k < 0 ? 0.0f : before.values[static_cast<std::size_t>(k)];
        }
    }
}

// --- exports ---

bool CVDTlAlloyLibrary::ExportTextFile(const std::string &path)
{
    const AlloyLibraryEntry *lib = Current();
    // False when no library is current; otherwise the result of writeLibraryExport.
    return lib && writeLibraryExport(path, formatSourceText(*lib), m_prompter);
}

bool CVDTlAlloyLibrary::ExportExcelFile(const std::string &path)
{
    const AlloyLibraryEntry *lib = Current();
    return lib && writeLibraryExport(path, formatCsvText(*lib), m_prompter);
}
