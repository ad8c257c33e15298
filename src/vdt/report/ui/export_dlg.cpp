/*
 * Builds the export dialog's controls, fills them from the profile and the chosen readings, and
 * runs one export each time Start is pressed. RunExportCommand checks the document's version, adds
 * a reading key for each selected row, sets the type and document, and then DoModal calls
 * OnInitDialog before exec. OnStart builds the output path from folder, name and extension, and
 * marks the dialog busy so reject is ignored. Export passes the path to the spectra writer, the
 * workbook export (for a ".xlsx" path) or the data writer, with the progress bar wired in through
 * ExportHooks. After a kExportDone result the button shows the kDone text, and the next click
 * accepts the dialog and stores the type.
 */
#include "vdt/report/ui/export_dlg.h"

#include "common/profile.h"
#include "common/prompter.h"
#include "common/ui/folder_picker.h"
#include "vdt/report/excel_export.h"
#include "vdt/report/export_file.h"
#include "vdt/report/messages.h"
#include "vdt/report/report_doc.h"
#include "vdt/report/report_settings.h"
#include "vdt/report/ui/report_view.h"
#include "vdt/report/ui/wait_cursor.h"
#include "vdt/report/ui/workbook_viewer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The writers set their own ranges; this is the bar's range until they do.
constexpr int kInitialRange = 4000;
// The stored type is the first five characters of its entry, lower-cased ("*.csv").
constexpr int kStoredTypeLength = 5;

QString latin1(const char *text)
{
    return QString::fromLatin1(text);
}

// Profile entries and the writers take std::string paths, so the text goes through the local
// file-system encoding.
std::string localPath(const QString &path)
{
    return std::string(QFile::encodeName(path).constData());
}

// The columns the report list shows, in display order (column indexes).
std::vector<std::int32_t> shownColumns(const CReportView &view)
{
    std::vector<std::int32_t> columns;
    const QHeaderView *header = view.horizontalHeader();
    // Walks the view's column order rather than index order, so the workbook headers and the data
    // writer's columns come out as the user arranged them, with hidden sections dropped.
    for (const std::int32_t logical : view.columnOrder())
        if (!header->isSectionHidden(logical))
            columns.push_back(logical);
    return columns;
}
} // namespace

CExportDlg::CExportDlg(CReportView &view, Profile &profile, Prompter &prompter, QWidget *parent)
    : QDialog(parent), m_view(view), m_profile(profile), m_prompter(prompter)
{
    setWindowTitle(latin1(msg::kExportDialogCaption));
    buildControls();
}

void CExportDlg::buildControls()
{
    auto *grid = new QGridLayout;
    auto named = [](QWidget *widget, const char *name) {
        widget->setObjectName(QString::fromLatin1(name));
        return widget;
    };

    m_pOutputName = new QLineEdit(this);
    named(m_pOutputName, "outputName");
    m_pExtension = new QLabel(this);
    named(m_pExtension, "extension");
    // Sized for the longest extension, so the label keeps its width when the type switches between
    // ".csv" and ".xlsx".
    m_pExtension->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral(".xlsx")) + 8);
    grid->addWidget(new QLabel(latin1(msg::kOutputFileName), this), 0, 0);
    grid->addWidget(m_pOutputName, 0, 1);
    grid->addWidget(m_pExtension, 0, 2);

    m_pType = new QComboBox(this);
    named(m_pType, "exportType");
    // OnInitDialog selects an entry by the index that exportTypeEntry returns, so the items are
    // added in kExportTypeEntries order.
    for (const char *entry : kExportTypeEntries)
        m_pType->addItem(latin1(entry));
    grid->addWidget(new QLabel(latin1(msg::kExportType), this), 1, 0);
    grid->addWidget(m_pType, 1, 1);

    m_pFolder = new QLineEdit(this);
    named(m_pFolder, "folder");
    m_pBrowse = new QPushButton(latin1(msg::kBrowse), this);
    named(m_pBrowse, "browse");
    m_pBrowse->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("....")) + 16);
    grid->addWidget(new QLabel(latin1(msg::kDestinationFolder), this), 2, 0);
    grid->addWidget(m_pFolder, 2, 1);
    grid->addWidget(m_pBrowse, 2, 2);

    m_pReadingNumbers = new QLineEdit(this);
    named(m_pReadingNumbers, "readingNumbers");
    // The numbers only display the chosen readings; the selection can change only through the All
    // box.
    m_pReadingNumbers->setReadOnly(true);
    m_pAll = new QCheckBox(latin1(msg::kAll), this);
    named(m_pAll, "all");
    grid->addWidget(new QLabel(latin1(msg::kReadingNo), this), 3, 0);
    grid->addWidget(m_pReadingNumbers, 3, 1);
    grid->addWidget(m_pAll, 3, 2);

    auto *hint = new QLabel(latin1(msg::kReadingNumbersHint), this);
    hint->setWordWrap(true);
    grid->addWidget(hint, 4, 1, 1, 2);
    grid->setColumnStretch(1, 1);

    m_pProgress = new QProgressBar(this);
    named(m_pProgress, "progress");
    m_pProgress->setTextVisible(true);
    m_pProgress->setFormat(QStringLiteral("%p%"));
    m_pProgress->setRange(0, kInitialRange);
    m_pProgress->setValue(0);

    m_pStart = new QPushButton(latin1(msg::kStart), this);
    named(m_pStart, "start");
    m_pStart->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_pStart);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(m_pProgress);
    layout->addLayout(buttons);
    setMinimumWidth(460);

    connect(m_pStart, &QPushButton::clicked, this, &CExportDlg::OnStart);
    connect(m_pAll, &QCheckBox::clicked, this, &CExportDlg::OnAll);
    connect(m_pBrowse, &QPushButton::clicked, this, &CExportDlg::OnBrowse);
    connect(m_pType, &QComboBox::currentIndexChanged, this, &CExportDlg::OnTypeChanged);
}

QString CExportDlg::extensionOf(const QString &typeText) const
{
    // Example: an entry beginning "*.XLS" gives "*.XLS", then "*.xls", then ".xls", and ".xlsx"
    // when m_nType is kData. m_nType must therefore be set before this runs.
    QString extension = typeText.left(kStoredTypeLength).toLower();
    while (extension.startsWith(QLatin1Char('*')))
        extension.remove(0, 1);
    if (extension == QLatin1String(".xls") && m_nType == kData)
        extension += QLatin1Char('x');
    return extension;
}

void CExportDlg::OnInitDialog()
{
    // The report's own name and folder, or the folder of the last export: the folder the
    // program was started in may be one the user cannot write to.
    const CReportDoc &doc = m_pDoc ? *m_pDoc : m_view.GetDocument();
    // For a report at "/runs/run.rpt" the name becomes "run"; a document without a path gives an
    // empty name and the default output name.
    const QFileInfo report(QFile::decodeName(doc.GetPathName().c_str()));
    const QString name = report.completeBaseName();
    m_pOutputName->setText(name.isEmpty() ? latin1(msg::kDefaultOutputName) : name);
    // The folder of the last export wins, then the report's folder, then the current directory for
    // a document that has no path.
    const std::string last = m_profile.getString("Settings", "ExportFolder", "");
    if (!last.empty())
        m_strFolder = QFile::decodeName(last.c_str());
    else
        m_strFolder = doc.GetPathName().empty() ? QDir::currentPath() : report.absolutePath();
    // Replaces the constructor's title now that m_nType is known.
    setWindowTitle(latin1(m_nType == kSpectra ? msg::kExportSpectraCaption : msg::kExportDataCaption));

    QString numbers;
    // Readings 3 and 7 give "3,7,", with a trailing comma.
    for (const READING_KEY &key : m_choice.keys())
        numbers += QString::number(key.number) + QLatin1Char(',');
    m_pReadingNumbers->setText(numbers);
    // With no row selected in the view, All is forced on and the numbers box is disabled.
    if (m_view.selectedPositions().empty()) {
        m_choice.m_bAll = true;
        m_pReadingNumbers->setEnabled(false);
    }

    const std::string stored = m_profile.getString("General", "ExportType", "*.csv");
    const int selected = exportTypeEntry(stored);
    {
        // Blocks OnTypeChanged while the stored type is selected; the extension is set explicitly
        // below instead.
        const QSignalBlocker quiet(m_pType);
        m_pType->setCurrentIndex(selected);
    }
    // When the stored type matches no entry (negative index), the extension is derived from the
    // stored text itself.
    m_pExtension->setText(extensionOf(selected >= 0 ? m_pType->itemText(selected) : QString::fromLatin1(stored.c_str())));

    // Reflects m_bAll, including the forced case above.
    m_pAll->setChecked(m_choice.m_bAll);
    m_pFolder->setText(m_strFolder);
}

int CExportDlg::DoModal()
{
    OnInitDialog();
    return exec();
}

void CExportDlg::OnTypeChanged()
{
    m_pExtension->setText(extensionOf(m_pType->currentText()));
}

void CExportDlg::OnAll()
{
    m_choice.m_bAll = m_pAll->isChecked();
    m_strFolder = m_pFolder->text();
    m_pReadingNumbers->setEnabled(!m_choice.m_bAll);
}

void CExportDlg::OnBrowse()
{
    QString folder;
    // The folder changes only when the picker succeeds and returns a non-empty folder.
    if (BrowseForFolder(folder, latin1(msg::kSelectTheFolder), this) && !folder.isEmpty()) {
        m_strFolder = folder;
        m_pFolder->setText(folder);
    }
}

void CExportDlg::reject()
{
    // The close box does nothing while an export runs.
    if (!m_bBusy)
        QDialog::reject();
}

void CExportDlg::OnStart()
{
    m_choice.m_bAll = m_pAll->isChecked();
    m_strFolder = m_pFolder->text();
    const QString caption = m_pStart->text();
    // Start stays disabled while it runs, so the export cannot be started twice. The folder is
    // stored before either branch, so the closing click also saves it.
    m_pStart->setEnabled(false);
    m_profile.setString("Settings", "ExportFolder", localPath(m_strFolder));

    // Any caption other than the kStart text means the last run reached kExportDone. This click
    // closes the dialog and stores the chosen type. A failed run leaves Start in place and stores
    // no type.
    if (caption != latin1(msg::kStart)) {
        accept();
        m_profile.setString("General", "ExportType", exportTypeOfEntry(m_pType->currentText().toStdString()));
        return;
    }

    // Trailing slashes are dropped, but a single "/" is kept. Example: "/data/out/" with name
    // "run" gives "/data/out/run" plus the extension.
    while (m_strFolder.size() > 1 && m_strFolder.endsWith(QLatin1Char('/')))
        m_strFolder.chop(1);
    QString path = m_strFolder + QLatin1Char('/') + m_pOutputName->text();
    const QString extension = m_pExtension->text().toLower();
    // A name that already ends with the extension, such as "run.csv", does not get it twice.
    if (!path.endsWith(extension, Qt::CaseSensitive))
        path += extension;
    // Resets the bar that an earlier failed run left filled.
    m_pProgress->setRange(0, kInitialRange);
    m_pProgress->setValue(0);

    m_bBusy = true;
    // The lambda scopes the wait cursor to the export alone, so the cursor is restored before the
    // button is updated.
    const int result = [&] {
        WaitCursor wait;
        return Export(localPath(path));
    }();
    m_bBusy = false;

    // Only kExportDone moves the button to the closing state; any other result lets the user try
    // again.
    m_pStart->setText(latin1(result == kExportDone ? msg::kDone : msg::kStart));
    m_pStart->setEnabled(true);
}

int CExportDlg::Export(const std::string &path)
{
    // m_pDoc is set by RunExportCommand; without it the view's document is used.
    CReportDoc &doc = m_pDoc ? *m_pDoc : m_view.GetDocument();
    QProgressBar *bar = m_pProgress;
    ExportHooks hooks;
    hooks.setRange = [bar](int range) {
        // Clamped to at least 1, because a 0–0 range would make QProgressBar show its busy
        // indicator instead of a percentage.
        bar->setRange(0, std::max(range, 1));
        bar->setValue(0);
    };
    hooks.step = [bar] {
        // Steps beyond the maximum are ignored, so a writer that steps too often cannot overflow
        // the bar.
        if (bar->value() < bar->maximum())
            bar->setValue(bar->value() + 1);
    };
    hooks.setBarColor = [bar](std::uint32_t rgb) {
        QPalette palette = bar->palette();
        palette.setColor(QPalette::Highlight, QColor::fromRgb(rgb));
        bar->setPalette(palette);
    };
    hooks.pump = [this] { m_view.PumpMessages(); };
    hooks.sourceUnchanged = [&doc] { return doc.CheckFileUnchanged(); };

    // Spectra always go to the document's spectra writer, whatever the extension.
    if (m_nType == kSpectra)
        return doc.ExportSpectra(path, m_choice, hooks);
    // The workbook reads the readings from the file by its name: not from one that
    // changed since the report read it.
    if ((path.ends_with(".xlsx") || path.ends_with(".XLSX")) && !doc.CheckFileUnchanged())
        return kExportFailed;

    const std::vector<std::int32_t> columns = shownColumns(m_view);
    // The workbook branch is chosen by the path's ending; every other path goes to the document's
    // data writer.
    if (path.ends_with(".xlsx") || path.ends_with(".XLSX")) {
        std::vector<std::string> headers;
        // Headers follow the shown columns in display order, matching what the list shows.
        for (const std::int32_t column : columns)
            headers.push_back(m_view.list().columnHeader(column));
        CExcelExport workbook(CExcelExport::kReportLayout, m_profile, m_prompter);
        workbook.SetReportColumns(std::move(headers), doc.GetResultNames());
        if (!workbook.Export(doc.GetPathName(), path, &m_choice, hooks))
            return kExportFailed;
        // The workbook's actual file name is derived from the output path before it is shown.
        ShowExportedWorkbook(CExcelExport::WorkbookFileName(path), m_prompter);
        return kExportDone;
    }
    return doc.ExportData(path, m_choice, m_view.list(), columns, hooks);
}

void RunExportCommand(int type, CReportView &view, Profile &profile, Prompter &prompter, QWidget *parent)
{
    CReportDoc &doc = view.GetDocument();
    // Only documents of version exactly 4.0 or 5.0 get the dialog; any other version gets the
    // type's message and the command ends.
    if (doc.GetVersion() != 4.0f && doc.GetVersion() != 5.0f) {
        prompter.show(PromptIcon::None,
                      type == CExportDlg::kSpectra ? msg::kPreviousVersionExportSpectra : msg::kPreviousVersionExportData);
        return;
    }
    CExportDlg dialog(view, profile, prompter, parent);
    for (const int position : view.selectedPositions()) {
        const CReportRow &row = view.list().rowWithoutTexts(position);
        // The key narrows the row's reading number to 16 bits and pairs it with the row's date and
        // time.
        dialog.AddReading({static_cast<std::uint16_t>(row.m_nReadingNo), row.m_DateTime});
    }
    // Both members must be set before DoModal, because OnInitDialog and extensionOf read them.
    dialog.m_nType = type;
    dialog.m_pDoc = &doc;
    dialog.DoModal();
}
