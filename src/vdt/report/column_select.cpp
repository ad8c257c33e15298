/*
 * Supplies the logic behind the column chooser. ReadColumnSelectNames reads the file's data-field
 * and result names, and BuildColumnSelectItems turns them into check items. The group helpers
 * toggle those items while keeping "Index" and "Time" checked. AcceptColumnSelection then splits
 * the items into shown and hidden names. The items vector is the only state passed between these
 * steps.
 */
#include "vdt/report/column_select.h"

#include "common/prompter.h"
#include "common/text.h"
#include "vdt/report/messages.h"
#include "vdt/report/report_doc.h"
#include "vdt/report/report_settings.h"

#include <algorithm>

ColumnSelectNames ReadColumnSelectNames(const std::string &path, std::int32_t readingType, Prompter &prompter)
{
    ColumnSelectNames names;
    std::vector<std::uint8_t> table;
    if (!ReadFileTable(path, table)) {
        prompter.show(PromptIcon::None, msg::kHeaderPositionIncorrect);
        return names;
    }
    DataFieldTypeLists lists = readDataFieldTableWindow(table, readingType);
    // "Error" is shown only for a specific reading type. The names read before the bad block are
    // moved out either way.
    if (readingType != -1 && lists.status == TableReadStatus::BadBlockStart)
        prompter.show(PromptIcon::None, msg::kError);
    names.dataFields = std::move(lists.dataFields);
    names.results = std::move(lists.results);
    return names;
}

bool isAlwaysCheckedColumn(const std::string &text)
{
    return equalsNoCase(text, "Index") || equalsNoCase(text, "Time");
}

std::vector<ColumnSelectItem> BuildColumnSelectItems(const ColumnSelectNames &names, const CStringArrayEx &excluded,
                                                     const std::vector<std::string> &reportColumns)
{
    std::vector<ColumnSelectItem> items = {
        {"Index", 0, kColumnGroupIndex},        {"Reading No", 1, kColumnGroupReading},
        {"Time", 0, kColumnGroupReading},       {"Duration", 1, kColumnGroupReading},
        {"Type", 1, kColumnGroupReading},       {"Units", 1, kColumnGroupReading},
        {"Sequence", 1, kColumnGroupReading},
    };
    // The excluded list filters data fields only; results are always listed.
    for (const auto &name : names.dataFields)
        if (!excluded.Contains(name))
            items.push_back({name, 2, kColumnGroupDataField});
    for (const auto &name : names.results)
        items.push_back({name, 3, kColumnGroupResult});
    // find_if stops at the first item of a given text, so when a name appears twice, only its
    // first item is checked.
    for (const auto &column : reportColumns) {
        const auto it = std::find_if(items.begin(), items.end(), [&](const auto &item) { return item.text == column; });
        if (it != items.end())
            it->checked = true;
    }
    // This runs after the report's columns are matched, so these two are checked even when the
    // report does not show them.
    for (auto &item : items)
        if (isAlwaysCheckedColumn(item.text))
            item.checked = true;
    return items;
}

bool isGroupChecked(const std::vector<ColumnSelectItem> &items, int group)
{
    // An item of another group passes, so a group with no items counts as checked.
    return std::all_of(items.begin(), items.end(),
                       [group](const auto &item) { return item.group != group || item.checked; });
}

void setGroupChecked(std::vector<ColumnSelectItem> &items, int group, bool checked)
{
    // Unchecking a group leaves "Index" and "Time" checked because of the OR.
    for (auto &item : items)
        if (item.group == group)
            item.checked = checked || isAlwaysCheckedColumn(item.text);
}

bool AcceptColumnSelection(const std::vector<ColumnSelectItem> &items, bool applyGlobal, Profile &profile,
                           Prompter &prompter, CStringArrayEx &shown, CStringArrayEx &hidden)
{
    // Both arrays are refilled from the items in list order. Even on the false return they hold
    // this split, with every name in hidden.
    shown.clear();
    hidden.clear();
    for (const auto &item : items)
        (item.checked ? shown : hidden).push_back(item.text);
    if (shown.empty()) {
        Prompt prompt;
        prompt.icon = PromptIcon::Information;
        prompt.caption = msg::kNoSelectionCaption;
        prompt.text = msg::kSelectAtLeastOneColumn;
        prompter.ask(prompt);
        return false;
    }
    // The global hidden columns are written only once at least one column is shown.
    if (applyGlobal)
        writeGlobalHiddenColumns(profile, hidden);
    return true;
}
