/*
 * Builds two dialogs. CCalfactorsDlg shows a CalfactorResult as a read-only table: an f1 block
 * labelled by T1, two blank rows, then an f2 block labelled by T2, and its selected rows can be
 * copied from a right-click menu. CAveragesDlg drives a CAveragesModel. Its exec runs OnInitDialog
 * once, which opens the model, sets the column titles, averages, fills the list and shows the
 * factors, all before the dialog appears. Its buttons then print the model's LastRowLines, write
 * to a file named by the two edits, pick the folder, or compute the factors again. showResult,
 * askPrinter and execMenu are function members set in the constructors, so they can be replaced
 * after construction.
 */
#include "vdt/calib/ui/averages_dlg.h"

#include "common/ui/dialog_buttons.h"
#include "common/ui/folder_picker.h"
#include "common/ui/qt_text.h"
#include "vdt/calib/messages.h"
#include "vdt/report/ui/report_view.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

constexpr int kAverageColumnWidth = 80;
constexpr int kFactorColumnWidth = 50;
constexpr char kCopyText[] = "Copy";

// Cells are selectable and enabled but lack the editable flag, so neither list lets a value be
// typed over.
QTableWidgetItem *cell(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

// Setup shared by both lists: whole-row selection, no edit triggers, no row numbers, left-aligned
// titles. Each caller then sets its own selection mode.
void setUpReportList(QTableWidget *list)
{
    list->verticalHeader()->hide();
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    list->horizontalHeader()->setHighlightSections(false);
    list->setWordWrap(false);
}

} // namespace

// --- the result dialog ---

CCalfactorsDlg::CCalfactorsDlg(const CalfactorResult &result, const QString &caption, QWidget *parent)
    : QDialog(parent), m_pList(new QTableWidget(this))
{
    setWindowTitle(caption);
    setObjectName(QStringLiteral("CCalfactorsDlg"));
    // N is the number of tags per block, giving N + 1 columns (tag column plus one per T1 tag) and
    // 2N + 2 rows. For N = 3, rows 0–2 hold f1, rows 3–4 are blank, rows 5–7 hold f2, and columns
    // run 0–3.
    const int N = result.size;
    setUpReportList(m_pList);
    m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pList->setColumnCount(N + 1);
    // The first title stays empty, over the tag column. The value columns are titled from T1 for
    // both blocks.
    QStringList titles{QString()};
    for (int c = 0; c < N; ++c)
        titles << toQString(result.T1[std::size_t(c)]);
    m_pList->setHorizontalHeaderLabels(titles);
    m_pList->setRowCount(2 * N + 2);
    // fill writes N rows from firstRow: the tag in column 0, then factor(r, c) as text from
    // calfactorText in columns 1 to N. tags must hold at least N entries.
    const auto fill = [&](int firstRow, const std::vector<std::string> &tags, auto factor) {
        for (int r = 0; r < N; ++r) {
            m_pList->setItem(firstRow + r, 0, cell(toQString(tags[std::size_t(r)])));
            for (int c = 0; c < N; ++c)
                m_pList->setItem(firstRow + r, c + 1, cell(toQString(calfactorText(factor(r, c)))));
        }
    };
    fill(0, result.T1, [&](int r, int c) { return result.f1(r, c); });
    // The two separator rows get empty items too, so that OnCopy, which reads item(r, c)->text()
    // with no null check, finds an item in every cell of any selected row.
    for (int c = 0; c <= N; ++c) {
        m_pList->setItem(N, c, cell(QString()));
        m_pList->setItem(N + 1, c, cell(QString()));
    }
    fill(N + 2, result.T2, [&](int r, int c) { return result.f2(r, c); });
    for (int c = 0; c <= N; ++c)
        m_pList->setColumnWidth(c, kFactorColumnWidth);
    // The filter sits on the viewport, because the list's context-menu events arrive there rather
    // than at the table itself.
    m_pList->viewport()->installEventFilter(this);

    auto *buttons = okCancelButtons(this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pList, 1);
    layout->addWidget(buttons);
    // One factor column's width per column, plus 60 pixels. For N = 3 the dialog starts 4 × 50 +
    // 60 = 260 wide and 600 high.
    resize((N + 1) * kFactorColumnWidth + 60, 600);

    // By default the menu runs modally at the given screen point and returns the triggered action,
    // or null when dismissed.
    execMenu = [](QMenu &menu, const QPoint &at) { return menu.exec(at); };
}

bool CCalfactorsDlg::eventFilter(QObject *watched, QEvent *event)
{
    // Only a click opens the menu: the menu key carries no point on the list.
    if (watched == m_pList->viewport() && event->type() == QEvent::ContextMenu) {
        // Every context-menu event on the viewport is consumed by returning true. One not caused
        // by the mouse is dropped without a menu.
        auto *request = static_cast<QContextMenuEvent *>(event);
        if (request->reason() == QContextMenuEvent::Mouse) {
            QMenu menu(this);
            QAction *copy = menu.addAction(QString::fromLatin1(kCopyText));
            // The copy runs only when the chosen action is this menu's Copy entry. A dismissed
            // menu returns null and does nothing.
            if (execMenu(menu, request->globalPos()) == copy)
                OnCopy();
        }
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Rows are walked top to bottom. isRowSelected with the root index is true only when every column
// of the row is selected, which whole-row selection provides.
void CCalfactorsDlg::OnCopy()
{
    // The override cursor is popped again below. Nothing in between returns early, so the push and
    // the pop stay paired.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString text;
    for (int r = 0; r < m_pList->rowCount(); ++r) {
        if (!m_pList->selectionModel()->isRowSelected(r, QModelIndex()))
            continue;
        // A row with tag Fe and values a and b becomes "Fe\ta,\tb,\t\r\n". Each value, the last
        // one included, carries the trailing ",\t".
        text += m_pList->item(r, 0)->text() + QLatin1Char('\t');
        for (int c = 1; c < m_pList->columnCount(); ++c)
            text += m_pList->item(r, c)->text() + QStringLiteral(",\t");
        text += QStringLiteral("\r\n");
    }
    // With no row selected, the clipboard is set to an empty string.
    QApplication::clipboard()->setText(text);
    QApplication::restoreOverrideCursor();
}

// --- the averages dialog ---

CAveragesDlg::CAveragesDlg(CAveragesModel::Variant variant, CReportView &view, Profile &profile, Prompter &prompter,
                           QPrinter &printer, const std::string &startupFolder, QWidget *parent)
    : QDialog(parent),
      m_Model(std::make_unique<CAveragesModel>(variant, view.list(), view.GetDocument(), profile, prompter,
                                               startupFolder)),
      m_Prompter(prompter), m_Printer(printer)
{
    // By this point the model already exists, built in the initializer list from the view's list
    // and document, the profile, the prompter and the startup folder.
    setWindowTitle(QString::fromLatin1(msg::kAveragesCaption));
    setObjectName(QStringLiteral("CAveragesDlg"));
    // Every button gets an object name, because the connections below and button() find them by
    // name. With auto-default off, only OK is the default button, so a focused button does not
    // take over Enter.
    const auto makeButton = [this](const char *text, const char *name) {
        auto *b = new QPushButton(QString::fromLatin1(text), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    m_pList = new QTableWidget(this);
    setUpReportList(m_pList);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pFile = new QLineEdit(this);
    m_pFile->setObjectName(QStringLiteral("file"));
    m_pFolder = new QLineEdit(this);
    m_pFolder->setObjectName(QStringLiteral("folder"));

    // The file edit spans columns 1–2. The folder edit sits in column 1 with the browse button in
    // column 2. Only column 1 stretches.
    auto *output = new QGridLayout;
    output->addWidget(new QLabel(QStringLiteral("File"), this), 0, 0);
    output->addWidget(m_pFile, 0, 1, 1, 2);
    output->addWidget(new QLabel(QStringLiteral("Folder"), this), 1, 0);
    output->addWidget(m_pFolder, 1, 1);
    output->addWidget(makeButton("...", "browse"), 1, 2);
    output->setColumnStretch(1, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(makeButton("Print", "print"));
    buttons->addWidget(makeButton("Write to File", "write"));
    buttons->addWidget(makeButton("Calfactors", "calfactors"));
    buttons->addStretch(1);
    QPushButton *ok = makeButton("OK", "ok");
    ok->setDefault(true);
    buttons->addWidget(ok);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pList, 1);
    layout->addLayout(output);
    layout->addLayout(buttons);
    resize(720, 420);

    // These lookups depend on the names given to makeButton above; a misspelt name yields null and
    // the connect fails.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(button("print"), &QPushButton::clicked, this, &CAveragesDlg::OnPrint);
    connect(button("write"), &QPushButton::clicked, this, &CAveragesDlg::OnWriteToFile);
    connect(button("browse"), &QPushButton::clicked, this, &CAveragesDlg::OnBrowseFolder);
    connect(button("calfactors"), &QPushButton::clicked, this, &CAveragesDlg::OnCalfactors);

    // The default shows the result modally, parented to the top-level window of this dialog's
    // parent, or to nothing when there is no parent.
    showResult = [this](const CalfactorResult &result, const QString &caption) {
        CCalfactorsDlg dialog(result, caption, parentWidget() ? parentWidget()->window() : nullptr);
        dialog.exec();
    };
    // The default ignores the options it is passed and runs the shared calibration print dialog
    // over this dialog.
    askPrinter = [this](QPrinter &p, QAbstractPrintDialog::PrintDialogOptions) { return runCalibPrintDialog(p, this); };
}

CAveragesDlg::~CAveragesDlg() = default;

// Searches every descendant for a push button with that object name; null when there is none.
QPushButton *CAveragesDlg::button(const char *objectName) const
{
    return findChild<QPushButton *>(QString::fromLatin1(objectName));
}

bool CAveragesDlg::OnInitDialog()
{
    // The flag is set before anything can fail, so exec never runs the setup a second time, not
    // even after a failed Open.
    m_bInitialised = true;
    // titles refers to the model's own list and is read only after Open succeeds, so it reflects
    // what Open loaded.
    const auto &titles = m_Model->columnTitles();
    // When Open fails, the list keeps no columns and the caller ends without showing the dialog.
    if (!m_Model->Open())
        return false;
    m_pList->setColumnCount(static_cast<int>(titles.size()));
    QStringList headers;
    for (const std::string &title : titles)
        headers << toQString(title);
    m_pList->setHorizontalHeaderLabels(headers);
    for (int c = 0; c < m_pList->columnCount(); ++c)
        m_pList->setColumnWidth(c, kAverageColumnWidth);
    // Averages come before fillList, which shows them. OnCalfactors then shows the result dialog,
    // all before the averages dialog itself appears.
    m_Model->ComputeAverages();
    fillList();
    OnCalfactors();
    return true;
}

int CAveragesDlg::exec()
{
    // If the caller already ran OnInitDialog, exec only shows the dialog. A failed setup returns
    // Accepted without showing anything.
    if (!m_bInitialised && !OnInitDialog())
        return QDialog::Accepted;
    return QDialog::exec();
}

void CAveragesDlg::fillList()
{
    const auto &rows = m_Model->averageRows();
    m_pList->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const auto &row = rows[std::size_t(r)];
        // Row values beyond the column count are dropped. A shorter row leaves its remaining cells
        // without items.
        for (int c = 0; c < static_cast<int>(row.size()) && c < m_pList->columnCount(); ++c)
            m_pList->setItem(r, c, cell(toQString(row[std::size_t(c)])));
    }
}

void CAveragesDlg::OnCalfactors()
{
    CalfactorResult result;
    // Any non-zero return from the model means no result dialog is shown.
    if (m_Model->ComputeCalfactors(result) != 0)
        return;
    // The customer variant gets its own caption; otherwise the general one is used.
    const char *caption = m_Model->isCustomer() ? msg::kCustomerCalfactorsCaption : msg::kCalfactorsCaption;
    showResult(result, QString::fromLatin1(caption));
}

void CAveragesDlg::OnPrint()
{
    // A cancelled print dialog prints nothing.
    if (!askPrinter(m_Printer, QAbstractPrintDialog::PrintDialogOptions()))
        return;
    CalibPrintout printout;
    printout.jobName = QString::fromLatin1(msg::kCalfactorsPrintJob);
    // 70 printer units at 600 to the inch. The heading stays empty, so the lines start at the top
    // of the page.
    printout.fontHeight = 70;
    // Each title/text pair of the model's last average row becomes one printed label and value.
    // printCalibPage's result is not checked.
    for (const auto &[title, text] : m_Model->LastRowLines())
        printout.lines.emplace_back(toQString(title), toQString(text));
    printCalibPage(m_Printer, printout, m_Prompter);
}

void CAveragesDlg::OnWriteToFile()
{
    // Both edits are passed on in the local file-name encoding. Empty texts are passed as they
    // are, for the model to handle.
    m_Model->WriteToFile(std::string(QFile::encodeName(m_pFile->text()).constData()),
                         std::string(QFile::encodeName(m_pFolder->text()).constData()));
}

void CAveragesDlg::OnBrowseFolder()
{
    QString folder;
    // The folder edit changes only when the browse succeeded and returned a non-empty path.
    if (BrowseForFolder(folder, QStringLiteral("Select the folder."), this) && !folder.isEmpty())
        m_pFolder->setText(folder);
}
