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
#include "vdt/report/cell_text.h"
#include "vdt/report/messages.h"
#include "vdt/report/report_doc.h"

#include <algorithm>
#include <cstring>
#include <optional>

const CReportDoc::SavedRows::Row *CReportDoc::SavedRows::take(const ReportRowKey &key)
{
    const auto it = byReading.find(key);
    if (it == byReading.end())
        return nullptr;
    Chain &chain = it->second;
    while (chain.next < chain.rows.size() && chain.rows[chain.next].passedOver)
        ++chain.next;
    return chain.next < chain.rows.size() ? &chain.rows[chain.next++] : nullptr;
}

void CReportDoc::SavedRows::passOver(std::uint64_t recordOffset)
{
    if (const auto it = byOffset.find(recordOffset); it != byOffset.end())
        byReading[it->second.first].rows[it->second.second].passedOver = true;
}

CReportDoc::SavedRows CReportDoc::rowsToSave() const
{
    SavedRows rows;
    if (!m_list)
        return rows;
    std::vector<std::pair<CReportRow *, bool>> all;
    m_list->ForEachRow([&all](CReportRow &row, bool hidden) { all.emplace_back(&row, hidden); });
    // The list's order is the user's (sorted, moved); the index is the order of the file.
    std::stable_sort(all.begin(), all.end(),
                     [](const auto &a, const auto &b) { return a.first->m_nIndex < b.first->m_nIndex; });
    for (const auto &[row, hidden] : all)
        rows.byReading[rowKeyOf(*row)].rows.push_back({row, hidden});
    for (const auto &[key, chain] : rows.byReading)
        for (std::size_t i = 0; i < chain.rows.size(); ++i)
            rows.byOffset.try_emplace(chain.rows[i].row->m_recordOffset, key, i);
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

std::vector<std::uint16_t> CReportDoc::StoreUserFields(std::span<std::uint8_t> record, const CReportRow &row,
                                                       bool everyField) const
{
    const auto view = ReadingRecordView::open(record);
    if (!view)
        return row.m_editedUserFields; // a record whose sections lie outside its body keeps its bytes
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
    std::vector<std::uint16_t> unplaced;
    if (everyField) {
        // A row whose texts were never made holds no user fields: its record keeps its bytes.
        const std::size_t fields = std::min(count, row.m_UserFieldNames.size());
        for (std::size_t i = 0; i < fields; ++i) {
            store(entryOf(i), row.m_UserFieldNames[i]);
            if (i < row.m_UserFieldValues.size())
                store(entryOf(i) + kUserFieldTextSize, row.m_UserFieldValues[i]);
        }
        for (const std::uint16_t field : row.m_editedUserFields)
            if (field >= fields || field >= row.m_UserFieldValues.size())
                unplaced.push_back(field);
        return unplaced;
    }
    // The names as the reading holds them now: another program may have moved, added or
    // removed fields since the row was read.
    std::vector<std::string_view> names(count);
    for (std::size_t i = 0; i < count; ++i)
        names[i] = trimmedRight(view->body.userFieldRef(static_cast<int>(i)).name);
    const auto placeOf = [&](std::uint16_t field) -> std::optional<std::size_t> {
        if (field >= row.m_UserFieldNames.size() || field >= row.m_UserFieldValues.size())
            return std::nullopt;
        const std::string &name = row.m_UserFieldNames[field];
        // The edit of the n-th field of its name goes into the n-th field of that name.
        const auto sameNameBefore = std::count(row.m_UserFieldNames.begin(),
                                               row.m_UserFieldNames.begin() + field, name);
        std::ptrdiff_t seen = 0;
        for (std::size_t i = 0; i < count; ++i)
            if (names[i] == name && seen++ == sameNameBefore)
                return i;
        return std::nullopt;
    };
    std::vector<std::pair<std::size_t, const std::string *>> edits;
    for (const std::uint16_t field : row.m_editedUserFields) {
        if (const auto at = placeOf(field))
            edits.emplace_back(*at, &row.m_UserFieldValues[field]);
        else
            unplaced.push_back(field);
    }
    // Written once every place is known: the names looked at are the record's own bytes.
    for (const auto &[at, value] : edits)
        store(entryOf(at) + kUserFieldTextSize, *value);
    return unplaced;
}

void CReportDoc::prepareRecord(std::vector<std::uint8_t> &record, SavedRows &rows, SaveScope scope) const
{
    if (record.size() < READING_HEAD_SIZE)
        return;
    // A window of one reading type decides its own readings only; the readings of other
    // types keep what their own windows stored.
    const bool ofThisWindow = m_nReadingType == -1 || record[7] == static_cast<std::uint8_t>(m_nReadingType);
    const SavedRows::Row *row = nullptr;
    if (const auto view = ReadingRecordView::open(record); view && ofThisWindow) {
        ReportRowKey key{view->head.readingNumber, {}};
        std::copy(view->body.stamp().begin(), view->body.stamp().end(), key.stamp.begin());
        row = rows.take(key);
    }
    if (ofThisWindow) {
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
    if (everyField || !row->row->m_editedUserFields.empty())
        rows.stored[row->row] = StoreUserFields(record, *row->row, everyField);
}

bool CReportDoc::noteRowsSaved(const SavedRows &rows, const std::string &target)
{
    int readingsGone = 0;
    std::size_t fieldsGone = 0;
    for (const auto &[key, chain] : rows.byReading) {
        for (const SavedRows::Row &entry : chain.rows) {
            CReportRow &row = *entry.row;
            if (rows.found.contains(&row))
                row.m_bHiddenAsSaved = entry.hidden;
            if (const auto it = rows.stored.find(&row); it != rows.stored.end()) {
                row.m_editedUserFields = it->second;
                fieldsGone += it->second.size();
            } else if (!row.m_editedUserFields.empty()) {
                ++readingsGone;
            }
        }
    }
    if (readingsGone == 0 && fieldsGone == 0)
        return true;
    // The edits stay, and so does the modified mark: closing asks, and Save As still
    // keeps them.
    const std::string shown = pathForMessage(target);
    std::vector<std::string> lines;
    if (readingsGone > 0)
        lines.push_back(readingsGone == 1 ? formatText(msg::kEditNotSaved, shown.c_str())
                                          : formatText(msg::kEditsNotSaved, readingsGone, shown.c_str()));
    if (fieldsGone > 0)
        lines.push_back(fieldsGone == 1 ? formatText(msg::kFieldEditNotSaved, shown.c_str())
                                        : formatText(msg::kFieldEditsNotSaved, static_cast<int>(fieldsGone),
                                                     shown.c_str()));
    std::string text = lines[0];
    for (std::size_t i = 1; i < lines.size(); ++i)
        text += "\n" + lines[i];
    m_prompter.show(PromptIcon::Warning, text);
    return false;
}
