#pragma once
// The rows of the download's reading list: each reading's kind and icon, the type filters
// and how check marks spread over selected rows.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// --- kinds and icons of the list rows ---

// Icons in list-image order: reading, teach, super teach, custom, precision teach.
enum ReadingListIcon : int {
    kIconReading = 0,
    kIconTeach = 1,
    kIconSuperTeach = 2,
    kIconCustom = 3,
    kIconPrecTeach = 4,
};
inline constexpr int kReadingListIconCount = 5;

struct ReadingKind {
    const char *kind;
    int icon;
};

// "Teach", "SuperTeach", "DerorOvizPrecTeach", "Custom", "Reading" or "Unknown".
ReadingKind GetReadingKind(std::uint16_t modeId);

// --- type filters ---

enum ReadingFilter : int {
    kFilterAll = 0,
    kFilterPaint,
    kFilterSoil,
    kFilterAlloy,
    kFilterFilter,
    kFilterShutterCal,
    kFilterTeach,
    kFilterMatch,
    kFilterPlastic,
    kFilterPrec,
    kFilterSuperTeach,
};
inline constexpr int kReadingFilterCount = 11;

// The check box's label ("SOIL/BULK") and the reading-type name it matches ("SOIL";
// empty for ALL, which matches every row).
const char *ReadingFilterLabel(int filter);
const char *ReadingFilterTypeName(int filter);

// Sets the check of every row the filter matches to state; rows of other types keep
// theirs. typeNames and checks run in step, one per row.
void ApplyReadingFilter(int filter, bool state, const std::vector<std::string> &typeNames,
                        std::vector<bool> &checks);

// A row's check box changed to state: every selected row follows it, unless more than
// this many rows are selected.
inline constexpr std::size_t kMaxRowsFollowingCheck = 300;
void PropagateRowCheck(bool state, const std::vector<std::size_t> &selectedRows, std::vector<bool> &checks);

// The range of the download's progress bar: the checked rows, 100 when none is.
int DownloadProgressRange(const std::vector<bool> &checks);
