// A report's rows get their texts from their readings when they are first wanted: what a
// row shows must not depend on when that happens.

#include "report_doc_fixture.h"

#include "common/worker_pool.h"
#include "vdt/report/report_commands.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <numeric>

namespace {

// Readings whose texts differ in length, so the columns' longest texts are few.
ReadingFileBuilder readingsOfManyWidths(int count, float version = 5.0f)
{
    // Reading n has number n × 37, an Operator of (n % 7) + 1 x's and an Fe result of 7.5 × (n %
    // 13) ± 0.25. Row 4 (n = 5), for example, is reading 185 with "xxxxxx" and 37.50.
    ReadingFileBuilder file(version);
    for (int n = 1; n <= count; ++n) {
        SyntheticReading r = sampleReading(static_cast<std::uint32_t>(n * 37));
        r.userFields = {{"Operator", std::string(static_cast<std::size_t>(n % 7) + 1, 'x')}, {"Heat", "H"}};
        r.results = {{"Fe", 7.5f * static_cast<float>(n % 13), 0.25f, 3.0f}};
        file.add(r);
    }
    return file;
}

// Copies the texts behind the pointers, so lists can be compared by value even after the rows they
// point into change.
std::vector<std::vector<std::string>> texts(const std::vector<std::vector<const std::string *>> &longest)
{
    std::vector<std::vector<std::string>> copy;
    for (const auto &column : longest) {
        copy.emplace_back();
        for (const std::string *text : column)
            copy.back().push_back(*text);
    }
    return copy;
}

// Counts the builds of every row. The first build of the watched row waits until the row
// is built again or every other row has been built: a second build of it, if the batch
// makes one, then comes while the first still writes the row.
class CountingRowBuilder : public ReportRowBuilder {
public:
    // The row whose first build is held back.
    const CReportRow *watched = nullptr;
    // How many rows other than the watched one are expected to be built.
    int others = 0;

    // Always reports the source as unchanged, so rows are built without checking the file.
    bool SourceUnchanged() const override { return true; }
    // Each build is counted under the mutex and wakes any waiter. The cell then gets the reading
    // number, so a build is visible in the row.
    bool BuildRow(CReportRow &row) const override
    {
        std::unique_lock lock(m_mutex);
        ++m_builds[&row];
        m_built.notify_all();
        if (&row == watched && m_builds[&row] == 1) {
            // The wait ends early once the watched row is built a second time or every other row
            // has been built. After one minute it gives up and returns false.
            const bool event = m_built.wait_for(lock, std::chrono::minutes(1), [this] {
                return m_builds[watched] > 1 || builtOthers() == others;
            });
            EXPECT_TRUE(event) << "the other rows were never built";
        }
        row.m_Cells = {std::to_string(row.m_nReadingNo)};
        return true;
    }
    // Returns how often a row was built, or 0 if it never was.
    int buildsOf(const CReportRow &row) const
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_builds.find(&row);
        return it == m_builds.end() ? 0 : it->second;
    }

private:
    // Counts the distinct rows other than the watched one that were built at least once.
    int builtOthers() const
    {
        int built = 0;
        for (const auto &[row, builds] : m_builds)
            built += row != watched ? 1 : 0;
        return built;
    }
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_built;
    mutable std::map<const CReportRow *, int> m_builds;
};

} // namespace

TEST(ReportRowsOnDemand, ARowNamedTwiceInOneBatchIsBuiltOnce)
{
    // With no pool thread besides the caller's, the batch cannot run on two threads at once.
    if (WorkerPool::shared().threadCount() == 0)
        GTEST_SKIP() << "the pool has no thread besides the caller's";
    constexpr int kRows = 24;
    CReportListModel list;
    auto builder = std::make_shared<CountingRowBuilder>();
    list.setRowBuilder(builder);
    for (int n = 1; n <= kRows; ++n) {
        auto row = std::make_unique<CReportRow>();
        row->m_nReadingNo = n;
        // Added rows start without their texts, so BuildRows has work to do.
        row->m_bTextsBuilt = false;
        ASSERT_TRUE(list.AddLoadedRow(n - 1, std::move(row), false, {}));
    }
    builder->watched = &list.rowWithoutTexts(0);
    builder->others = kRows - 1;
    // Row 0 first and last: two threads of the pool take one each.
    std::vector<int> batch(kRows);
    std::iota(batch.begin(), batch.end(), 0);
    // Row 0 appears twice in the batch.
    batch.push_back(0);

    EXPECT_TRUE(list.BuildRows(batch));
    for (int i = 0; i < kRows; ++i)
        EXPECT_EQ(builder->buildsOf(list.rowWithoutTexts(i)), 1) << "row " << i;
}

TEST(ReportRowsOnDemand, RowsGetTheirTextsWhenFirstWanted)
{
    DocFixture f;
    ASSERT_TRUE(f.open(f.write(readingsOfManyWidths(20))));
    ASSERT_EQ(f.list->itemCount(), 20);
    // Opening a file leaves every row without its texts.
    for (int i = 0; i < 20; ++i)
        EXPECT_FALSE(f.list->rowWithoutTexts(i).m_bTextsBuilt) << i;
    EXPECT_EQ(f.list->rowWithoutTexts(4).m_nReadingNo, 185);
    // Reading a cell through cell() builds row 4's texts.
    EXPECT_EQ(f.cell(4, "Fe"), valueCell("37.50", "0.25"));
    EXPECT_EQ(f.list->row(4).m_UserFieldValues, (std::vector<std::string>{"xxxxxx", "H"}));
    EXPECT_TRUE(f.list->rowWithoutTexts(4).m_bTextsBuilt);
    // Building row 4 leaves row 5 untouched.
    EXPECT_FALSE(f.list->rowWithoutTexts(5).m_bTextsBuilt);
}

TEST(ReportRowsOnDemand, TheRowsShownAtOnceGetTheSameTextsWithTheLoad)
{
    // Version 1.0 and 5.0 files must behave alike.
    for (const float version : {1.0f, 5.0f}) {
        SCOPED_TRACE(version);
        const ReadingFileBuilder file = readingsOfManyWidths(8, version);
        DocFixture onDemand;
        DocFixture withLoad;
        ASSERT_TRUE(onDemand.open(onDemand.write(file)));
        ASSERT_TRUE(withLoad.open(withLoad.write(file), -1, 3));
        ASSERT_EQ(withLoad.list->itemCount(), 8);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(withLoad.list->rowWithoutTexts(i).m_bTextsBuilt, i < 3) << i;
        // Texts built during loading must give the same longest texts as texts built later on
        // demand.
        EXPECT_EQ(texts(withLoad.list->LongestCellTexts()), texts(onDemand.list->LongestCellTexts()));
        for (int i = 0; i < 8; ++i) {
            SCOPED_TRACE(i);
            const CReportRow &expected = onDemand.list->row(i);
            const CReportRow &row = withLoad.list->row(i);
            EXPECT_EQ(row.m_Cells, expected.m_Cells);
            EXPECT_EQ(row.m_UserFieldNames, expected.m_UserFieldNames);
            EXPECT_EQ(row.m_UserFieldValues, expected.m_UserFieldValues);
            EXPECT_EQ(row.m_cPaintResult, expected.m_cPaintResult);
        }
    }
}

TEST(ReportRowsOnDemand, ColumnsChangedBeforeARowHasItsTextsKeepEveryCellUnderItsHeading)
{
    DocFixture f;
    ASSERT_TRUE(f.open(f.write(readingsOfManyWidths(3))));
    // The Operator column is hidden and a new column is inserted at position 1 before row 2 has
    // its texts.
    ASSERT_TRUE(HideColumn(*f.list, *f.doc, f.list->FindColumn("Operator"), f.prompter));
    f.list->InsertColumn(1, "Added");
    EXPECT_EQ(f.cell(2, "Fe"), valueCell("22.50", "0.25"));
    EXPECT_EQ(f.cell(2, "Heat"), "H");
    EXPECT_EQ(f.cell(2, "Added"), "");
    EXPECT_EQ(f.cell(2, "Reading No"), "111");
    // Row 2's cells, built after the change, line up with the current columns.
    EXPECT_EQ(f.list->row(2).m_Cells.size(), f.list->columnCount());
}

TEST(ReportRowsOnDemand, AFileSavedOverTheReportLeavesItsRowsAsTheyWereRead)
{
    DocFixture f;
    const auto path = f.write(readingsOfManyWidths(3));
    ASSERT_TRUE(f.open(path));
    // Another file takes the name, as a save does: the report still shows its readings.
    const auto other = f.write(ReadingFileBuilder(5.0f).add(sampleReading(999)), "other.vdt");
    // The opened file's name now belongs to a file holding only reading 999.
    std::filesystem::rename(other, path);
    // Row 1 is built after the rename yet still shows reading 74 with "xxx".
    EXPECT_EQ(f.cell(1, "Reading No"), "74");
    EXPECT_EQ(f.cell(1, "Operator"), "xxx");
}

TEST(ReportRowsOnDemand, LongestTextsAfterLoadingAreThoseOfEveryRowsTexts)
{
    DocFixture f;
    ASSERT_TRUE(f.open(f.write(readingsOfManyWidths(60))));
    const auto afterLoading = texts(f.list->LongestCellTexts());
    // Any change of rows has every row's texts measured again.
    f.list->HideRows(59, 59);
    f.list->UnhideRows(0, 1, 59);
    EXPECT_EQ(texts(f.list->LongestCellTexts()), afterLoading);
    ASSERT_EQ(afterLoading.size(), f.list->columnCount());
    // Eight readings (n = 6, 13, …, 55) have a seven-character Operator, but the list holds four
    // of them.
    EXPECT_EQ(afterLoading[static_cast<std::size_t>(f.list->FindColumn("Operator"))],
              (std::vector<std::string>{"xxxxxxx", "xxxxxxx", "xxxxxxx", "xxxxxxx"}));
}
