/*
 * Turns a report list into per-sample averages and calibration factors. Open copies the list's
 * column titles and loads the reference values. ComputeAverages then folds each run of adjacent
 * rows with the same Sample text into one average row. ComputeCalfactors matches those rows'
 * element columns against the reference, takes the result names from the file's first reading and
 * writes the factors to the output file. WriteToFile saves the last average as title and value
 * lines; integer results are 0 on success and kStopped after the user was told why not.
 */
#include "vdt/calib/averages_model.h"

#include "common/byte_reader.h"
#include "common/file_reader.h"
#include "common/paths.h"
#include "common/prompter.h"
#include "common/text.h"
#include "common/atomic_file.h"
#include "readings/reading_body.h"
#include "readings/reading_layout.h"
#include "readings/reading_records.h"
#include "readings/reading_walk.h"
#include "vdt/calib/messages.h"
#include "vdt/report/report_doc.h"
#include "vdt/report/report_list_model.h"
#include "vdt/report/report_row.h"

#include <filesystem>

namespace {

constexpr int kStopped = 201;
constexpr char kSampleColumn[] = "Sample";
constexpr char kAverageLabel[] = "Average";
constexpr char kTextExtension[] = ".txt";
// The source-flag word of the file's analyzer information block.
constexpr std::size_t kSourceFlagsFileOffset = kAnalyzerInfoFileOffset + 84;

std::vector<std::uint8_t> bytesOf(const std::string &text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

} // namespace

// m_Reference is given the member folder, which relies on m_strStartupFolder being declared before
// it; by then the parameter has already been moved from.
CAveragesModel::CAveragesModel(Variant variant, const CReportListModel &list, const CReportDoc &document,
                               Profile &profile, Prompter &prompter, std::string startupFolder)
    : m_eVariant(variant), m_pVariant(variant == Variant::General ? &generalCalfactors() : &customerCalfactors()),
      m_List(list), m_Document(document), m_Prompter(prompter),
      m_strStartupFolder(std::move(startupFolder)), m_Reference(profile, prompter, m_strStartupFolder)
{
}

std::string CAveragesModel::outputPath() const
{
    return m_strStartupFolder + "/" + msg::kCalfactorOutputFile;
}

// Must run before ComputeCalfactors and LastRowLines, which read m_Titles; Load returning 0 means
// the reference loaded.
bool CAveragesModel::Open()
{
    m_Titles.clear();
    for (std::size_t c = 0; c < m_List.columnCount(); ++c)
        m_Titles.push_back(m_List.columnHeader(int(c)));
    m_Reference.SetColumns(m_Document.GetResultNames());
    const int source = isCustomer() ? CCalfactorFile::kCustomer : CCalfactorFile::kGeneral;
    if (m_Reference.Load(source) == 0)
        return true;
    // The customer variant says no more than the loader did.
    if (!isCustomer()) {
        const std::string expected = m_strStartupFolder + "/" + msg::kCalfactorReferenceFile;
        m_Prompter.show(PromptIcon::Warning,
                        formatText(msg::kOperationAborted, pathForMessage(expected).c_str()));
    }
    return false;
}

// Only adjacent rows merge: Sample texts A, A, B, A give three averages, A, B and A, in list
// order.
void CAveragesModel::ComputeAverages()
{
    m_Rows.clear();
    const int sample = m_List.FindColumnNoCase(kSampleColumn);
    // Without a Sample column no average is made and m_Rows stays empty.
    if (sample < 0) {
        m_Prompter.show(PromptIcon::Warning, msg::kSampleFieldMissing);
        return;
    }
    const int rows = m_List.itemCount();
    if (rows == 0)
        return;
    // Every row's texts are read: made all at once on the pool, not one row at a time.
    m_List.BuildAllRows();
    const std::size_t cells = m_List.columnCount();
    // Each column is averaged over the rows that hold a value in it, so a reading without
    // one (a blank or "< LOD" cell) counts nowhere, wherever it stands in its run.
    CReportRowMean sum(m_Document.GetSeparator());
    sum.Add(m_List.row(0));
    std::string name = m_List.cellText(0, sample);
    // Pads the mean to the list's column count, writes the run's sample name into its column, cuts
    // the row back to that count and labels the first cell.
    const auto close = [&] {
        CReportRow average = sum.Mean();
        average.m_Cells.resize(std::max(average.m_Cells.size(), cells));
        average.m_Cells[std::size_t(sample)] = name;
        std::vector<std::string> row(average.m_Cells.begin(), average.m_Cells.begin() + std::ptrdiff_t(cells));
        if (!row.empty())
            row[0] = kAverageLabel;
        m_Rows.push_back(std::move(row));
    };
    for (int i = 1; i < rows; ++i) {
        const std::string &cell = m_List.cellText(i, sample);
        if (cell == m_List.cellText(i - 1, sample)) {
            sum.Add(m_List.row(i));
            continue;
        }
        close();
        // A fresh sum starts each run, so no values carry over from one sample into the next.
        sum = CReportRowMean(m_Document.GetSeparator());
        sum.Add(m_List.row(i));
        name = cell;
    }
    close();
}

bool CAveragesModel::Refuse(const char *format, int count, int limit)
{
    m_Prompter.show(PromptIcon::Warning, formatText(format, count, limit, pathForMessage(outputPath()).c_str()));
    return false;
}

int CAveragesModel::ComputeCalfactors(CalfactorResult &result)
{
    const CalfactorVariant &variant = *m_pVariant;
    const int N = variant.size;
    const CStringArrayEx &results = m_Document.GetResultNames();
    const std::string &separator = m_Document.GetSeparator();
    const int samples = static_cast<int>(m_Rows.size());

    // The element columns: the averages list's columns titled with a result name.
    std::vector<int> elementColumns;
    for (std::size_t u = 0; u < m_Titles.size(); ++u)
        if (results.Contains(m_Titles[u]))
            elementColumns.push_back(int(u));
    // Every average and every element column needs a slot of the variant's size N: five averages
    // with N = 4 are refused.
    if (samples > N) {
        Refuse(msg::kTooManyAverages, samples, N);
        return kStopped;
    }
    if (static_cast<int>(elementColumns.size()) > N) {
        Refuse(msg::kTooManyElementColumns, static_cast<int>(elementColumns.size()), N);
        return kStopped;
    }

    CalfactorInput input(N);
    input.samples = samples;
    input.elementColumns = static_cast<int>(elementColumns.size());
    const int sample = m_List.FindColumnNoCase(kSampleColumn);
    for (int k = 0; k < input.elementColumns; ++k) {
        const std::string &title = m_Titles[std::size_t(elementColumns[std::size_t(k)])];
        // The list's own column with that title, found by exact comparison, indexes the average
        // row.
        const int L = m_List.FindColumn(title);
        for (int s = 0; s < samples; ++s) {
            const std::vector<std::string> &row = m_Rows[std::size_t(s)];
            const std::string sampleName = sample >= 0 ? row[std::size_t(sample)] : std::string();
            float value = 0.0f;
            // R takes whatever Lookup left in value, which starts at 0. M is set only when the
            // reference holds the pair and the cell contains the separator; otherwise it stays as
            // input was built.
            const int found = m_Reference.Lookup(sampleName, title, value);
            input.R[std::size_t(s)][std::size_t(k)] = value;
            const std::string &cell = row[std::size_t(L)];
            if (found == 0 && cell.find(separator) != std::string::npos)
                input.M[std::size_t(s)][std::size_t(k)] = static_cast<float>(readMeasuredValue(cell));
        }
    }

    FirstReading first;
    if (!ReadFirstReading(first))
        return kStopped;
    const int count = static_cast<int>(first.resultNames.size());
    if (count > N) {
        Refuse(msg::kTooManyResults, count, N);
        return kStopped;
    }
    // Result names longer than two characters stop the computation before any file is written.
    for (const std::string &name : first.resultNames) {
        if (name.size() > 2) {
            m_Prompter.show(PromptIcon::Warning, formatText(msg::kResultNameTooLong, name.c_str(),
                                                            pathForMessage(outputPath()).c_str()));
            return kStopped;
        }
    }
    input.resultNames = first.resultNames;
    input.layout = first.layout;
    input.sourceFlags = first.sourceFlags;

    CalfactorResult computed = ComputeCalfactorMatrices(variant, input, m_Prompter);
    std::string error;
    // result is replaced only after the output file is written, so a failure leaves the caller's
    // result as it was.
    if (!writeWholeFile(outputPath(), bytesOf(computed.fileText), error)) {
        m_Prompter.show(PromptIcon::Error,
                        formatText(msg::kOutputNotCreated, pathForMessage(outputPath()).c_str(), error.c_str()));
        return kStopped;
    }
    result = std::move(computed);
    return 0;
}

// Reads the source-flag word from the file header, then the first reading's layout and result
// names.
bool CAveragesModel::ReadFirstReading(FirstReading &reading)
{
    const std::string &path = m_Document.GetPathName();
    FileReader file;
    std::string error;
    if (!file.open(path, error)) {
        m_Prompter.show(PromptIcon::Error,
                        formatText(msg::kReadingFileNotOpened, pathForMessage(path).c_str(), error.c_str()));
        return false;
    }
    std::vector<std::uint8_t> header(kReadingFileHeaderSize);
    file.read(header);
    readU32At(header, kSourceFlagsFileOffset, reading.sourceFlags);

    std::vector<std::uint8_t> body;
    // The visitor keeps the first body and returns false, so the walk stops after one record with
    // records at 1.
    const WalkResult walk = walkRecordsInFile(path, [&body](const WalkedRecord &record) {
        body.assign(record.body.begin(), record.body.end());
        return false;
    });
    // No record at a clean end means the file has no readings. A damaged or unreadable first
    // record gives records 0 with another stop and falls through to the corrupt-reading warning.
    if (walk.records == 0 && (walk.stop == WalkStop::EndOfFile || walk.stop == WalkStop::TableSignature ||
                              walk.stop == WalkStop::NotARecord)) {
        m_Prompter.show(PromptIcon::Warning, msg::kFileHasNoReadings);
        return false;
    }
    // ReadingBodyView is opened only when exactly one body was kept; a body it cannot parse also
    // gives the corrupt-reading warning.
    const auto view = walk.records == 1 ? ReadingBodyView::open(body) : std::nullopt;
    if (!view) {
        m_Prompter.show(PromptIcon::Warning, msg::kCalibCorruptReading);
        return false;
    }
    reading.layout = view->layout();
    for (int i = 0; i < view->resultCount(); ++i)
        reading.resultNames.push_back(trimRight(view->result(i).name));
    return true;
}

// Pairs each title with the last average's cell, skipping empty cells and stopping at the shorter
// of the two lists.
std::vector<std::pair<std::string, std::string>> CAveragesModel::LastRowLines() const
{
    std::vector<std::pair<std::string, std::string>> lines;
    if (m_Rows.empty())
        return lines;
    const std::vector<std::string> &last = m_Rows.back();
    for (std::size_t c = 0; c < last.size() && c < m_Titles.size(); ++c)
        if (!last[c].empty())
            lines.emplace_back(m_Titles[c], last[c]);
    return lines;
}

int CAveragesModel::WriteToFile(const std::string &fileName, const std::string &folder)
{
    if (fileName.empty()) {
        m_Prompter.show(PromptIcon::Warning, msg::kPleaseEnterFileName);
        return kStopped;
    }
    std::string name = fileName;
    // The extension test is case-sensitive: "run" becomes "run.txt", and "run.TXT" becomes
    // "run.TXT.txt".
    if (name.size() < 4 || name.compare(name.size() - 4, 4, kTextExtension) != 0)
        name += kTextExtension;
    // An empty folder means the startup folder.
    const std::string path = (folder.empty() ? m_strStartupFolder : folder) + "/" + name;
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
        Prompt question;
        question.icon = PromptIcon::Question;
        question.buttons = PromptButtons::YesNo;
        question.text = formatText(msg::kAveragesFileExists, pathForMessage(path).c_str());
        question.caption = pathForMessage(path);
        // Only Yes overwrites an existing file; No stops with kStopped.
        if (m_Prompter.ask(question) != PromptAnswer::Yes)
            return kStopped;
    }
    std::string text;
    for (const auto &[title, cell] : LastRowLines())
        text += title + "\t\t" + cell + "\r\n";
    std::string error;
    if (!writeWholeFile(path, bytesOf(text), error)) {
        m_Prompter.show(PromptIcon::Error,
                        formatText(msg::kAveragesErrorCreatingFile, pathForMessage(path).c_str(), error.c_str()));
        return kStopped;
    }
    m_Prompter.show(PromptIcon::Information, msg::kOperationCompleted);
    return 0;
}
