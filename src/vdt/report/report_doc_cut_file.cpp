// What Save says of a file another program cut short since the report read it. Save does
// not write into such a file (the readings cut off would be lost for good, and the other
// program's file is not the one the window shows); Save As keeps what the report still
// holds of it, and the message says how much that is. A name table that ends inside one of
// its lists or blocks is cut short as much as a file that ends before it: written back, it
// would lose the names it no longer holds whole.

#include "common/file_identity.h"
#include "common/paths.h"
#include "common/prompter.h"
#include "common/text.h"
#include "readings/data_field_table.h"
#include "vdt/report/held_reading_file.h"
#include "vdt/report/messages.h"
#include "vdt/report/report_doc.h"

bool CReportDoc::tellFileCutShort(const std::string &path) const
{
    if (!m_held)
        return false;
    // Save As writes the name table as the load read it where the file it holds was cut
    // short of it; one too large to keep is gone with the bytes cut off.
    if (m_held->loadedTable().empty() && m_held->cutShort()) {
        m_prompter.show(PromptIcon::Error,
                        formatText(msg::kSaveOfCutFile, pathForMessage(path).c_str(), msg::kSaveAsCannotKeep));
        return true;
    }
    // A file that had no table behind its records when it was read was not cut short of
    // one, and Save As has none to write: the message of any file Save cannot write into.
    const std::optional<FileIdentity> held = fileIdentityOf(m_held->descriptor());
    if (m_held->loadedTable().empty() && (!held || held->size <= m_held->recordsEnd()))
        return false;
    // The readings Save As writes: those whose records still hold what the load read.
    int shown = 0;
    int kept = 0;
    std::vector<std::uint8_t> bytes;
    for (const HeldReadingFile::Record &record : m_held->records()) {
        if (!record.shown)
            continue;
        ++shown;
        if (m_held->readRecord(record, bytes))
            ++kept;
    }
    const std::string keeps = kept == shown ? std::string(msg::kSaveAsKeepsEveryReading)
        : kept == 0                         ? std::string(msg::kNoReadingLeft)
        : kept == 1                         ? std::string(msg::kSaveAsKeepsReading)
                                            : formatText(msg::kSaveAsKeepsReadings, kept);
    m_prompter.show(PromptIcon::Error, formatText(msg::kSaveOfCutFile, pathForMessage(path).c_str(), keeps.c_str()));
    return true;
}

bool IsTableCutShort(std::span<const std::uint8_t> table)
{
    return readDataFieldTable(table).status == TableReadStatus::Truncated;
}

bool CReportDoc::tableCutShort(std::span<const std::uint8_t> table) const
{
    if (!IsTableCutShort(table))
        return false;
    const bool readSo = m_held && !m_held->cutShort() && IsTableCutShort(m_held->loadedTable());
    return !readSo;
}
