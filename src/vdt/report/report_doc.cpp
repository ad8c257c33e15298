/*
 * Opens a reading file for a report window and builds its column list. OnOpenDocument checks the
 * header's version, reads the name table (through the table offset, or for version 1.0 by walking
 * the record bodies), and then puts the visible columns into the list's column names: fixed ones
 * first, then Units and Sequence, then data fields and results. Three lists decide what is left
 * out: the file's hidden list, the global hidden list, and the run-wide excluded list.
 * SetReportList must come before opening, or every open and column call does nothing. LoadReadings
 * later picks the row reader by the same version float.
 */
#include "vdt/report/report_doc.h"

#include "common/byte_reader.h"
#include "common/file_reader.h"
#include "common/profile.h"
#include "common/prompter.h"
#include "common/text.h"
#include "readings/data_field_table.h"
#include "readings/mode_names.h"
#include "readings/reading_records.h"
#include "readings/reading_walk.h"
#include "vdt/framework/messages.h"
#include "vdt/report/held_reading_file.h"
#include "vdt/report/messages.h"
#include "vdt/report/reading_file_digest.h"
#include "vdt/report/report_settings.h"

#include <algorithm>
#include <cstring>

namespace {
// Starts at 0, which is what the caller gets if readF32At leaves it unset.
float floatAt(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    float value = 0;
    readF32At(bytes, offset, value);
    return value;
}
} // namespace

// Reads the fixed header, takes the 32-bit table offset from it, and reads from there to the end
// of the file. The table is cleared first, so a failed open leaves it empty.
bool ReadFileTable(const std::string &path, std::vector<std::uint8_t> &table)
{
    FileReader file;
    std::string error;
    std::vector<std::uint8_t> header(kReadingFileHeaderOffset + READING_FILE_HEADER_SIZE);
    table.clear();
    if (!file.open(path, error) || !file.readExact(header))
        return false;
    std::uint32_t tableOffset = 0;
    readU32At(header, kTableOffsetFileOffset, tableOffset);
    return file.readToEnd(tableOffset, table) && isTableSignature(table);
}

// A function-local static: one list for the whole run, shared by every document and built on first
// use.
CStringArrayEx &g_ExcludedNames()
{
    static CStringArrayEx names;
    return names;
}

// Contains keeps "Ezero" from being added again for each document. A one-character separator gets
// a space on each side ("+" becomes " + "); longer ones stay as they are. ShowLOD defaults to 0.
CReportDoc::CReportDoc(Profile &profile, Prompter &prompter) : m_profile(profile), m_prompter(prompter)
{
    // Each document used to add another copy; one is enough for the look-ups.
    if (!g_ExcludedNames().Contains("Ezero"))
        g_ExcludedNames().push_back("Ezero");
    m_GlobalHidden = readGlobalHiddenColumns(m_profile);
    const std::string sign = GetValueSeparator(m_profile);
    m_strSeparator = sign.size() == 1 ? " " + sign + " " : sign;
    m_nShowLOD = m_profile.getInt("General", "ShowLOD", 0);
}

CReportDoc::~CReportDoc()
{
    // The rows' builder may outlive the document: it no longer asks it about writes.
    if (m_held)
        m_held->setOwnWriteTest({});
}

void CReportDoc::SplitNameList(const std::string &text, CStringArrayEx &into)
{
    for (auto &name : splitNameList(text))
        into.push_back(std::move(name));
}

// Each name goes in at the front, so the final order is the reverse of the loop: Index, Reading
// No, Time, Duration, then any names already there.
void CReportDoc::OnNewDocument()
{
    if (!m_list)
        return;
    auto &names = m_list->columnNames();
    for (const char *name : {"Duration", "Time", "Reading No", "Index"})
        names.insert(names.begin(), name);
}

// Returns 1 whether or not a list is set.
int CReportDoc::AddViewColumns(const CStringArrayEx &names)
{
    if (m_list)
        m_list->columnNames().insert(m_list->columnNames().end(), names.begin(), names.end());
    return 1;
}

bool CReportDoc::OnOpenDocument(const REPORT_OPEN_REQUEST &request)
{
    if (!m_list)
        return false;
    m_nReadingType = request.readingType;
    SetPathName(request.path);

    FileReader file;
    std::string error;
    if (!file.open(request.path, error)) {
        m_prompter.show(PromptIcon::Error, formatText(msg::kFileCouldNotBeOpened, error.c_str()));
        return false;
    }
    std::vector<std::uint8_t> header(kReadingFileHeaderSize);
    if (!file.readExact(header)) {
        m_prompter.show(PromptIcon::None, msg::kFileTruncated);
        return false;
    }
    file.close();
    m_fVersion = floatAt(header, 0);
    // Only versions 1.0, 4.0 and 5.0 are accepted.
    if (m_fVersion != 1.0f && m_fVersion != 4.0f && m_fVersion != 5.0f) {
        m_prompter.show(PromptIcon::None, msg::kNotValidVdtFile);
        return false;
    }
    // A second float in the header chooses the table reader: anything other than 1.0 reads the
    // table through the header's offset.
    if (floatAt(header, kHeaderVersionFileOffset) != 1.0f) {
        if (!ReadFieldTable(m_nReadingType)) {
            m_prompter.show(PromptIcon::None, msg::kFileNotProperlyStored);
            return false;
        }
    } else if (ReadFieldTableV1() == 200) {
        return false;
    }

    // Taken before a Yes below empties the list, so it records what the file held.
    m_FileHiddenAsSaved = m_FileHidden;
    // Asks by default (1), and only when some column would be hidden.
    if (m_profile.getInt("General", "PromptForHiddenCols", 1) != 0 && HasHiddenColumns()) {
        const PromptAnswer answer = m_prompter.ask(PromptIcon::Question, PromptButtons::YesNo, msg::kViewHiddenFields);
        // Yes clears both lists for this document only, so every column shows.
        if (answer == PromptAnswer::Yes) {
            m_FileHidden.clear();
            m_GlobalHidden.clear();
        } else if (answer != PromptAnswer::No) {
            m_prompter.show(PromptIcon::None, msg::kUnexpectedResult);
        }
    }

    auto hidden = [this](const std::string &name) {
        return m_FileHidden.Contains(name) || m_GlobalHidden.Contains(name);
    };
    auto &names = m_list->columnNames();
    // Each putFirst goes to the front, so the order becomes Index, Reading No, Time, Type,
    // Duration. With Type hidden it is Index, Reading No, Time, Duration. Time and Index are never
    // left out.
    auto putFirst = [&names](const char *name) { names.insert(names.begin(), name); };
    if (!hidden("Duration"))
        putFirst("Duration");
    if (!hidden("Type"))
        putFirst("Type");
    putFirst("Time");
    if (!hidden("Reading No"))
        putFirst("Reading No");
    putFirst("Index");
    if (!hidden("Units"))
        names.push_back("Units");
    if (!hidden("Sequence"))
        names.push_back("Sequence");
    // Data fields come before results, and excluded names never become columns.
    for (const auto *list : {&m_DataFields, &m_Results})
        for (const auto &name : *list)
            if (!m_FileHidden.Contains(name) && !g_ExcludedNames().Contains(name) && !m_GlobalHidden.Contains(name))
                names.push_back(name);

    SetReportTitle(titleFor(request.path));
    return true;
}

std::string CReportDoc::titleFor(const std::string &path) const
{
    // -1 is the all-types window, titled by its path alone; any other type gets "path : type
    // name".
    if (m_nReadingType == -1)
        return path;
    return path + " : " + CModeNames().GetReadingTypeName(m_nReadingType);
}

bool CReportDoc::ReadFieldTable(std::int32_t readingType)
{
    std::vector<std::uint8_t> table;
    if (!ReadFileTable(GetPathName(), table)) {
        m_prompter.show(PromptIcon::None, msg::kHeaderPositionIncorrect);
        return false;
    }
    // Tables larger than kMaxReadingTableSize are not kept, and m_tableAtOpening stays empty.
    if (table.size() <= kMaxReadingTableSize)
        m_tableAtOpening = table;
    auto take = [](const NameList &from, CStringArrayEx &into) { into.insert(into.end(), from.begin(), from.end()); };
    // A window of one type takes the lists of its own type block; another type's blocks
    // are passed over. A table cut short ends the search with what was read.
    const DataFieldTypeLists lists = readDataFieldTableWindow(table, readingType);
    // The bad-block message is shown only for a one-type window. The lists read so far are still
    // taken, and the result is true.
    if (readingType != -1 && lists.status == TableReadStatus::BadBlockStart)
        m_prompter.show(PromptIcon::None, msg::kError585);
    take(lists.dataFields, m_DataFields);
    take(lists.results, m_Results);
    take(lists.hidden, m_FileHidden);
    return true;
}

// Returns 200 (after the message) when the file cannot be read or is not version 1.0. Otherwise it
// returns 1, even when no table was found and the lists stay empty.
int CReportDoc::ReadFieldTableV1()
{
    FileReader file;
    std::string error;
    std::vector<std::uint8_t> header(kReadingFileHeaderSize);
    if (!file.open(GetPathName(), error) || !file.readExact(header) || floatAt(header, 0) != 1.0f) {
        m_prompter.show(PromptIcon::Information, msg::kInvalidVdtFileV1);
        return 200;
    }
    file.close();
    // The bodies are walked by their lengths only; their contents are the loading's.
    const WalkResult walk = walkBodiesV1InFile(GetPathName(), [](const WalkedRecord &) { return true; });
    std::vector<std::uint8_t> table;
    // The table is read only when the walk stopped at its signature; its size is the file size
    // minus that offset.
    if (walk.stop == WalkStop::TableSignature && file.open(GetPathName(), error) && file.seek(walk.offset)) {
        table.resize(static_cast<std::size_t>(file.size() - walk.offset));
        file.readExact(table);
        const DataFieldTableV1Contents contents = readDataFieldTableV1(table);
        auto take = [](const NameList &from, CStringArrayEx &into) { into.insert(into.end(), from.begin(), from.end()); };
        take(contents.dataFields, m_DataFields);
        take(contents.results, m_Results);
        take(contents.hidden, m_FileHidden);
        // The list lasts the whole run: a file opened again adds nothing new to it.
        for (const auto &name : contents.excluded)
            if (!g_ExcludedNames().Contains(name))
                g_ExcludedNames().push_back(name);
    }
    return 1;
}

bool CReportDoc::HasHiddenColumns() const
{
    auto hidden = [this](const std::string &name) {
        return m_FileHidden.Contains(name) || m_GlobalHidden.Contains(name);
    };
    // Time and Index are not checked, because they are always shown.
    for (const char *name : {"Duration", "Type", "Reading No", "Units", "Sequence"})
        if (hidden(name))
            return true;
    for (const auto *list : {&m_DataFields, &m_Results})
        for (const auto &name : *list)
            if (hidden(name))
                return true;
    return false;
}

void CReportDoc::LoadReadings(const FileWorkHooks &hooks, int rowsShownAtOnce)
{
    // Read again on every load, so a profile change applies at the next reload.
    m_nLoadHiddenRxs = m_profile.getInt("General", "LoadHiddenRxs", 0);
    auto file = std::make_shared<HeldReadingFile>(GetPathName());
    if (!file->ok())
        return;
    std::vector<std::uint8_t> header(kReadingFileHeaderSize);
    const std::size_t headerBytes = readAt(file->descriptor(), 0, header);
    // Fewer than 4 bytes cannot hold the version float.
    if (headerBytes < 4)
        return;
    const float version = floatAt(header, 0);
    // Version 1.0 uses the version-1 reader and 4.0 or higher the other one; any other version
    // loads no rows.
    if (version == 1.0f)
        ReadReadings(file, header, true, hooks, rowsShownAtOnce);
    else if (version >= 4.0f)
        ReadReadings(file, header, false, hooks, rowsShownAtOnce);
}

void CReportDoc::SaveColumnOrder(const std::vector<std::int32_t> &order)
{
    // An empty order leaves the stored order as it was.
    if (order.empty())
        return;
    ByteWriter w;
    // Each index is written in turn, so {2,0,1} stores a count of 3 and three 32-bit values.
    for (const auto index : order)
        w.i32(index);
    m_profile.setInt("ColumnOrder", "ColumnCount", static_cast<int>(order.size()));
    m_profile.setBinary("ColumnOrder", "theOrder", w.take());
}
