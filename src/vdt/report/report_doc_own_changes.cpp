// What a save writes of a report window into each record: the hidden flag and the
// user-field values. Save writes the values the user edited since the load or the last
// save, and into a file another program may have saved since then only what the user
// changed in the window, so that it never puts back the window's old copy of what the
// other program wrote. Save As writes the window's copy of every reading into its own
// readings, as the file the window holds gives them.

#include "common/byte_digest.h"
#include "common/paths.h"
#include "common/prompter.h"
#include "common/text.h"
#include "readings/reading_body.h"
#include "readings/reading_walk.h"
#include "vdt/report/cell_text.h"
#include "vdt/report/messages.h"
#include "vdt/report/report_doc.h"
#include "vdt/report/saved_row_match.h"

#include <algorithm>
#include <cstring>
#include <optional>

CReportDoc::SavedRows::Row *CReportDoc::SavedRows::rowFor(std::uint64_t offset, std::span<const std::uint8_t> record)
{
    const auto it = byOffset.find(offset);
    if (bytesMatched && (it == byOffset.end() || byteDigest(record) != it->second.digest)) {
        changedWhileRead = true;
        return nullptr;
    }
    return it != byOffset.end() && it->second.row < rows.size() ? &rows[it->second.row] : nullptr;
}

const CReportDoc::SavedRows::Row *CReportDoc::SavedRows::leaveOut(std::uint64_t offset)
{
    const auto it = byOffset.find(offset);
    if (it == byOffset.end() || it->second.row >= rows.size())
        return nullptr;
    rows[it->second.row].leftOut = true;
    return &rows[it->second.row];
}

CReportDoc::SavedRows CReportDoc::rowsToSave() const
{
    SavedRows rows;
    if (m_list)
        m_list->ForEachRow([&rows](CReportRow &row, bool hidden) {
            SavedRows::Row &saved = rows.rows.emplace_back();
            saved.row = &row;
            saved.hidden = hidden;
        });
    // The list's order is the user's (sorted, moved); the index is the order of the file.
    std::stable_sort(rows.rows.begin(), rows.rows.end(),
                     [](const auto &a, const auto &b) { return a.row->m_nIndex < b.row->m_nIndex; });
    for (std::size_t i = 0; i < rows.rows.size(); ++i)
        rows.byOffset.try_emplace(rows.rows[i].row->m_recordOffset, SavedRows::Record{0, i});
    return rows;
}

CReportDoc::SavedRows CReportDoc::rowsToSaveInto(const std::string &path, bool changedSince, bool versionOne) const
{
    SavedRows rows = rowsToSave();
    rows.byOffset.clear();
    rows.bytesMatched = true;
    // In the file as the window knows it the readings of a key stand in the order the load
    // read them, whatever another window of the file saved into them: the order decides.
    const auto bytesOf = [changedSince](std::uint64_t digest) { return changedSince ? digest : 0; };
    std::vector<ReadingToMatch> shown;
    shown.reserve(rows.rows.size());
    for (const SavedRows::Row &row : rows.rows)
        shown.push_back({rowKeyOf(*row.row), bytesOf(row.row->m_recordDigest)});
    // Every record the save will walk, with its digest; those of this window's readings
    // are matched with its rows, by the key the load gave them: the body's number and stamp
    // (a damaged head may give another number).
    std::vector<ReadingToMatch> records;
    std::vector<std::uint64_t> offsets;
    const auto match = [&](const WalkedRecord &walked, std::uint32_t number, std::span<const std::uint8_t> stamp) {
        ReportRowKey key{static_cast<std::uint16_t>(number), {}};
        std::copy(stamp.begin(), stamp.end(), key.stamp.begin());
        records.push_back({key, bytesOf(rows.byOffset[walked.offset].digest)});
        offsets.push_back(walked.offset);
    };
    const auto visit = [&](const WalkedRecord &walked) {
        rows.byOffset.try_emplace(walked.offset, SavedRows::Record{byteDigest(walked.record), kNoRow});
        // A version-1.0 file's readings are every window's.
        if (versionOne) {
            if (const auto body = ReadingBodyV1View::open(walked.body))
                match(walked, body->number(), body->stamp());
        } else if (m_nReadingType == -1 || walked.head.readingType == static_cast<std::uint8_t>(m_nReadingType)) {
            if (const auto view = ReadingRecordView::open(walked.record))
                match(walked, view->body.number(), view->body.stamp());
        }
        return true;
    };
    if (versionOne)
        walkBodiesV1InFile(path, visit);
    else
        walkRecordsInFile(path, visit);
    const std::vector<std::size_t> taken = matchRecordsToRows(shown, records);
    for (std::size_t r = 0; r < records.size(); ++r)
        rows.byOffset[offsets[r]].row = taken[r];
    return rows;
}

bool CReportDoc::SetHiddenFlag(std::span<std::uint8_t> record, const SavedRows::Row *row) const
{
    if (record.size() < READING_HEAD_SIZE)
        return false;
    // Readings may share a number (numbering restarted after the analyzer's memory was
    // cleared, a second download into the file): each record takes its own row's state.
    // A record the window shows no row for keeps the state its file gave it.
    if (row)
        record[6] = row->hidden ? 1 : 0;
    return record[6] == 1;
}

std::vector<UserFieldEdit> CReportDoc::StoreUserFields(std::span<std::uint8_t> record, const CReportRow &row,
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
    std::vector<UserFieldEdit> unplaced;
    if (everyField) {
        // A row whose texts were never made holds no user fields: its record keeps its bytes.
        const std::size_t fields = std::min(count, row.m_UserFieldNames.size());
        for (std::size_t i = 0; i < fields; ++i) {
            store(entryOf(i), row.m_UserFieldNames[i]);
            if (i < row.m_UserFieldValues.size())
                store(entryOf(i) + kUserFieldTextSize, row.m_UserFieldValues[i]);
        }
        for (const UserFieldEdit &edit : row.m_editedUserFields)
            if (edit.field >= fields || edit.field >= row.m_UserFieldValues.size())
                unplaced.push_back(edit);
        return unplaced;
    }
    // The fields as the reading holds them now: another program may have moved, added or
    // removed fields, or changed their values, since the row was read.
    std::vector<UserFieldRef> fields(count);
    for (std::size_t i = 0; i < count; ++i) {
        fields[i] = view->body.userFieldRef(static_cast<int>(i));
        fields[i].name = trimmedRight(fields[i].name);
    }
    const auto placeOf = [&](const UserFieldEdit &edit) -> std::optional<std::size_t> {
        if (edit.field >= row.m_UserFieldNames.size() || edit.field >= row.m_UserFieldValues.size())
            return std::nullopt;
        const std::string &name = row.m_UserFieldNames[edit.field];
        // The edit of the n-th field of its name goes into the n-th field of that name, and
        // only while that field holds what the edit replaced (or what it writes): otherwise
        // it is another field, or another program's value, and either would be lost.
        const auto sameNameBefore = std::count(row.m_UserFieldNames.begin(),
                                               row.m_UserFieldNames.begin() + edit.field, name);
        std::ptrdiff_t seen = 0;
        for (std::size_t i = 0; i < count; ++i)
            if (fields[i].name == name && seen++ == sameNameBefore)
                return fields[i].value == edit.valueBefore || fields[i].value == row.m_UserFieldValues[edit.field]
                           ? std::optional(i)
                           : std::nullopt;
        return std::nullopt;
    };
    std::vector<std::pair<std::size_t, const std::string *>> edits;
    for (const UserFieldEdit &edit : row.m_editedUserFields) {
        if (const auto at = placeOf(edit))
            edits.emplace_back(*at, &row.m_UserFieldValues[edit.field]);
        else
            unplaced.push_back(edit);
    }
    // Written once every place is known: the fields looked at are the record's own bytes.
    for (const auto &[at, value] : edits)
        store(entryOf(at) + kUserFieldTextSize, *value);
    return unplaced;
}

void CReportDoc::prepareRecord(std::vector<std::uint8_t> &record, std::uint64_t offset, SavedRows &rows,
                               SaveScope scope) const
{
    SavedRows::Row *row = rows.rowFor(offset, record);
    if (record.size() < READING_HEAD_SIZE)
        return;
    // A window of one reading type decides its own readings only; the readings of other
    // types keep what their own windows stored.
    const bool ofThisWindow = m_nReadingType == -1 || record[7] == static_cast<std::uint8_t>(m_nReadingType);
    if (ofThisWindow && (scope != SaveScope::OwnChanges || (row && row->hidden != row->row->m_bHiddenAsSaved)))
        SetHiddenFlag(record, row);
    if (!row || !ofThisWindow)
        return;
    // A reading hidden after its user fields were edited keeps the edit too.
    const bool everyField = scope == SaveScope::WindowCopy;
    if (everyField || !row->row->m_editedUserFields.empty())
        row->unplaced = StoreUserFields(record, *row->row, everyField);
    row->written = true;
    row->writtenDigest = byteDigest(record);
}

bool CReportDoc::noteRowsSaved(const SavedRows &rows, const std::string &target)
{
    int readingsGone = 0;
    std::size_t fieldsGone = 0;
    bool editsLeftOut = false;
    for (const SavedRows::Row &entry : rows.rows) {
        CReportRow &row = *entry.row;
        if (entry.written) {
            row.m_bHiddenAsSaved = entry.hidden;
            row.m_recordDigest = entry.writtenDigest;
        }
        if (entry.unplaced) {
            row.m_editedUserFields = *entry.unplaced;
            fieldsGone += entry.unplaced->size();
        } else if (!row.m_editedUserFields.empty()) {
            // A reading left out was counted where the save said why.
            if (entry.leftOut)
                editsLeftOut = true;
            else
                ++readingsGone;
        }
    }
    if (readingsGone == 0 && fieldsGone == 0)
        return !editsLeftOut;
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
