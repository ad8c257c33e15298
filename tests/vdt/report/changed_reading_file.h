#pragma once
// Reading files whose readings tell each other apart in every column, and what another
// program (a real second process) does to such a file while a report shows it: a record
// rewritten in place, with its modification time put back or not.

#include "report_doc_fixture.h"

#include "support/other_program.h"

#include "common/text.h"
#include "readings/data_field_table.h"
#include "vdt/report/messages.h"
#include "vdt/report/reading_file_digest.h"

#include <chrono>
#include <functional>
#include <numeric>
#include <thread>

// Readings with these numbers, each stamped at its number's minute and with its own
// operator ("op" and its number) and Fe value; change, when given, alters each (with its
// number). A reading keeps its key and values in every file made so.
inline ReadingFileBuilder operatorReadings(const std::vector<int> &numbers,
                                           const std::function<void(SyntheticReading &, int)> &change = {})
{
    ReadingFileBuilder file(5.0f);
    for (const int n : numbers) {
        SyntheticReading r = sampleReading(static_cast<std::uint32_t>(n));
        r.stamp = encodeReadingStamp({2024, 6, 21, 10 + n / 60, n % 60, 0});
        r.userFields = {{"Operator", "op" + std::to_string(n)}};
        r.results = {{"Fe", 10.0f + static_cast<float>(n), 0.25f, 3.0f}};
        if (change)
            change(r, n);
        file.add(r);
    }
    return file;
}

// Readings numbered 1 to count.
inline ReadingFileBuilder operatorReadings(int count, const std::function<void(SyntheticReading &, int)> &change = {})
{
    std::vector<int> numbers(static_cast<std::size_t>(count));
    for (int n = 1; n <= count; ++n)
        numbers[static_cast<std::size_t>(n - 1)] = n;
    return operatorReadings(numbers, change);
}

// Every column of the list in its order, as an export takes them.
inline std::vector<std::int32_t> allColumns(const CReportListModel &list)
{
    std::vector<std::int32_t> order(list.columnCount());
    std::iota(order.begin(), order.end(), 0);
    return order;
}

// What a report says of its file once another program changed it.
inline std::string changedMessage(const std::filesystem::path &path)
{
    return formatText(msg::kFileChangedSinceOpened, path.string().c_str());
}

// The file system stamps its times in ticks of the system's coarse clock: a change made in
// the tick the file was written or read in could keep all of its times.
inline void nextTick()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

inline std::string q(const std::filesystem::path &path)
{
    return shellQuoted(path.string());
}

// Has another program write the record of the reading at `index` (0-based, in file order)
// of `file` over the same record of the file at path, in place: the file keeps its size
// and every other byte. With keepTime its modification time is put back afterwards, as
// cp -p, rsync -t --inplace and unpackers do. The exit status of the other program.
inline int rewriteRecordInPlace(const std::filesystem::path &path, const ReadingFileBuilder &file, std::size_t index,
                                bool keepTime)
{
    const BuiltReadingFile built = file.build();
    const std::uint64_t offset = built.recordOffsets.at(index);
    const std::uint64_t end =
        index + 1 < built.recordOffsets.size() ? built.recordOffsets[index + 1] : built.tableOffset;
    const auto incoming = path.string() + ".incoming";
    writeFileBytes(incoming, built.bytes);
    const std::string write = "dd if=" + q(incoming) + " of=" + q(path) + " bs=4096 iflag=skip_bytes,count_bytes"
        + " oflag=seek_bytes conv=notrunc status=none skip=" + std::to_string(offset) + " seek="
        + std::to_string(offset) + " count=" + std::to_string(end - offset);
    const std::string time = q(path.string() + ".time");
    const std::string command = keepTime ? "touch -r " + q(path) + " " + time + " && " + write + " && touch -r " + time
                                               + " " + q(path) + " && rm " + time + " " + q(incoming)
                                         : write + " && rm " + q(incoming);
    return runOtherProgram(command);
}

// The readings with a name table of more than 4 MB behind them: a block of the table for a
// reading type none of them has, with one very long name.
inline ReadingFileBuilder withLargeTable(ReadingFileBuilder file)
{
    const BuiltReadingFile built = file.build();
    std::vector<std::uint8_t> table(built.bytes.begin() + static_cast<std::ptrdiff_t>(built.tableOffset),
                                    built.bytes.end());
    table.push_back(kTypeBlockStart);
    table.insert(table.end(), {13, 0, 0, 0});
    table.insert(table.end(), kMaxReadingTableSize, 'n');
    table.insert(table.end(), {',', 0, 0, 0, kTypeBlockEnd});
    return file.tableBytes(std::move(table));
}
