/*
 * The window of an empirical-calibration document is built in three layers: the child frame owns
 * the document and holds the view, the view places the serial number label, the sheet and four
 * link buttons, and the sheet holds the three pages. The frame opens or creates the document
 * before any widget exists, then gives every page one modified callback that marks the document
 * and repaints the title. The view keeps the link buttons and the Elements page's Query button in
 * step with the port after each connect, disconnect, test, settings choice, reading and window
 * activation. The sheet turns tab changes into OnKillActive on the page left and OnSetActive on
 * the page shown.
 */
#include "vdt/calib/ui/empirical_frame.h"

#include "common/prompter.h"
#include "common/ui/mdi_placement.h"
#include "common/ui/qt_text.h"
#include "link/instrument_link.h"
#include "link/send_and_wait.h"
#include "link/ui/comm_port_dlg.h"
#include "vdt/calib/messages.h"
#include "vdt/calib/ui/emp_pages.h"
#include "vdt/calib/ui/serial_number_label.h"
#include "vdt/framework/ui/document_files.h"
#include "vdt/framework/ui/shell_services.h"

#include <QEvent>
#include <QFile>
#include <QMdiArea>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>


namespace {

// Tab indices follow the order in which the sheet's constructor adds the pages.
enum Page { kElementsPage = 0, kRegionsPage = 1, kEquationsPage = 2 };

// The form: the serial number from (25, 20) to (300, 65), the sheet's place below it, the
// link buttons down the right side.
constexpr QPoint kSerialAt(25, 20);
// Fixed pixel places inside the view: the sheet ends at x 780 (20 + 760), left of the buttons at x
// 795.
constexpr QRect kSheetPlace(20, 75, 760, 480);
constexpr int kButtonsLeft = 795;
constexpr int kButtonsTop = 90;
constexpr QSize kButtonSize(90, 28);
// Each button sits 40 pixels below the one before (28 high plus 12 gap), so the four start at y
// 90, 130, 170 and 210.
constexpr int kButtonGap = 12;

} // namespace

// --- the sheet ---

CEmpiricalSheet::CEmpiricalSheet(CEmpiricalDoc &document, InstrumentLink &link, Prompter &prompter, QWidget *parent)
    : QTabWidget(parent), m_Document(document),
      m_pElements(new CEmpElementsPage(document, link.port(), prompter, this)),
      m_pRegions(new CEmpROIPage(document, prompter, this)), m_pEquations(new CEmpEqnPage(document, prompter, this))
{
    setObjectName(QStringLiteral("CEmpiricalSheet"));
    setWindowTitle(QString::fromLatin1(msg::kEmpiricalCaption));
    setTabPosition(QTabWidget::South);
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(15);
    tabBar()->setFont(font);
    tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 8px 10px; }"));
    addTab(m_pElements, style()->standardIcon(QStyle::SP_FileDialogListView), QStringLiteral(" Elements "));
    addTab(m_pRegions, style()->standardIcon(QStyle::SP_FileDialogDetailedView), QStringLiteral(" Regions "));
    addTab(m_pEquations, style()->standardIcon(QStyle::SP_FileDialogContentsView), QStringLiteral("Equations"));
    // The signal is connected after the tabs are added, so adding them never calls OnPageChanged
    // and m_nActive stays -1 until SetActivePage activates a page.
    connect(this, &QTabWidget::currentChanged, this, &CEmpiricalSheet::OnPageChanged);
}

CEmpiricalSheet::~CEmpiricalSheet()
{
    // The pages go after this part of the object; their removal must not reach it.
    disconnect(this, &QTabWidget::currentChanged, this, nullptr);
}

CEmpPage *CEmpiricalSheet::page(int index) const
{
    // qobject_cast gives null for an index with no widget, such as -1 before any page was
    // activated, so every caller tests the result.
    return qobject_cast<CEmpPage *>(widget(index));
}

void CEmpiricalSheet::SetActivePage(int index)
{
    // A tab that is already current emits no currentChanged, so the handler is called directly; at
    // start currentIndex is 0 and m_nActive -1, so SetActivePage(0) activates the Elements page
    // with no page to leave.
    if (index == currentIndex())
        OnPageChanged(index);
    else
        setCurrentIndex(index);
}

void CEmpiricalSheet::OnPageChanged(int index)
{
    // A call for the page already active does nothing, so no page gets OnSetActive twice in a row.
    if (m_nActive == index)
        return;
    if (CEmpPage *left = page(m_nActive))
        left->OnKillActive();
    m_nActive = index;
    if (CEmpPage *shown = page(index))
        shown->OnSetActive();
}

// --- the view ---

CEmpiricalView::CEmpiricalView(CEmpiricalDoc &document, InstrumentLink &link, Profile &profile, Prompter &prompter,
                               QWidget *parent)
    : QWidget(parent), m_Document(document), m_Link(link), m_Profile(profile), m_Prompter(prompter),
      m_pSerial(new CSerialNumberLabel(this)), m_pSheet(new CEmpiricalSheet(document, link, prompter, this))
{
    setObjectName(QStringLiteral("CEmpiricalView"));
    m_pSerial->move(kSerialAt);
    // The serial number comes from the document's settings here; tablesRead replaces it after each
    // reading.
    m_pSerial->setText(toQString(document.m_Settings.serialNumber));
    m_pSheet->setGeometry(kSheetPlace);
    // Each pair is a button text and an object name; button() finds the buttons by that name, so
    // the names must match those used in the connects and in EnableLinkButtons.
    const char *const buttons[][2] = {{"Test", "test"}, {"Connect", "connect"}, {"Disconnect", "disconnect"},
                                      {"Settings", "settings"}};
    int y = kButtonsTop;
    for (const auto &[text, name] : buttons) {
        auto *b = new QPushButton(QString::fromLatin1(text), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(QRect(QPoint(kButtonsLeft, y), kButtonSize));
        y += kButtonSize.height() + kButtonGap;
    }
    connect(button("test"), &QPushButton::clicked, this, &CEmpiricalView::OnTest);
    connect(button("connect"), &QPushButton::clicked, this, &CEmpiricalView::OnConnect);
    connect(button("disconnect"), &QPushButton::clicked, this, &CEmpiricalView::OnDisconnect);
    connect(button("settings"), &QPushButton::clicked, this, &CEmpiricalView::OnSettings);
    // The lambdas capture this; the sheet and its pages are Qt children of the view, so they are
    // deleted with it and cannot call into a view that is gone.
    m_pSheet->elementsPage()->tablesRead = [this] {
        m_pSerial->setText(toQString(m_Document.m_Settings.serialNumber));
    };
    // After a reading the buttons are derived from the port's isOpen, not from a stored flag,
    // since the port may have changed meanwhile.
    m_pSheet->elementsPage()->queryEnded = [this] { EnableLinkButtons(m_Link.port().isOpen()); };
}

bool CEmpiricalView::event(QEvent *event)
{
    // Back in the window (after the message of a lost analyzer, or another window's use of
    // the port), the link buttons show the port as it now is.
    if (event->type() == QEvent::WindowActivate && !m_pSheet->elementsPage()->querying())
        EnableLinkButtons(m_Link.port().isOpen());
    return QWidget::event(event);
}

QPushButton *CEmpiricalView::button(const char *objectName) const
{
    return findChild<QPushButton *>(QString::fromLatin1(objectName));
}

void CEmpiricalView::OnInitialUpdate()
{
    // Runs before the page walk, so it comes before the Elements page's first OnSetActive.
    m_pSheet->elementsPage()->OnInitDialog();
    // The first two pages are made and the Elements page shown, as the sheet always did:
    // leaving the Elements page writes its choices into the settings.
    for (int page : {kElementsPage, kRegionsPage, kElementsPage})
        m_pSheet->SetActivePage(page);
    // The buttons are set once the walk is done, from the port as it is then.
    EnableLinkButtons(m_Link.port().isOpen());
}

// Connect is enabled exactly when Disconnect and Test are not; the Query button also follows the
// port, and the page further holds it off while a reading runs.
void CEmpiricalView::EnableLinkButtons(bool portOpen)
{
    button("disconnect")->setEnabled(portOpen);
    button("test")->setEnabled(portOpen);
    button("connect")->setEnabled(!portOpen);
    m_pSheet->elementsPage()->setQueryEnabled(portOpen);
}

void CEmpiricalView::OnConnect()
{
    // The port is opened only when closed; the buttons then follow whatever Open achieved, a
    // failed open included.
    if (!m_Link.port().isOpen())
        m_Link.port().Open(m_Prompter);
    EnableLinkButtons(m_Link.port().isOpen());
}

void CEmpiricalView::OnDisconnect()
{
    if (m_Link.port().isOpen())
        m_Link.port().Close(m_Prompter);
    EnableLinkButtons(m_Link.port().isOpen());
}

void CEmpiricalView::OnTest()
{
    // After the test the buttons are derived again from the port rather than assumed unchanged.
    CRemoteCmdHelper(m_Link.port(), m_Prompter).TestConnection();
    EnableLinkButtons(m_Link.port().isOpen());
}

void CEmpiricalView::OnSettings()
{
    // The choice goes to the port and the profile, and the port is closed.
    if (CCommPortDlg::ChoosePort(this, m_Link, m_Profile, m_Prompter))
        OnDisconnect();
}

// --- the window ---

CEmpiricalChildFrame *CEmpiricalChildFrame::open(ShellServices &shell, InstrumentLink &link,
                                                 const std::string &startupFolder, const std::string &path)
{
    // The document is made and loaded before any window exists, so a file that fails to open
    // leaves nothing to tear down: the unique_ptr frees it on the null return.
    auto document = std::make_unique<CEmpiricalDoc>(shell.prompter(), startupFolder);
    const bool opened = path.empty() ? document->OnNewDocument() : document->OnOpenDocument(path);
    if (!opened)
        return nullptr;
    auto *frame = new CEmpiricalChildFrame(shell, link, std::move(document));
    frame->updateTitle();
    addDocumentWindow(shell.workspace(), frame);
    frame->show();
    shell.updateCommandStates();
    return frame;
}

CEmpiricalChildFrame::CEmpiricalChildFrame(ShellServices &shell, InstrumentLink &link,
                                           std::unique_ptr<CEmpiricalDoc> document)
    : DocumentFrame(shell, *document), m_Document(std::move(document))
{
    setObjectName(QStringLiteral("CEmpiricalChildFrame"));
    m_pView = new CEmpiricalView(*m_Document, link, shell.profile(), shell.prompter(), this);
    setWidget(m_pView);
    // The window keeps its size: its border cannot be dragged.
    setFixedSize(kWidth, kHeight);
    // One callback serves all three pages: every change marks the document and adds '*' to the
    // title.
    const auto markModified = [this] {
        m_Document->SetModifiedFlag(true);
        updateTitle();
    };
    // The callbacks are set before OnInitialUpdate, so any change reported during the first page
    // walk already reaches the document and title.
    for (int i = 0; i < m_pView->sheet()->count(); ++i)
        m_pView->sheet()->page(i)->modified = markModified;
    m_pView->OnInitialUpdate();
}

void CEmpiricalChildFrame::updateTitle()
{
    QString title = QFile::decodeName(m_Document->GetTitle().c_str());
    if (m_Document->IsModified())
        title += QLatin1Char('*');
    setWindowTitle(title);
}

bool CEmpiricalChildFrame::OnFileSave()
{
    // An untitled document has no path and goes through Save As to get one.
    if (m_Document->GetPathName().empty())
        return OnFileSaveAs();
    const bool saved = m_Document->OnSaveDocument(m_Document->GetPathName());
    // The title is repainted after either outcome, so it follows the document's modified flag.
    updateTitle();
    return saved;
}

bool CEmpiricalChildFrame::OnFileSaveAs()
{
    const auto target =
        ChooseSaveTarget(m_shell, this, *m_Document, QString::fromLatin1(msg::kEmpiricalFilesFilter), ".vde");
    // No target means no file was chosen, and nothing is saved.
    if (!target)
        return false;
    if (!m_Document->OnSaveDocument(*target))
        return false;
    // Only a successful save reaches the recent-file list and the title; a failed one leaves both
    // as they were.
    m_shell.addRecentFile(*target);
    updateTitle();
    return true;
}
