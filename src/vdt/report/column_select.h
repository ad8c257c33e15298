#pragma once
// The choices of "Customize Report": which columns a report shows and in which order. The
// dialog lists the fixed columns, then the file's data fields and results for the
// report's reading type, checks those the report shows, and at OK hands back the checked
// names in list order (and the unchecked ones, which become the file's hidden columns).

#include "common/string_arrays.h"
#include "readings/data_field_table.h"

#include <cstdint>
#include <string>
#include <vector>

class Profile;
class Prompter;

// The group of an item decides its icon and which "Selection" box checks it.
enum ColumnGroup : int {
    kColumnGroupIndex = 0,     // "Index" alone
    kColumnGroupReading = 1,   // the fixed fields of every reading
    kColumnGroupDataField = 2, // the file's data fields
    kColumnGroupResult = 3,    // the file's results
};
// The icons: 0 permanent fields, 1 reading fields, 2 data fields, 3 results.
struct ColumnSelectItem {
    std::string text;
    int image = 0;
    int group = kColumnGroupIndex;
    bool checked = false;
};

// The data-field and result names the file's "VDTH" table gives the reading type (-1:
// the all-types lists). "Header position incorrect" when the table is not where the
// header says (no names), "Error" at a type block that does not start right (the names
// read before it stay).
struct ColumnSelectNames {
    NameList dataFields;
    NameList results;
};
ColumnSelectNames ReadColumnSelectNames(const std::string &path, std::int32_t readingType, Prompter &prompter);

// The fixed items, then the data fields (except the excluded names) and the results,
// each checked when the report shows it; "Index" and "Time" always checked.
std::vector<ColumnSelectItem> BuildColumnSelectItems(const ColumnSelectNames &names, const CStringArrayEx &excluded,
                                                     const std::vector<std::string> &reportColumns);
// Items that may never be unchecked.
bool isAlwaysCheckedColumn(const std::string &text);
// Every item of the group is checked (a group without items counts as checked).
bool isGroupChecked(const std::vector<ColumnSelectItem> &items, int group);
// Checks or unchecks every item of the group; "Index" and "Time" stay checked.
void setGroupChecked(std::vector<ColumnSelectItem> &items, int group, bool checked);

// OK: the checked names and the others, in list order. False (after "Please Select
// Atleast one Column") when nothing is checked. With applyGlobal the unchecked names
// become the columns hidden in every report.
bool AcceptColumnSelection(const std::vector<ColumnSelectItem> &items, bool applyGlobal, Profile &profile,
                           Prompter &prompter, CStringArrayEx &shown, CStringArrayEx &hidden);
