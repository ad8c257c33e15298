// What a save writes of a report window into each record: the hidden flag and the
// user-field values. Save writes the values the user edited since the load or the last
// save, and into a file another program may have saved since then only what the user
// changed in the window, so that it never puts back the window's old copy of what the
// other program wrote. Save As writes the window's copy of every reading into its own
// readings, as the file the window holds gives them.

#include "common/paths.h"
#include "common/prompter.h"
#include "common/text.h"
#include "readings/reading_body.h"
#include "vdt/report/messages.h"
#include "vdt/report/report_doc.h"

#include <algorithm>
#include <cstring>

CReportDoc::SavedRows CReportDoc::rowsToSave() const
{
    SavedRows rows;
    if (!m_list)
        return rows;
    // A reading's row is its first listed one, else its first hidden one.
    m_list->ForEachRow([&rows](CReportRow &row, bool hidden) {
        rows.byReading.try_emplace(rowKeyOf(row), SavedRows::Row{&row, hidden});
    });
    return rows;
}

bool CReportDoc::SetHiddenFlag(std::span<std::uint8_t> record) const
{
    if (record.size() < READING_HEAD_SIZE)
        return false;
    const auto number = static_cast<std::uint16_t>(record[4] | (record[5] << 8));
    const bool hidden = m_list && m_list->hiddenContainsReading(number);
    record[6] = hidden ? 1 : 0;
    return hidden;
}

bool CReportDoc::StoreUserFields(std::span<std::uint8_t> record, const CReportRow &row, bool everyField) const
{
    const auto view = ReadingRecordView::open(record);
    if (!view)
        return false; // a record whose sections lie outside its body keeps its bytes
    const std::size_t section = READING_HEAD_SIZE + view->body.header().userFieldOffset + kUserFieldSectionHeaderSize;
    const std::size_t count = static_cast<std::size_t>(std::max(0, static_cast<int>(view->body.userFieldCount())));
    // A changed text fills its 32 bytes: the text (cut to 31 characters), then zeros, so
    // nothing of the old text stays behind its NUL. A field that already holds the text
    // keeps its bytes.
    auto store = [&record](std::size_t at, const std::string &text) {
        const std::size_t n = std::min<std::size_t>(text.size(), kUserFieldTextSize - 1);
        std::uint8_t *field = record.data() + at;
        if (field[n] == 0 && std::memcmp(field, text.data(), n) == 0)
            return;
        std::memcpy(field, text.data(), n);
        std::memset(field + n, 0, kUserFieldTextSize - n);
    };
    const auto entryOf = [section](std::size_t field) { return section + field * USER_FIELD_ENTRY_SIZE; };
    if (everyField) {
        // A row whose texts were never made holds no user fields: its record keeps its bytes.
        const std::size_t fields = std::min(count, row.m_UserFieldNames.size());
        for (std::size_t i = 0; i < fields; ++i) {
            store(entryOf(i), row.m_UserFieldNames[i]);
            if (i < row.m_UserFieldValues.size())
                store(entryOf(i) + kUserFieldTextSize, row.m_UserFieldValues[i]);
        }
    } else {
        for (const std::uint16_t field : row.m_editedUserFields)
            if (field < count && field < row.m_UserFieldValues.size())
                store(entryOf(field) + kUserFieldTextSize, row.m_UserFieldValues[field]);
    }
    return std::all_of(row.m_editedUserFields.begin(), row.m_editedUserFields.end(), [&](std::uint16_t field) {
        return field < count && field < row.m_UserFieldValues.size();
    });
}

void CReportDoc::prepareRecord(std::vector<std::uint8_t> &record, SavedRows &rows, SaveScope scope) const
{
    if (record.size() < READING_HEAD_SIZE)
        return;
    const SavedRows::Row *row = nullptr;
    if (const auto view = ReadingRecordView::open(record)) {
        ReportRowKey key{view->head.readingNumber, {}};
        std::copy(view->body.stamp().begin(), view->body.stamp().end(), key.stamp.begin());
        if (const auto it = rows.byReading.find(key); it != rows.byReading.end())
            row = &it->second;
    }
    // A window of one reading type decides the hidden flags of its own readings only;
    // the readings of other types keep what their own windows stored.
    if (m_nReadingType == -1 || record[7] == static_cast<std::uint8_t>(m_nReadingType)) {
        if (scope != SaveScope::OwnChanges)
            SetHiddenFlag(record);
        else if (row && row->hidden != row->row->m_bHiddenAsSaved)
            record[6] = row->hidden ? 1 : 0;
    }
    if (!row)
        return;
    rows.found.insert(row->row);
    // A reading hidden after its user fields were edited keeps the edit too.
    const bool everyField = scope == SaveScope::WindowCopy;
    if ((everyField || !row->row->m_editedUserFields.empty()) && StoreUserFields(record, *row->row, everyField))
        rows.stored.insert(row->row);
}

bool CReportDoc::noteRowsSaved(const SavedRows &rows, const std::string &target)
{
    int notStored = 0;
    for (const auto &[key, entry] : rows.byReading) {
        CReportRow &row = *entry.row;
        if (rows.found.contains(&row))
            row.m_bHiddenAsSaved = entry.hidden;
        if (rows.stored.contains(&row))
            row.m_editedUserFields.clear();
        else if (!row.m_editedUserFields.empty())
            ++notStored;
    }
    if (notStored == 0)
        return true;
    // The edits stay, and so does the modified mark: closing asks, and Save As still
    // keeps them.
    m_prompter.show(PromptIcon::Warning, formatText(msg::kEditsNotSaved, notStored, pathForMessage(target).c_str()));
    return false;
}
