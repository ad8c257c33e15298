// The export dialog as the user works it: what it shows when it opens, Start and Done,
// the file each type writes, and the failures that send it back to Start.

#include "common/memory_profile.h"
#include "common/scripted_prompter.h"
#include "common/text.h"
#include "common/ui/folder_picker.h"
#include "support/file_size_limit.h"
#include "support/reading_file_builder.h"
#include "support/temp_dir.h"
#include "support/ui/gui_test.h"
#include "support/workbook_readers.h"
#include "vdt/report/messages.h"
#include "vdt/report/report_doc.h"
#include "vdt/report/ui/export_dlg.h"
#include "vdt/report/ui/report_view.h"
#include "vdt/report/ui/workbook_viewer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

namespace {

// Returns the file's bytes unchanged as a string, with no decoding, so tests can match CRLF line
// ends and UTF-8 names exactly with starts_with and ends_with.
std::string fileText(const std::filesystem::path &path)
{
    const auto bytes = readFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Three readings, the second with two spectra.
ReadingFileBuilder threeReadings(float version)
{
    ReadingFileBuilder file(version);
    SyntheticReading second = sampleReading(2);
    SyntheticSpectrum spectrum;
    spectrum.channels = {0, 10, 20};
    // Two copies of one three-channel spectrum, so a spectra export shows two columns with the
    // same heading for reading 2.
    second.spectra = {spectrum, spectrum};
    file.add(sampleReading(1)).add(second).add(sampleReading(3));
    return file;
}

// A report window's document and view over a reading file (by default threeReadings).
struct Report {
    // Settings store shared by the document, the view and the dialog; tests set and read
    // ExportType and ExportFolder in it directly.
    MemoryProfile profile;
    // Records every message text and gives scripted answers; an empty texts() proves no message
    // was shown.
    ScriptedPrompter prompter;
    // Declared before doc and view, so members are destroyed in reverse order: doc and view go
    // first, and dir outlives them.
    TempDir dir;
    std::unique_ptr<CReportDoc> doc;
    std::unique_ptr<CReportView> view;
    std::vector<std::string> shown; // workbooks handed to the desktop

    explicit Report(float version = 5.0f) : Report(threeReadings(version)) {}
    // `lastExportFolder`: whether the settings hold the folder of an earlier export (this
    // test's folder).
    explicit Report(const ReadingFileBuilder &file, const std::string &name = "run.vdt", bool lastExportFolder = true)
    {
        // The reading file is written into the test's own folder, so exports proposed next to the
        // report land there too.
        const auto path = file.writeTo(dir.file(name));
        doc = std::make_unique<CReportDoc>(profile, prompter);
        view = std::make_unique<CReportView>(*doc, profile);
        // A failed open fails the test here, before the view's initial update runs.
        QVERIFY(doc->OnOpenDocument({path.string(), -1}));
        view->OnInitialUpdate({});
        view->resize(600, 300);
        view->show();
        // Set after opening; when false, the settings hold no ExportFolder and the dialog must
        // fall back to the report's folder.
        if (lastExportFolder)
            profile.setString("Settings", "ExportFolder", dir.path().string());
        // Replaces the desktop hand-off with a recorder that returns true, so no program starts
        // and tests can check which workbooks would have been shown.
        setWorkbookViewer([this](const std::string &p) {
            shown.push_back(p);
            return true;
        });
    }
    // The hook captures this, so it is cleared before `shown` is destroyed; later tests then start
    // with no hook.
    ~Report() { setWorkbookViewer({}); }

    void select(std::initializer_list<int> rows)
    {
        // Select|Rows adds whole rows without clearing earlier ones; order does not matter, since
        // rows {2, 0} later give the numbers "1,3,".
        for (const int row : rows)
            view->selectionModel()->select(view->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // The dialog as the report's command opens it, shown and ready for input.
    std::unique_ptr<CExportDlg> open(int type)
    {
        auto dialog = std::make_unique<CExportDlg>(*view, profile, prompter);
        // Builds the reading list the way the report's command does. With no selection nothing is
        // added, and the dialog then opens with All ticked.
        for (const int position : view->selectedPositions()) {
            const CReportRow &row = view->list().row(position);
            // The reading number is narrowed to 16 bits, as AddReading takes it.
            dialog->AddReading({static_cast<std::uint16_t>(row.m_nReadingNo), row.m_DateTime});
        }
        // Type and document are set before OnInitDialog, whose title, proposed name and type list
        // the tests check.
        dialog->m_nType = type;
        dialog->m_pDoc = doc.get();
        dialog->OnInitDialog();
        dialog->show();
        return dialog;
    }
};

void click(QAbstractButton *button)
{
    // A real mouse click, so the button's clicked handling runs as it would for a user.
    QTest::mouseClick(button, Qt::LeftButton);
}

void chooseType(CExportDlg &dialog, int index)
{
    // Steps with arrow keys from the current entry, so the combo's own change handling updates the
    // extension. Index 0 is the spreadsheet type: .xlsx for data, .xls for spectra.
    QComboBox *types = dialog.typeList();
    types->setFocus();
    while (types->currentIndex() > index)
        QTest::keyClick(types, Qt::Key_Up);
    while (types->currentIndex() < index)
        QTest::keyClick(types, Qt::Key_Down);
}

void typeName(CExportDlg &dialog, const QString &name)
{
    // Selects all first, so the typed name replaces the proposed one instead of being appended to
    // it.
    dialog.outputNameEdit()->selectAll();
    QTest::keyClicks(dialog.outputNameEdit(), name);
}

} // namespace

class ExportDialogTest : public QObject {
    Q_OBJECT
private slots:
    void opensOnTheSelectedReadingsWithTheStoredSettings()
    {
        Report report;
        // A stored ExportType picks the matching list entry on open; here "*.TXT" picks "*.TXT
        // (Text)".
        report.profile.setString("General", "ExportType", "*.TXT");
        // Rows 2 and 0 hold readings 3 and 1; the number field lists them ascending, each followed
        // by a comma.
        report.select({2, 0});
        auto dialog = report.open(CExportDlg::kData);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Export Data"));
        QCOMPARE(dialog->outputNameEdit()->text(), QStringLiteral("run"));
        QCOMPARE(dialog->readingNumbersEdit()->text(), QStringLiteral("1,3,"));
        QVERIFY(dialog->readingNumbersEdit()->isEnabled());
        QVERIFY(!dialog->allBox()->isChecked());
        QCOMPARE(dialog->typeList()->currentText(), QStringLiteral("*.TXT (Text)"));
        QCOMPARE(dialog->extensionText()->text(), QStringLiteral(".txt"));
        QCOMPARE(dialog->folderEdit()->text(), QString::fromStdString(report.dir.path().string()));
        QCOMPARE(dialog->startButton()->text(), QStringLiteral("Start"));

        // Ticking All disables the reading numbers; the last check shows that choosing a type
        // still changes the extension.
        click(dialog->allBox());
        QVERIFY(!dialog->readingNumbersEdit()->isEnabled());
        chooseType(*dialog, 0);
        QCOMPARE(dialog->extensionText()->text(), QStringLiteral(".xlsx"));
    }

    // The first export proposes the report's own name and folder (the folder the program
    // was started in may be one the user cannot write to); later ones the last folder.
    void proposesTheReportsNameAndFolderThenTheLastExportFolder()
    {
        // A UTF-8 report name with accents, and no stored export folder.
        Report report(threeReadings(5.0f), "Lot \xC3\xA9t\xC3\xA9 7.vdt", false);
        auto dialog = report.open(CExportDlg::kData);
        // The proposed name is the report's name without its .vdt extension, decoded as UTF-8.
        QCOMPARE(dialog->outputNameEdit()->text(), QStringLiteral("Lot \u00e9t\u00e9 7"));
        QCOMPARE(dialog->folderEdit()->text(), QFile::decodeName(report.dir.path().c_str()));
        // With no stored type, Data exports as CSV: Start writes the .csv under the accented name,
        // and the second click, on Done, stores the folder.
        click(dialog->startButton());
        QVERIFY(fileText(report.dir.file("Lot \xC3\xA9t\xC3\xA9 7.csv")).starts_with("Index,Reading No,"));
        click(dialog->startButton());
        QCOMPARE(report.profile.getString("Settings", "ExportFolder", "none"), report.dir.path().string());

        TempDir last;
        report.profile.setString("Settings", "ExportFolder", last.path().string());
        // Once a last folder is stored, the next dialog proposes it, here for the other export
        // type too.
        QCOMPARE(report.open(CExportDlg::kSpectra)->folderEdit()->text(), QFile::decodeName(last.path().c_str()));
        QVERIFY(report.prompter.texts().empty());
    }

    void withoutASelectionEverythingIsExported()
    {
        Report report;
        auto dialog = report.open(CExportDlg::kSpectra);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Export Spectra"));
        QVERIFY(dialog->allBox()->isChecked());
        QVERIFY(!dialog->readingNumbersEdit()->isEnabled());
        QCOMPARE(dialog->typeList()->currentText(), QStringLiteral("*.CSV (Excel)"));
        chooseType(*dialog, 0);
        QCOMPARE(dialog->extensionText()->text(), QStringLiteral(".xls")); // a text table, as always

        click(dialog->startButton());
        // Spectra of the spreadsheet type are the TAB-separated table under an .xls name.
        const std::string table = fileText(report.dir.file("run.xls"));
        // The first line is a tab, then one heading per spectrum; lines end in CRLF, and the next
        // line starts with the first channel.
        QVERIFY(table.starts_with("\t2(Fe-55)\t2(Fe-55)\r\n0.000\t"));
        QCOMPARE(dialog->progress()->value(), 4000);
        QCOMPARE(dialog->startButton()->text(), QStringLiteral("Done"));
        QVERIFY(report.prompter.texts().empty());
    }

    void startWritesTheFileAndDoneClosesAndKeepsTheType()
    {
        Report report;
        report.select({1});
        auto dialog = report.open(CExportDlg::kData);
        // The typed name keeps its upper-case ".CSV".
        typeName(*dialog, QStringLiteral("run.CSV"));
        click(dialog->startButton());
        QCOMPARE(dialog->startButton()->text(), QStringLiteral("Done"));
        QVERIFY(dialog->startButton()->isEnabled());
        // The extension is compared as written: run.CSV is not a .csv name.
        const std::string text = fileText(report.dir.file("run.CSV.csv"));
        QVERIFY(text.starts_with("Index,Reading No,"));
        // Each data row ends with a comma, and the file ends on the last row with no line break
        // after it.
        QVERIFY(text.ends_with("\r\n2,2,2006-05-24 09:12,ALLOY,10.00,%,Final,S-2 : 1.00,Lab,70.50,0.25,9.10,0.12,"));
        QCOMPARE(dialog->progress()->value(), 3);
        // Start alone does not store the type; only Done stores it, in lower case as "*.csv",
        // together with the folder.
        QCOMPARE(report.profile.getString("General", "ExportType", "none"), std::string("none"));

        // The second click on the same button, now Done, closes the dialog with Accepted.
        click(dialog->startButton());
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(report.profile.getString("General", "ExportType", "none"), std::string("*.csv"));
        QCOMPARE(report.profile.getString("Settings", "ExportFolder", "none"), report.dir.path().string());
    }

    void theSpreadsheetTypeWritesAWorkbookAndShowsIt()
    {
        Report report;
        auto dialog = report.open(CExportDlg::kData);
        chooseType(*dialog, 0);
        click(dialog->startButton());
        const auto workbook = report.dir.file("run.xlsx");
        QVERIFY(std::filesystem::exists(workbook));
        // "PK" is the zip signature an .xlsx archive starts with; the viewer hook then gets this
        // one path, once.
        QVERIFY(fileText(workbook).starts_with("PK"));
        QCOMPARE(report.shown, std::vector<std::string>{workbook.string()});
        QCOMPARE(dialog->startButton()->text(), QStringLiteral("Done"));
        QCOMPARE(dialog->progress()->value(), 3);
    }

    // Accented Windows-1252 names and texts reach the workbook as their characters: both
    // readers take the file and show the same cells.
    void theWorkbookHoldsAccentedTextsAsTheirCharacters()
    {
        SyntheticReading r = sampleReading(7);
        // Data-field name and text, and below a result name and a user field, all as Windows-1252
        // bytes.
        r.dataFields[0] = {"Temp \xB0" "C", "N\xE4he", 21.5f};
        r.results = {{"F\xE9", 70.5f, 0.25f, 3}};
        r.userFields = {{"Op\xE9rateur", "M\xFCller \xB1" "2 \xB5m"}};
        Report report(ReadingFileBuilder(5.0f).add(r));
        auto dialog = report.open(CExportDlg::kData);
        chooseType(*dialog, 0);
        typeName(*dialog, QStringLiteral("accents"));
        click(dialog->startButton());
        QCOMPARE(report.prompter.texts(), std::vector<std::string>{});
        const auto workbook = report.dir.file("accents.xlsx");
        const auto cells = openpyxlCells(workbook);
        QVERIFY2(cells.has_value(), "openpyxl refused the workbook");
        // openpyxl returns raw numbers (10, 70.5), while the spreadsheet program's CSV shows them
        // with two decimals (10.00, 70.50). The data field appears as its text, " : ", then its
        // value with six decimals.
        QCOMPARE(cellValues(*cells), std::string("Index,Reading No,Time,Type,Duration,Units,Sequence,Temp °C,Opérateur,Fé,Fé Error,"
                                     "1,7,2006-05-24 09:12,ALLOY,10,%,Final,Nähe : 21.500000,Müller ±2 µm,70.5,0.25,"));
        const auto csv = spreadsheetCsv(workbook, report.dir.path());
        QVERIFY2(csv.has_value(), "the spreadsheet program could not convert the workbook");
        QCOMPARE(*csv, std::string("Index,Reading No,Time,Type,Duration,Units,Sequence,Temp °C,Opérateur,Fé,Fé Error\n"
                                   "1,7,2006-05-24 09:12,ALLOY,10.00,%,Final,Nähe : 21.500000,Müller ±2 µm,70.50,0.25\n"));
    }

    void failuresGoBackToStart()
    {
        Report report;
        auto dialog = report.open(CExportDlg::kData);
        // An older run.csv is already there; the scripted No answers the first prompt, and the old
        // file survives untouched.
        writeFileBytes(report.dir.file("run.csv"), {'o', 'l', 'd'});
        report.prompter.answer(PromptAnswer::No);
        click(dialog->startButton());
        QCOMPARE(fileText(report.dir.file("run.csv")), std::string("old"));
        QCOMPARE(dialog->startButton()->text(), QStringLiteral("Start"));
        QVERIFY(dialog->startButton()->isEnabled());

        // A destination no one can write into, root included: a file stands where the folder
        // should be.
        const auto notAFolder = report.dir.file("run.vdt");
        dialog->folderEdit()->selectAll();
        // The folder field now names the reading file, which is a file, not a folder.
        QTest::keyClicks(dialog->folderEdit(), QString::fromStdString(notAFolder.string()));
        chooseType(*dialog, 0);
        click(dialog->startButton());
        // One text comes from the earlier No prompt, and one is the workbook failure naming
        // folder/run.xlsx.
        QCOMPARE(report.prompter.texts().size(), std::size_t(2));
        QVERIFY(report.prompter.texts()[1].starts_with("The workbook '" + (notAFolder / "run.xlsx").string()));
        QCOMPARE(dialog->startButton()->text(), QStringLiteral("Start"));
        QVERIFY(dialog->startButton()->isEnabled());
        // No workbook is handed to the viewer after the failure.
        QVERIFY(report.shown.empty());
    }

    // Under `ulimit -f 16` the workbook fits, but the files the workbook library writes
    // its sheet into do not: Start then gives the system's reason, an older workbook of
    // that name stays byte for byte, and the dialog goes back to Start.
    void aWorkbookCutByTheFileSizeLimitKeepsTheOlderOne()
    {
        ReadingFileBuilder file(5.0f);
        // 200 readings make the sheet larger than the 16 KiB limit below.
        for (std::uint32_t n = 1; n <= 200; ++n)
            file.add(sampleReading(n));
        Report report(file);
        const auto workbook = report.dir.file("run.xlsx");
        const std::vector<std::uint8_t> older = {'P', 'K', ' ', 'o', 'l', 'd'};
        writeFileBytes(workbook, older);
        auto dialog = report.open(CExportDlg::kData);
        chooseType(*dialog, 0);
        {
            // The limit lasts only for this block, so only this click runs under it.
            FileSizeLimit limit(16 * 1024);
            click(dialog->startButton());
        }
        // The only message is kWorkbookNotWritten, with the workbook's path and the system's
        // reason.
        QCOMPARE(report.prompter.texts(),
                 std::vector<std::string>{formatText(msg::kWorkbookNotWritten, workbook.string().c_str(),
                                                     "File too large")});
        QCOMPARE(readFileBytes(workbook), older);
        // Only the reading file and the older workbook remain, so no partial or scratch file is
        // left behind.
        QCOMPARE(filesIn(report.dir.path()), (std::vector<std::string>{"run.vdt", "run.xlsx"}));
        QVERIFY(report.shown.empty());
        QCOMPARE(dialog->startButton()->text(), QStringLiteral("Start"));

        // Without the limit the same export replaces it, whole.
        report.prompter.clear();
        click(dialog->startButton());
        QCOMPARE(report.prompter.texts(), std::vector<std::string>{});
        const auto cells = openpyxlCells(workbook);
        QVERIFY2(cells.has_value(), "openpyxl refused the workbook");
        // Reading 200's user field is in the cells, so the whole sheet was written.
        QVERIFY(cellValues(*cells).find(",S-200 : ") != std::string::npos);
    }

    void browseTakesTheChosenFolder()
    {
        Report report;
        auto dialog = report.open(CExportDlg::kData);
        QString title;
        // Records the title and answers a fixed folder; the hook is cleared right after the click.
        setFolderDialog([&](QWidget *, const QString &t, const QString &) -> std::optional<QString> {
            title = t;
            return QStringLiteral("/somewhere/else");
        });
        click(dialog->browseButton());
        setFolderDialog({});
        QCOMPARE(title, QStringLiteral("Select the folder."));
        QCOMPARE(dialog->folderEdit()->text(), QStringLiteral("/somewhere/else"));
    }

    void olderFilesAreRefused()
    {
        Report report(1.0f);
        // A version 1.0 file: each command shows its own refusal, in call order, and no dialog is
        // checked.
        RunExportCommand(CExportDlg::kSpectra, *report.view, report.profile, report.prompter, nullptr);
        RunExportCommand(CExportDlg::kData, *report.view, report.profile, report.prompter, nullptr);
        QCOMPARE(report.prompter.texts(),
                 (std::vector<std::string>{msg::kPreviousVersionExportSpectra, msg::kPreviousVersionExportData}));
    }
};

VDT_GUI_TEST_MAIN(ExportDialogTest)
#include "export_dlg_test.moc"
