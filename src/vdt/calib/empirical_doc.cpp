/*
 * Holds an empirical calibration document: the calibration tables' image, the current and saved
 * element entries, the analyzer's name table and the settings. OnOpenDocument reads the file, and
 * Deserialize parses it into locals before replacing anything; OnSaveDocument writes Serialize's
 * bytes through saveDocumentFile. AddElement, UpdateSaved and RestoreFromSaved keep the entries in
 * step with the saved entries: a new entry takes its record from the saved entries, then from the
 * tables, then from DefaultRecord. Region limits live inside each entry's raw record at fixed
 * offsets.
 */
#include "vdt/calib/empirical_doc.h"

#include "common/atomic_file.h"
#include "common/document_save.h"
#include "common/byte_reader.h"
#include "common/byte_writer.h"
#include "common/paths.h"
#include "common/prompter.h"
#include "common/text.h"
#include "readings/archive_string.h"
#include "vdt/calib/calibration_dll_exports.h"
#include "vdt/calib/element_energies.h"
#include "vdt/calib/messages.h"

#include <algorithm>
#include <filesystem>

namespace {

// The smallest entry a file can hold: number, record, two empty texts and the flag.
constexpr std::size_t kSmallestEntry = 4 + kCalTableRecordSize + 1 + 1 + 4;
constexpr char kUntitled[] = "Untitled";

std::int32_t limitAt(const CalTableRecord &record, std::size_t offset)
{
    std::uint32_t value = 0;
    readU32At(record, offset, value);
    return static_cast<std::int32_t>(value);
}

void setLimitAt(CalTableRecord &record, std::size_t offset, std::int32_t limit)
{
    // Bytes are written low byte first: 820 (0x334) gives 0x34, 0x03, 0, 0; a negative limit keeps
    // its two's-complement bits through the unsigned cast.
    for (std::size_t b = 0; b < 4; ++b)
        record[offset + b] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(limit) >> (8 * b));
}

std::string fileTitle(const std::string &path)
{
    // Only the file name, without its folder, becomes the window title.
    return std::filesystem::path(path).filename().string();
}

} // namespace

// --- entries ---

std::int32_t CEmpElement::low() const
{
    return limitAt(record, kElementDataLowOffset);
}

std::int32_t CEmpElement::high() const
{
    return limitAt(record, kElementDataHighOffset);
}

void CEmpElement::setLow(std::int32_t limit)
{
    setLimitAt(record, kElementDataLowOffset, limit);
}

void CEmpElement::setHigh(std::int32_t limit)
{
    setLimitAt(record, kElementDataHighOffset, limit);
}

bool CEmpElementList::Contains(int number) const
{
    // Entries are matched by number only; symbols are not compared.
    return std::any_of(m_Current.begin(), m_Current.end(), [number](const CEmpElement &e) { return e.number == number; });
}

void CEmpElementList::Remove(int number)
{
    // Only the first entry with the number is removed.
    const auto at =
        std::find_if(m_Current.begin(), m_Current.end(), [number](const CEmpElement &e) { return e.number == number; });
    if (at != m_Current.end())
        m_Current.erase(at);
}

bool CEmpElementList::FindSaved(const std::string &symbol, CEmpElement &entry) const
{
    // The comparison is exact and case-sensitive, and the copy takes every field, the number and
    // the flag included.
    for (const CEmpElement &saved : m_Saved) {
        if (saved.symbol == symbol) {
            entry = saved;
            return true;
        }
    }
    return false;
}

// --- the document ---

CEmpiricalDoc::CEmpiricalDoc(Prompter &prompter, std::string startupFolder)
    : m_Prompter(prompter), m_strStartupFolder(std::move(startupFolder))
{
}

void CEmpiricalDoc::LoadElementNames()
{
    // A missing table is reported by its loader; the document opens with no names.
    m_ElementNames.Load(elementNamesPath(m_strStartupFolder), m_strStartupFolder, m_Prompter);
}

bool CEmpiricalDoc::OnNewDocument()
{
    SetTitle(kUntitled);
    LoadElementNames();
    // m_bNew tells OnInitDialog to keep its defaults instead of restoring saved choices.
    m_bNew = true;
    return true;
}

bool CEmpiricalDoc::OnOpenDocument(const std::string &path)
{
    std::string contents;
    std::string error;
    if (!readWholeFile(path, contents, error)) {
        m_Prompter.show(PromptIcon::Error,
                        formatText(msg::kEmpiricalFileNotOpened, pathForMessage(path).c_str(), error.c_str()));
        return false;
    }
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(contents.data());
    // Deserialize replaces the document only on success, so an unreadable file leaves it as it
    // was.
    if (!Deserialize(std::span<const std::uint8_t>(bytes, contents.size()), error)) {
        m_Prompter.show(PromptIcon::Error,
                        formatText(msg::kEmpiricalFileUnreadable, pathForMessage(path).c_str(), error.c_str()));
        return false;
    }
    // The bytes are remembered with the path in m_File, which saveDocumentFile is given on a later
    // save.
    m_File.Remember(path, std::span<const std::uint8_t>(bytes, contents.size()));
    SetPathName(path);
    SetTitle(fileTitle(path));
    SetModifiedFlag(false);
    // The name table is read after parsing, and m_bNew false makes OnInitDialog restore the file's
    // choices.
    LoadElementNames();
    m_bNew = false;
    return true;
}

bool CEmpiricalDoc::OnSaveDocument(const std::string &path)
{
    // Over its own file, what another program saved there since is not replaced unasked.
    const std::vector<std::uint8_t> bytes = Serialize();
    const DocumentSaveResult saved = saveDocumentFile(m_File, path, bytes, m_Prompter);
    // Only a Failed outcome shows this message; any other outcome that is not Saved returns false
    // silently.
    if (saved.outcome == DocumentSaved::Failed)
        m_Prompter.show(PromptIcon::Error,
                        formatText(msg::kEmpiricalFileNotSaved, pathForMessage(path).c_str(), saved.error.c_str()));
    if (saved.outcome != DocumentSaved::Saved)
        return false;
    SetPathName(path);
    SetTitle(fileTitle(path));
    SetModifiedFlag(false);
    return true;
}

std::vector<std::uint8_t> CEmpiricalDoc::Serialize() const
{
    // Only a capacity hint; the writer's size follows what is written.
    ByteWriter w(kCalTableHeaderSize + kCalTableImageSize + 1024);
    // Layout: serial, header, image, entry count, the entries, source code, base mode name, user
    // mode name; Deserialize reads them in this order.
    writeArchiveString(w, m_Settings.serialNumber);
    w.bytes(m_CalTables.header());
    w.bytes(m_CalTables.image());
    const auto &entries = m_ElementList.current();
    w.i32(static_cast<std::int32_t>(entries.size()));
    for (const CEmpElement &entry : entries) {
        w.i32(entry.number);
        w.bytes(entry.record);
        writeArchiveString(w, entry.symbol);
        writeArchiveString(w, entry.equation);
        w.i32(entry.compton);
    }
    // The settings' source code is written, not the document's m_nSource.
    w.i32(m_Settings.sourceCode);
    writeArchiveString(w, m_Settings.baseModeName);
    writeArchiveString(w, m_Settings.userModeName);
    return w.take();
}

bool CEmpiricalDoc::Deserialize(std::span<const std::uint8_t> bytes, std::string &reason)
{
    ByteReader r(bytes);
    CEmpSettings settings;
    CCalTableImage tables;
    std::vector<CEmpElement> entries;
    const auto cutShort = [&reason] {
        reason = msg::kEmpiricalFileCutShort;
        return false;
    };

    if (!readArchiveString(r, settings.serialNumber))
        return cutShort();
    const auto header = r.bytes(kCalTableHeaderSize);
    const auto image = r.bytes(kCalTableImageSize);
    const std::int32_t count = r.i32();
    // Each entry needs at least kSmallestEntry bytes, so a count above remaining / kSmallestEntry
    // cannot fit, and it is refused before the loop runs.
    if (!r.ok() || count < 0 || std::size_t(count) > r.remaining() / kSmallestEntry)
        return cutShort();
    // The header and image are copied only after the count check has passed.
    std::copy(header.begin(), header.end(), tables.header().begin());
    std::copy(image.begin(), image.end(), tables.image().begin());
    for (std::int32_t i = 0; i < count; ++i) {
        CEmpElement entry;
        entry.number = r.i32();
        const auto record = r.bytes(kCalTableRecordSize);
        std::copy(record.begin(), record.end(), entry.record.begin());
        if (!readArchiveString(r, entry.symbol) || !readArchiveString(r, entry.equation))
            return cutShort();
        entry.compton = r.i32();
        if (!r.ok())
            return cutShort();
        entries.push_back(std::move(entry));
    }
    settings.sourceCode = r.i32();
    if (!readArchiveString(r, settings.baseModeName) || !readArchiveString(r, settings.userModeName))
        return cutShort();

    // Tables that do not fit their image count as not read; the file opens all the same.
    tables.RebuildPointers();
    // Everything is committed only here; the fresh CEmpElementList leaves the saved entries empty.
    m_Settings = std::move(settings);
    m_CalTables = std::move(tables);
    m_ElementList = CEmpElementList();
    m_ElementList.current() = std::move(entries);
    return true;
}

CalTableRecord CEmpiricalDoc::DefaultRecord(const std::string &symbol)
{
    // A symbol missing from the table gives the zero row, so both limits become 0.
    const DEFAULT_ELEMENT row = LookupDefaultElement(symbol);
    CEmpElement entry;
    // Only the two limits are set; the rest of the record keeps CEmpElement's defaults.
    entry.setLow(regionLimitOf(row.regionLow));
    entry.setHigh(regionLimitOf(row.regionHigh));
    return entry.record;
}

void CEmpiricalDoc::AddElement(int number)
{
    // A number already present is ignored, so repeated calls never duplicate an entry.
    if (m_ElementList.Contains(number))
        return;
    CEmpElement entry;
    entry.number = number;
    // The number is narrowed to a byte: 300 looks up 44. The symbol is empty when the name table
    // lacks the number.
    entry.symbol = m_ElementNames.GetElementSymbol(static_cast<std::uint8_t>(number));
    // FindSaved copies the whole saved entry over this one, the number included; the compton flag
    // is reset below.
    if (!m_ElementList.FindSaved(entry.symbol, entry) &&
        !m_CalTables.GetElementRecord(m_nBaseMode, m_nSource, entry.symbol, entry.record, m_Prompter))
        entry.record = DefaultRecord(entry.symbol);
    entry.compton = 0;
    m_ElementList.Add(entry);
}

void CEmpiricalDoc::UpdateSaved(const CEmpElement &entry)
{
    bool found = false;
    // Every saved entry with the symbol is updated, not only the first; their number and symbol
    // are kept.
    for (CEmpElement &saved : m_ElementList.saved()) {
        if (saved.symbol != entry.symbol)
            continue;
        saved.compton = entry.compton;
        saved.equation = entry.equation;
        saved.record = entry.record;
        found = true;
    }
    if (!found)
        m_ElementList.saved().push_back(entry);
}

bool CEmpiricalDoc::RestoreFromSaved(const std::string &symbol, CEmpElement &entry) const
{
    for (const CEmpElement &saved : m_ElementList.saved()) {
        if (saved.symbol == symbol) {
            // Only the flag, the equation and the record are copied; the caller's number and
            // symbol stay.
            entry.compton = saved.compton;
            entry.equation = saved.equation;
            entry.record = saved.record;
            return true;
        }
    }
    return false;
}
