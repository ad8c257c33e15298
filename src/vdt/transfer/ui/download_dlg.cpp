/*
 * Builds the download dialog's widgets in code and forwards each button to the CReadingDownload it
 * owns, which works the port. Querying fills the download's items, and each list row keeps only an
 * index into them, so rows sort and report identifiers through the download's data; the list must
 * therefore be cleared before those items are. Check marks are read out of the list into vectors,
 * changed by the reading-list helpers and written back, and the progress range follows them.
 * Queries and downloads run on the GUI thread with pump() processing events, and m_bBusy meanwhile
 * refuses Done, Escape and closing.
 */
#include "vdt/transfer/ui/download_dlg.h"

#include "common/paths.h"
#include "common/profile.h"
#include "common/prompter.h"
#include "common/text.h"
#include "common/ui/dialog_frame.h"
#include "common/ui/file_chooser.h"
#include "common/ui/folder_picker.h"
#include "common/ui/qt_text.h"
#include "link/instrument_link.h"
#include "link/messages.h"
#include "link/serial_port.h"
#include "link/ui/comm_port_dlg.h"
#include "link/ui/link_gui.h"
#include "vdt/transfer/download_end_text.h"
#include "vdt/transfer/messages.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Folder and file names are the file system's bytes, not the system's 8-bit texts.
std::string pathOf(const QString &text)
{
    // encodeName yields the local file-name bytes, which are copied into the string before the
    // temporary byte array goes away.
    return std::string(QFile::encodeName(text).constData());
}

// One row of the list; it sorts by the download's own comparison of its column.
class ReadingListRow : public QTreeWidgetItem {
public:
    // The row holds only a reference and an index, so it stays valid only while the download's
    // item list is unchanged and longer than m_index.
    ReadingListRow(const CReadingDownload &download, std::size_t index) : m_download(download), m_index(index) {}
    const READING_LIST_ITEM &item() const { return m_download.Items()[m_index]; }

    bool operator<(const QTreeWidgetItem &other) const override
    {
        // Every row fillList adds is a ReadingListRow, which this cast relies on.
        const auto &that = static_cast<const ReadingListRow &>(other);
        // A row not yet inside a tree compares by column 0.
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        return CompareReadingListItems(item(), that.item(), column) < 0;
    }

private:
    const CReadingDownload &m_download;
    std::size_t m_index;
};

// The list's five kinds of rows, drawn rather than loaded so that nothing has to be
// installed beside the program: reading, teach, super teach, custom, precision teach.
QIcon listIcon(int icon)
{
    // One colour per ReadingListIcon value in enum order; an out-of-range icon takes the first
    // colour and the default page shape.
    static const QColor colours[kReadingListIconCount] = {QColor(0, 128, 255), QColor(0, 160, 0),
                                                          QColor(200, 120, 0), QColor(160, 0, 160),
                                                          QColor(200, 0, 0)};
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colours[icon >= 0 && icon < kReadingListIconCount ? icon : 0]);
    // Teach is a disc, super teach a disc with a white centre, custom a diamond, precision teach a
    // triangle, and anything else a page with three white lines.
    switch (icon) {
    case kIconTeach:
    case kIconSuperTeach:
        p.drawEllipse(2, 2, 12, 12);
        if (icon == kIconSuperTeach) {
            p.setBrush(Qt::white);
            p.drawEllipse(6, 6, 4, 4);
        }
        break;
    case kIconCustom:
        p.drawPolygon(QPolygon({QPoint(8, 1), QPoint(15, 8), QPoint(8, 15), QPoint(1, 8)}));
        break;
    case kIconPrecTeach:
        p.drawPolygon(QPolygon({QPoint(8, 1), QPoint(15, 15), QPoint(1, 15)}));
        break;
    default:
        p.drawRect(3, 2, 10, 12);
        p.setBrush(Qt::white);
        p.drawRect(5, 5, 6, 1);
        p.drawRect(5, 8, 6, 1);
        p.drawRect(5, 11, 6, 1);
        break;
    }
    return QIcon(pixmap);
}

QPixmap connectionPicture(bool connected)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::darkGray, 1));
    // Green when the port is open, red when it is closed.
    p.setBrush(connected ? QColor(0, 180, 0) : QColor(200, 0, 0));
    p.drawEllipse(2, 2, 12, 12);
    return pixmap;
}

} // namespace

// The buttons are first set from the port's current state, then OnConnect tries to connect at once
// and showStatus shows the outcome.
CDownloadDlg::CDownloadDlg(InstrumentLink &link, Profile &profile, Prompter &prompter, QWidget *parent)
    : QDialog(parent), m_Link(link), m_Port(link.port()), m_Profile(profile), m_Prompter(prompter),
      m_Download(link.port(), profile, prompter)
{
    setWindowTitle(QString::fromLatin1(msg::kDownloadCaption));
    setObjectName(QStringLiteral("CDownloadDlg"));
    buildControls();
    setDialogFrame(*this);
    // Waits for the analyzer keep the window alive; Abort is handled inside them.
    m_Port.setPump([this] { pump(); });

    m_pConnect->setEnabled(!m_Port.isOpen());
    m_pDisconnect->setEnabled(m_Port.isOpen());
    m_pDone->setEnabled(false);
    // The list is still empty here, so the range starts at 0..100.
    updateProgressRange();
    // The stored folder defaults to the home folder; decodeName turns its bytes back into text.
    m_pFolder->setText(QFile::decodeName(m_Profile.getString("Settings", "DownloadFolder", homeFolder()).c_str()));
    m_pExcel->setChecked(m_Profile.getInt("Settings", "DownloadToExcel", 1) != 0);
    OnConnect();
}

CDownloadDlg::~CDownloadDlg()
{
    // The pump set in the constructor captures this, so the port gets the general event pump back
    // before the dialog goes away.
    m_Port.setPump(pumpGuiEvents);
}

void CDownloadDlg::buildControls()
{
    auto *layout = new QVBoxLayout(this);

    auto *connection = new QHBoxLayout;
    // No button is auto-default, so none becomes the dialog's default button when it takes focus.
    // The object name is what button() looks up.
    auto makeButton = [this](const char *text, const char *name) {
        auto *b = new QPushButton(QString::fromLatin1(text), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    m_pConnect = makeButton("Connect", "connect");
    m_pDisconnect = makeButton("Disconnect", "disconnect");
    m_pSettings = makeButton("Settings", "settings");
    m_pTest = makeButton("Test", "test");
    m_pStatusPicture = new QLabel(this);
    m_pStatusText = new QLabel(this);
    connection->addWidget(m_pConnect);
    connection->addWidget(m_pDisconnect);
    connection->addWidget(m_pSettings);
    connection->addWidget(m_pTest);
    connection->addStretch();
    connection->addWidget(m_pStatusPicture);
    connection->addWidget(m_pStatusText);
    layout->addLayout(connection);

    m_pList = new QTreeWidget(this);
    m_pList->setObjectName(QStringLiteral("readingList"));
    m_pList->setRootIsDecorated(false);
    m_pList->setUniformRowHeights(true);
    m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setHeaderLabels({QStringLiteral("Reading No"), QStringLiteral("Reading Type"), QStringLiteral("Group"),
                              QStringLiteral("Reading Time")});
    // Widths for the four columns, in header order.
    const int widths[] = {82, 100, 80, 105};
    for (int i = 0; i < 4; ++i)
        m_pList->setColumnWidth(i, widths[i]);
    m_pList->header()->setSectionsClickable(true);
    // The indicator stays hidden until onHeaderClicked shows it.
    m_pList->header()->setSortIndicatorShown(false);
    m_pList->setMinimumHeight(220);
    layout->addWidget(m_pList, 1);

    auto *filters = new QGroupBox(this);
    auto *filterGrid = new QGridLayout(filters);
    for (int f = 0; f < kReadingFilterCount; ++f) {
        auto *box = new QCheckBox(QString::fromLatin1(ReadingFilterLabel(f)), filters);
        box->setObjectName(QStringLiteral("filter%1").arg(f));
        m_Filters[static_cast<std::size_t>(f)] = box;
        // Six boxes to a grid row: filter 7 lands in row 1, column 1.
        filterGrid->addWidget(box, f / 6, f % 6);
        // clicked, unlike toggled, fires only for the user's clicks, so OnQueryReadings clearing
        // the boxes with setChecked applies no filter.
        connect(box, &QCheckBox::clicked, this, [this, f](bool state) { onFilter(f, state); });
    }
    layout->addWidget(filters);

    auto *files = new QGridLayout;
    m_pFolder = new QLineEdit(this);
    m_pFolder->setObjectName(QStringLiteral("folder"));
    m_pFileName = new QLineEdit(this);
    m_pFileName->setObjectName(QStringLiteral("fileName"));
    m_pFolderButton = makeButton("...", "chooseFolder");
    m_pFileButton = makeButton("...", "chooseFile");
    files->addWidget(new QLabel(QStringLiteral("Destination Folder"), this), 0, 0);
    files->addWidget(m_pFolder, 0, 1);
    files->addWidget(m_pFolderButton, 0, 2);
    files->addWidget(new QLabel(QStringLiteral("File Name"), this), 1, 0);
    files->addWidget(m_pFileName, 1, 1);
    files->addWidget(m_pFileButton, 1, 2);
    layout->addLayout(files);

    m_pExcel = new QCheckBox(QString::fromLatin1(msg::kDownloadToExcel), this);
    m_pExcel->setObjectName(QStringLiteral("downloadToExcel"));
    // Toggling redraws the last download's end text with or without the workbook line.
    connect(m_pExcel, &QCheckBox::toggled, this, [this] { showDownloadEnd(); });
    layout->addWidget(m_pExcel);

    m_pProgress = new QProgressBar(this);
    m_pProgress->setObjectName(QStringLiteral("progress"));
    m_pProgress->setTextVisible(true);
    m_pProgress->setFormat(QStringLiteral("%p%"));
    m_pProgress->setAlignment(Qt::AlignCenter);
    m_pProgress->setStyleSheet(QStringLiteral("QProgressBar::chunk { background-color: rgb(0, 128, 255); }"));
    layout->addWidget(m_pProgress);
    m_pDownloadStatus = new QLabel(this);
    m_pDownloadStatus->setObjectName(QStringLiteral("downloadStatus"));
    m_pDownloadStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long path must not widen the window: the text wraps at the window's width and the
    // line takes the height that needs (the whole text is in the tool tip too).
    m_pDownloadStatus->setWordWrap(true);
    m_pDownloadStatus->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(m_pDownloadStatus);

    auto *actions = new QHBoxLayout;
    m_pQuery = makeButton("Query Readings", "queryReadings");
    m_pDownloadButton = makeButton("Download", "download");
    m_pAbort = makeButton("Abort", "abort");
    m_pDone = makeButton("Done", "done");
    actions->addWidget(m_pQuery);
    actions->addWidget(m_pDownloadButton);
    actions->addWidget(m_pAbort);
    actions->addStretch();
    actions->addWidget(m_pDone);
    layout->addLayout(actions);

    connect(m_pConnect, &QPushButton::clicked, this, &CDownloadDlg::OnConnect);
    connect(m_pDisconnect, &QPushButton::clicked, this, &CDownloadDlg::OnDisconnect);
    connect(m_pSettings, &QPushButton::clicked, this, &CDownloadDlg::OnSettings);
    connect(m_pTest, &QPushButton::clicked, this, &CDownloadDlg::OnTest);
    connect(m_pQuery, &QPushButton::clicked, this, &CDownloadDlg::OnQueryReadings);
    connect(m_pDownloadButton, &QPushButton::clicked, this, &CDownloadDlg::OnDownload);
    connect(m_pAbort, &QPushButton::clicked, this, &CDownloadDlg::OnAbort);
    connect(m_pDone, &QPushButton::clicked, this, &CDownloadDlg::accept);
    connect(m_pFolderButton, &QPushButton::clicked, this, &CDownloadDlg::OnChooseFolder);
    connect(m_pFileButton, &QPushButton::clicked, this, &CDownloadDlg::OnChooseFile);
    connect(m_pList, &QTreeWidget::itemChanged, this, &CDownloadDlg::onItemChanged);
    connect(m_pList->header(), &QHeaderView::sectionClicked, this, &CDownloadDlg::onHeaderClicked);
}

// Finds a button by the name given in makeButton, such as "download"; null when none matches.
QPushButton *CDownloadDlg::button(const char *objectName) const
{
    return findChild<QPushButton *>(QString::fromLatin1(objectName));
}

// Runs every pending event so an Abort click gets through during a wait, then lets a test's
// observer act.
void CDownloadDlg::pump()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (m_stepObserver)
        m_stepObserver();
}

// --- connection ---

void CDownloadDlg::showConnectionState()
{
    // Only reads the port; nothing here opens or closes it.
    const bool connected = m_Port.isOpen();
    m_pDisconnect->setEnabled(connected);
    m_pConnect->setEnabled(!connected);
    if (connected)
        m_pStatusText->setText(toQString(formatText(msg::kPortStatus, m_Port.baudRate(), m_Port.GetPortName().c_str())));
    else
        m_pStatusText->clear();
    m_pStatusPicture->setPixmap(connectionPicture(connected));
}

void CDownloadDlg::showStatus()
{
    showConnectionState();
    if (m_Port.isOpen())
        m_pDisconnect->setFocus();
    else
        m_pConnect->setFocus();
}

void CDownloadDlg::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // m_pConnect is still null for events that arrive before buildControls. The refresh is also
    // skipped while busy, because it would re-enable Connect or Disconnect in the middle of a
    // query or download.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !m_bBusy && m_pConnect)
        showConnectionState();
}

void CDownloadDlg::OnConnect()
{
    m_Download.OnConnect();
    showStatus();
}

void CDownloadDlg::OnDisconnect()
{
    m_Download.OnDisconnect();
    showStatus();
}

void CDownloadDlg::OnSettings()
{
    // The choice goes to the port and the profile, and the port is closed.
    if (CCommPortDlg::ChoosePort(this, m_Link, m_Profile, m_Prompter))
        OnDisconnect();
}

void CDownloadDlg::OnTest()
{
    // Unlike Connect and Disconnect, this refreshes the connection state but does not move the
    // focus.
    m_Download.OnTest();
    showConnectionState();
}

// --- the list ---

void CDownloadDlg::OnQueryReadings()
{
    // Busy also covers the query, so Done, Escape and closing are refused while it pumps events;
    // only the Query button is disabled.
    m_bBusy = true;
    m_pQuery->setEnabled(false);
    m_pList->clear();
    m_pProgress->setValue(0);
    // The new rows all start unchecked, so no filter box may stay checked.
    for (auto *box : m_Filters)
        box->setChecked(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // pump() is passed as the first hook so the window stays live during the query; the second
    // hook is left empty.
    m_Download.OnQueryReadings({[this] { pump(); }, {}});
    QApplication::restoreOverrideCursor();
    fillList();
    m_pQuery->setEnabled(true);
    m_bBusy = false;
    showConnectionState();
}

void CDownloadDlg::fillList()
{
    // Signals are blocked so that setting each new row's check state does not run onItemChanged.
    const QSignalBlocker block(m_pList);
    m_pList->clear();
    // The group column is shown only when the download reports reading numbers in its list.
    m_pList->setColumnHidden(kColumnGroup, !m_Download.ListHasReadingNumbers());
    const auto &items = m_Download.Items();
    QList<QTreeWidgetItem *> rows;
    rows.reserve(static_cast<qsizetype>(items.size()));
    for (std::size_t i = 0; i < items.size(); ++i) {
        auto *row = new ReadingListRow(m_Download, i);
        for (int column = 0; column < 4; ++column)
            row->setText(column, toQString(ReadingListItemText(items[i], column)));
        row->setIcon(0, listIcon(items[i].icon));
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(0, Qt::Unchecked);
        rows.push_back(row);
    }
    m_pList->addTopLevelItems(rows);
    // The column recorded by an earlier header click is reapplied to every new query; with no
    // column recorded the rows keep the download's order.
    if (m_Sort.column() >= 0)
        m_pList->sortItems(m_Sort.column(), m_Sort.ascending() ? Qt::AscendingOrder : Qt::DescendingOrder);
    updateProgressRange();
}

void CDownloadDlg::onHeaderClicked(int column)
{
    // m_Sort.Click gives the order and records the column that fillList reuses after the next
    // query.
    const bool ascending = m_Sort.Click(column);
    const Qt::SortOrder order = ascending ? Qt::AscendingOrder : Qt::DescendingOrder;
    m_pList->sortItems(column, order);
    m_pList->header()->setSortIndicatorShown(true);
    m_pList->header()->setSortIndicator(column, order);
}

// The type and check of each row are read in list order and changed by ApplyReadingFilter, then
// all checks are written back with signals blocked so onItemChanged does not spread them over the
// selection. Checking PAINT checks every PAINT row and leaves the others as they were.
void CDownloadDlg::onFilter(int filter, bool state)
{
    std::vector<std::string> types;
    std::vector<bool> checks;
    const int rows = m_pList->topLevelItemCount();
    for (int i = 0; i < rows; ++i) {
        auto *row = static_cast<ReadingListRow *>(m_pList->topLevelItem(i));
        types.push_back(row->item().typeName);
        checks.push_back(row->checkState(0) == Qt::Checked);
    }
    ApplyReadingFilter(filter, state, types, checks);
    {
        const QSignalBlocker block(m_pList);
        for (int i = 0; i < rows; ++i)
            m_pList->topLevelItem(i)->setCheckState(0, checks[static_cast<std::size_t>(i)] ? Qt::Checked : Qt::Unchecked);
    }
    updateProgressRange();
}

// A changed box is copied to every selected row as long as no more than kMaxRowsFollowingCheck
// rows are selected. With three rows selected, checking one checks all three; with 301 selected,
// only the clicked row changes.
void CDownloadDlg::onItemChanged(QTreeWidgetItem *item, int column)
{
    // m_bChangingChecks stops the setCheckState calls below from re-entering here, and changes
    // outside column 0 do not involve the box.
    if (m_bChangingChecks || column != 0)
        return;
    const bool state = item->checkState(0) == Qt::Checked;
    std::vector<std::size_t> selected;
    std::vector<bool> checks;
    const int rows = m_pList->topLevelItemCount();
    for (int i = 0; i < rows; ++i) {
        QTreeWidgetItem *row = m_pList->topLevelItem(i);
        checks.push_back(row->checkState(0) == Qt::Checked);
        if (row->isSelected())
            selected.push_back(static_cast<std::size_t>(i));
    }
    PropagateRowCheck(state, selected, checks);
    m_bChangingChecks = true;
    for (int i = 0; i < rows; ++i) {
        const Qt::CheckState wanted = checks[static_cast<std::size_t>(i)] ? Qt::Checked : Qt::Unchecked;
        // Only rows whose state differs are set, so unchanged rows emit no itemChanged.
        if (m_pList->topLevelItem(i)->checkState(0) != wanted)
            m_pList->topLevelItem(i)->setCheckState(0, wanted);
    }
    m_bChangingChecks = false;
    updateProgressRange();
}

void CDownloadDlg::updateProgressRange()
{
    std::vector<bool> checks;
    for (int i = 0; i < m_pList->topLevelItemCount(); ++i)
        checks.push_back(m_pList->topLevelItem(i)->checkState(0) == Qt::Checked);
    // Range 0..number of checked rows, or 0..100 when none is checked.
    m_pProgress->setRange(0, DownloadProgressRange(checks));
}

// Identifiers come out in the list's current order, which follows the last sort.
std::vector<std::uint16_t> CDownloadDlg::checkedIdentifiers() const
{
    std::vector<std::uint16_t> identifiers;
    for (int i = 0; i < m_pList->topLevelItemCount(); ++i) {
        auto *row = static_cast<ReadingListRow *>(m_pList->topLevelItem(i));
        if (row->checkState(0) == Qt::Checked)
            identifiers.push_back(row->item().identifier);
    }
    return identifiers;
}

// --- folder and file ---

void CDownloadDlg::OnChooseFolder()
{
    const QString current = m_pFolder->text();
    QString folder;
    // The edit's text is the starting folder, and the edit changes only when the user confirms a
    // choice.
    if (BrowseForFolder(folder, QString::fromLatin1(msg::kSelectTheFolder), this, nullptr, &current))
        m_pFolder->setText(folder);
}

void CDownloadDlg::OnChooseFile()
{
    FileDialogRequest request;
    request.title = QString::fromLatin1(msg::kSelectFile);
    request.folder = pathOf(m_pFolder->text());
    // "*.*" would leave out files without a dot on this system.
    request.filters = {QString::fromLatin1(msg::kVdtFilesFilter), QStringLiteral("All Files (*)")};
    // The download appends to the file chosen or starts it, so a new name is taken too.
    request.mustExist = false;
    QtFileChooser systemDialog;
    // A chooser given by setFileChooser replaces the system dialog; systemDialog is constructed
    // either way.
    const auto path = (m_pFiles ? *m_pFiles : static_cast<FileChooser &>(systemDialog)).openFile(this, request);
    if (!path)
        return;
    // The chosen path is split back into folder and name, so picking a file elsewhere moves the
    // folder edit too.
    const QFileInfo info(QFile::decodeName(path->c_str()));
    m_pFolder->setText(info.absolutePath());
    m_pFileName->setText(info.fileName());
}

// --- the download ---

void CDownloadDlg::setControlsEnabled(bool enabled)
{
    // Abort, Connect and Disconnect are not in this list: Abort stays live, and the connection
    // buttons are set separately below.
    for (QWidget *w : std::initializer_list<QWidget *>{m_pFolder, m_pFileName, m_pFolderButton, m_pFileButton,
                                                      m_pSettings, m_pDone, m_pList, m_pQuery, m_pDownloadButton,
                                                      m_pTest})
        w->setEnabled(enabled);
    for (auto *box : m_Filters)
        box->setEnabled(enabled);
    if (enabled)
        showStatus();
    else
        m_pDisconnect->setEnabled(false);
}

void CDownloadDlg::OnDownload()
{
    DownloadRequest request;
    request.folder = pathOf(m_pFolder->text());
    request.fileName = pathOf(m_pFileName->text());
    request.identifiers = checkedIdentifiers();

    m_pProgress->setValue(0);
    // The old end text is dropped first, so toggling the Excel box during the download redraws
    // nothing stale.
    m_lastDownload.reset();
    m_pDownloadStatus->clear();
    // Done gets this state back if the download never started.
    const bool doneWasEnabled = m_pDone->isEnabled();
    m_bBusy = true;
    setControlsEnabled(false);
    // One step per reading: five checked identifiers give 0..5, and each step hook adds one.
    m_pProgress->setRange(0, request.identifiers.empty() ? 100 : static_cast<int>(request.identifiers.size()));

    DownloadHooks hooks;
    hooks.pump = [this] { pump(); };
    hooks.step = [this] { m_pProgress->setValue(m_pProgress->value() + 1); };
    const DownloadResult result = m_Download.OnDownload(request, hooks);

    m_bBusy = false;
    setControlsEnabled(true);
    m_pDone->setEnabled(result.started || doneWasEnabled);
    if (result.started) {
        // A started but incomplete download clears m_strDownloaded, so Done opens only a file that
        // finished completely.
        m_strDownloaded = result.complete ? result.path : std::string();
        showDownloadEnd(result);
    }
    // The download's result says which control should take the focus, such as the edit that holds
    // a rejected folder or file name.
    switch (result.focus) {
    case DownloadFocus::FolderEdit:
        m_pFolder->setFocus();
        break;
    case DownloadFocus::FileNameEdit:
        m_pFileName->setFocus();
        break;
    case DownloadFocus::DownloadButton:
        m_pDownloadButton->setFocus();
        break;
    case DownloadFocus::None:
        break;
    }
}

void CDownloadDlg::showDownloadEnd(const DownloadResult &result)
{
    m_lastDownload = result;
    showDownloadEnd();
}

void CDownloadDlg::showDownloadEnd()
{
    // Nothing is shown before a download has started.
    if (!m_lastDownload)
        return;
    const DownloadResult &result = *m_lastDownload;
    std::string text = DownloadEndText(result);
    // The workbook is named from the same export request that accept later passes to the exporter.
    if (result.complete && m_pExcel->isChecked())
        text += "\n" + formatText(msg::kWorkbookOnDone, makeDownloadExportRequest(result.path).workbook.c_str());
    // The paths are the file system's bytes; the rest of the text is plain ASCII.
    m_pDownloadStatus->setText(QFile::decodeName(text.c_str()));
    m_pDownloadStatus->setToolTip(m_pDownloadStatus->text());
}

void CDownloadDlg::OnAbort()
{
    m_Download.Abort();
}

void CDownloadDlg::accept()
{
    // A running query or download keeps the dialog open.
    if (m_bBusy)
        return;
    // The list is cleared before ClearItems because its rows index the download's items. The
    // workbook is exported only when the box is checked, a complete download exists and an
    // exporter is set. The file is handed to the opener only after the dialog has closed.
    m_Profile.setInt("Settings", "DownloadToExcel", m_pExcel->isChecked() ? 1 : 0);
    m_pList->clear();
    m_Download.ClearItems();
    if (m_pExcel->isChecked() && !m_strDownloaded.empty() && m_exportWorkbook) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_exportWorkbook(makeDownloadExportRequest(m_strDownloaded));
        QApplication::restoreOverrideCursor();
    }
    if (m_Port.isOpen())
        OnDisconnect();
    QDialog::accept();
    if (!m_strDownloaded.empty() && m_openFile)
        m_openFile(m_strDownloaded);
}

void CDownloadDlg::reject()
{
    // Escape and the close box do nothing while a download runs: Abort ends it.
    if (m_bBusy)
        return;
    m_pList->clear();
    m_Download.ClearItems();
    // Unlike Done, nothing is saved, exported or opened, and the port is closed through m_Download
    // directly rather than OnDisconnect, which would also refresh this closing window's status.
    if (m_Port.isOpen())
        m_Download.OnDisconnect();
    QDialog::reject();
}

void CDownloadDlg::closeEvent(QCloseEvent *event)
{
    // Ignoring the event keeps the window open while busy.
    if (m_bBusy) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
