#include "vdt/shell/ui/vdt_application.h"

#include "common/atomic_file.h"
#include "common/prompter.h"
#include "common/ui/color_ref.h"
#include "common/ui/dialog_frame.h"
#include "common/ui/message_box_prompter.h"
#include "common/ui/qsettings_profile.h"
#include "common/ui/qt_text.h"
#include "common/ui/window_caption.h"
#include "link/ui/link_gui.h"
#include "vdt/calib/ui/calibration_dialogs.h"
#include "vdt/calib/ui/empirical_frame.h"
#include "vdt/calib/ui/user_mode_config_dlg.h"
#include "vdt/config/ui/key_dialogs.h"
#include "vdt/config/ui/user_child_frame.h"
#include "vdt/config/ui/vdf_child_frame.h"
#include "vdt/config/user_validation.h"
#include "vdt/config/vdf_doc.h"
#include "vdt/config/user_doc.h"
#include "vdt/framework/command_ids.h"
#include "vdt/framework/messages.h"
#include "vdt/framework/ui/document_frame.h"
#include "vdt/plot/ui/plot_windows.h"
#include "vdt/report/excel_export.h"
#include "vdt/report/export_file.h"
#include "vdt/report/ui/child_frame.h"
#include "vdt/report/ui/customize_sheet.h"
#include "vdt/report/ui/report_view.h"
#include "vdt/report/ui/workbook_viewer.h"
#include "vdt/shell/messages.h"
#include "vdt/shell/ui/main_frame.h"
#include "vdt/shell/ui/option_sheet.h"
#include "vdt/transfer/ui/download_dlg.h"
#include "vdt/transfer/ui/download_user_files_dlg.h"
#include "vdt/transfer/ui/upload_dlg.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPageSetupDialog>
#include <QPointer>
#include <QPrinter>
#include <QScreen>
#include <QVBoxLayout>

VdtApplication::VdtApplication()
    : m_ownProfile(std::make_unique<QSettingsProfile>(QString::fromLatin1(msg::kProgramTitle))),
      m_ownPrompter(std::make_unique<MessageBoxPrompter>()), m_ownFiles(std::make_unique<QtFileChooser>()),
      m_profile(*m_ownProfile), m_prompter(*m_ownPrompter), m_files(*m_ownFiles)
{
    init();
}

VdtApplication::VdtApplication(Profile &profile, Prompter &prompter, FileChooser &files)
    : m_profile(profile), m_prompter(prompter), m_files(files)
{
    init();
}

// The icon is a resource of this static library; the program links it in by name.
static void initIconResource()
{
    Q_INIT_RESOURCE(vdt_icons);
}

QIcon VdtApplication::programIcon()
{
    initIconResource();
    return QIcon(QStringLiteral(":/icons/vorna-vdt.svg"));
}

void VdtApplication::init()
{
    m_app = std::make_unique<CVDTApp>(m_profile, m_prompter, *this);
    // File > New > New Empirical File (no path) and .vde files.
    empiricalTemplate = [this](const std::string &path) -> CDocument * {
        if (!m_frame)
            return nullptr;
        CEmpiricalChildFrame *frame = CEmpiricalChildFrame::open(*this, m_link, m_app->programFolder(), path);
        return frame ? frame->document() : nullptr;
    };
}

VdtApplication::~VdtApplication()
{
    // The windows go before the application object whose documents they hold, the relay
    // before the port it listens to.
    if (m_frame) {
        m_frame->workspace()->disconnect(this);
        m_app->recentFiles().onChanged = nullptr;
    }
    m_frame.reset();
    m_serialRelay.reset();
}

bool VdtApplication::InitInstance(const QStringList &arguments)
{
    // Every window of the program shows its icon (dialogs and document windows take the
    // application's).
    QApplication::setWindowIcon(programIcon());
    m_app->recentFiles().ReadList();

    m_frame = std::make_unique<CMainFrame>(m_profile, m_prompter);
    m_frame->setApplicationTarget(this);
    m_frame->canClose = [this] { return closeAllDocuments(); };
    m_app->recentFiles().onChanged = [this] { m_frame->setRecentFiles(m_app->recentFiles().paths()); };
    m_frame->setRecentFiles(m_app->recentFiles().paths());

    // Tools > Download..., Download > Download Readings and the tool bar's Download.
    m_frame->registerCommand(cmd::ID_TOOLS_DOWNLOAD, [this] {
        CDownloadDlg dialog(m_link, m_profile, m_prompter, m_frame.get());
        dialog.setFileChooser(&m_files);
        dialog.setOpenWindows(this);
        // A file whose windows the download opened again comes to the front.
        dialog.setFileOpener([this](const std::string &path) { m_app->OpenDocumentFile(path); });
        dialog.setWorkbookExporter([this](const DOWNLOAD_EXPORT_REQUEST &request) {
            CExcelExport workbook(CExcelExport::kDownloadLayout, m_profile, m_prompter);
            if (!workbook.Export(request.readingFile, request.workbook, nullptr, ExportHooks{}))
                return false;
            ShowExportedWorkbook(CExcelExport::WorkbookFileName(request.workbook), m_prompter);
            return true;
        });
        dialog.exec();
    });

    // Tools > Configure User Modes and the tool bar's Poly: the user-mode editor, without a
    // parent window, on the program's one port.
    m_frame->registerCommand(cmd::ID_TOOLS_CONFIGURE_USER_MODES, [this] {
        CUserModeConfigDlg dialog(m_link, m_profile, m_prompter, m_files, m_app->programFolder());
        dialog.setCalfileFolderDefault(m_calfileFolderForRun);
        dialog.exec();
    });

    m_frame->registerCommand(cmd::ID_TOOLS_OPTIONS, [this] { showOptions(OptionsPage::General); });
    m_frame->registerCommand(cmd::ID_DOWNLOAD_SETTINGS, [this] { showOptions(OptionsPage::Communications); });
    registerDataFieldAndUsersFiles();

    // --port DEVICE (or --port=DEVICE) points the link at a device for this run only; the
    // stored setting stays as it is. `make run` connects VDT to the simulated analyzer so.
    // --calfile-folder DIR is where the calibration library chooser starts until a folder
    // has been stored; `make run` points it at the demo's stand-in library.
    QString portForThisRun;
    // Without a file named VDT starts with no document at all.
    std::optional<std::string> fileToOpen;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &arg = arguments[i];
        if (arg == QLatin1String("--port") && i + 1 < arguments.size()) {
            portForThisRun = arguments[++i];
            continue;
        }
        if (arg.startsWith(QLatin1String("--port="))) {
            portForThisRun = arg.mid(7);
            continue;
        }
        if (arg == QLatin1String("--calfile-folder") && i + 1 < arguments.size()) {
            m_calfileFolderForRun = QFile::encodeName(arguments[++i]).toStdString();
            continue;
        }
        if (arg.startsWith(QLatin1String("--calfile-folder="))) {
            m_calfileFolderForRun = QFile::encodeName(arg.mid(17)).toStdString();
            continue;
        }
        if (arg.startsWith(QLatin1Char('-')))
            continue;
        // The path is kept whole: the window saves back to it and the recent list offers
        // it again, whatever folder VDT runs in then.
        fileToOpen = std::string(QFile::encodeName(QFileInfo(arg).absoluteFilePath()).constData());
        break;
    }

    // The window starts at the size it takes maximized: a window manager maximizes it only
    // after it is shown, and the windows of a file named on the command line take their
    // size from the workspace they open into.
    if (const QScreen *screen = m_frame->screen())
        m_frame->resize(screen->availableGeometry().size());
    m_frame->showMaximized();
    m_frame->pruneViewMenu();
    m_frame->updateCommandStates();

    m_link.loadSettings(m_profile);
    if (!portForThisRun.isEmpty())
        m_link.port().SetPortName(std::string(QFile::encodeName(portForThisRun).constData()));
    m_link.port().setPump(pumpGuiEvents);
    m_serialRelay = std::make_unique<SerialReportRelay>(m_link.port(), [this](const SerialReport &report) {
        if (report.text.empty())
            m_app->OnSerialStatus(report.errorCode, report.statusCode);
        else
            m_prompter.show(PromptIcon::Error, report.text);
    });

    // The file opens into the main window as it is shown: a message its load shows would
    // otherwise find a workspace without a size, and its window would come up collapsed.
    if (fileToOpen && !m_app->OpenDocumentFile(*fileToOpen))
        return false;
    return true;
}

void VdtApplication::registerDataFieldAndUsersFiles()
{
    dataFieldTemplate = [this](const std::string &path) -> CDocument * {
        CVDFChildFrame *frame = CVDFChildFrame::open(*this, path);
        return frame ? frame->document() : nullptr;
    };
    usersTemplate = [this](const std::string &path) -> CDocument * {
        CUserChildFrame *frame = CUserChildFrame::open(*this, path);
        return frame ? frame->document() : nullptr;
    };
    fileKeyDialog = [this](const std::string &storedKey) -> std::optional<std::string> {
        CFileKeyDlg dialog(kFileKeyVerify, m_prompter, m_frame.get());
        dialog.m_strExpectedKey = storedKey;
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.m_strKey;
    };
    // Download > Download Userfields and Download > Download Password Data: the file the
    // download wrote opens in a window of its kind, without a second key question; a
    // window that shows it already (opened again by the download with the new contents)
    // comes to the front instead.
    auto download = [this](int kind) {
        CDownloadUserFilesDlg dialog(kind, m_link, m_profile, m_prompter, m_frame.get());
        dialog.setOpenWindows(this);
        dialog.setFileOpener([this](int fileKind, const std::string &path) {
            if (activateOpenDocument(path))
                return;
            // The file joins the recent files, as every file that opens does.
            if (fileKind == 0 ? openDataFieldFile(path) : openUsersFile(path))
                addRecentFile(path);
        });
        dialog.exec();
    };
    m_frame->registerCommand(cmd::ID_DOWNLOAD_USERFIELDS, [download] { download(0); });
    m_frame->registerCommand(cmd::ID_DOWNLOAD_PASSWORD_DATA, [download] { download(1); });
}

void VdtApplication::runUpload(int kind, CDocument &document)
{
    CUploadDlg dialog(kind, &document, m_link, m_profile, m_prompter, m_frame.get());
    dialog.exec();
}

CPlotBars *VdtApplication::plotBars() const
{
    return m_frame ? m_frame->plotBars() : nullptr;
}

QPrinter &VdtApplication::printer()
{
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_printer;
}

std::vector<CChildFrame *> VdtApplication::reportFrames() const
{
    if (!m_frame)
        return {};
    return CChildFrame::reportFrames(*m_frame->workspace());
}

QMdiArea &VdtApplication::workspace()
{
    return *m_frame->workspace();
}

void VdtApplication::beginProgress(const QString &text, int range)
{
    m_frame->beginProgress(text, range);
}

void VdtApplication::setProgress(int position)
{
    m_frame->setProgress(position);
}

void VdtApplication::endProgress()
{
    m_frame->endProgress();
}

void VdtApplication::updateCommandStates()
{
    m_frame->updateCommandStates();
}

CDocument *VdtApplication::openFileByType(const std::string &path)
{
    return m_app->OpenFileByType(path);
}

void VdtApplication::openPlot(const PLOT_REQUEST &request)
{
    ::OpenPlot(*m_frame->workspace(), m_frame->plotBars(), m_profile, m_prompter, request);
}

void VdtApplication::addRecentFile(const std::string &path)
{
    m_app->recentFiles().Add(path);
}

std::string VdtApplication::fileOpenFolder() const
{
    return m_app->fileOpenFolder();
}

CDocument *VdtApplication::openReadingFile(const std::string &path, bool perType)
{
    return m_app->OpenReadingFile(path, perType);
}

void VdtApplication::showOptions(OptionsPage page)
{
    OptionSheetContext context;
    context.profile = &m_profile;
    context.prompter = &m_prompter;
    context.link = &m_link;
    context.workspace = m_frame ? m_frame->workspace() : nullptr;
    context.reloadReportColors = [this] { reloadReportPaintColors(); };
    context.listPorts = listPorts;
    context.chooseColor = chooseColor;
    if (!context.chooseColor)
        context.chooseColor = [](std::uint32_t current, QWidget *parent) -> std::optional<std::uint32_t> {
            const QColor chosen = QColorDialog::getColor(colorFromRef(current), parent);
            if (!chosen.isValid())
                return std::nullopt;
            return colorRefOf(chosen);
        };
    COptionSheet sheet(context, m_frame.get());
    sheet.SetActivePage(static_cast<int>(page));
    sheet.exec();
}

void VdtApplication::openCalibrationDialog(CalibrationDialog dialog, QWidget *reportView)
{
    if (calibrationDialog) {
        calibrationDialog(dialog, reportView);
        return;
    }
    if (auto *view = qobject_cast<CReportView *>(reportView))
        RunCalibrationDialog(dialog, *view, {m_profile, m_prompter, printer(), m_app->programFolder(), m_frame.get()});
}

void VdtApplication::reloadReportPaintColors()
{
    for (CChildFrame *frame : reportFrames())
        frame->view()->LoadPaintColors();
}

CDocument *VdtApplication::openReport(const REPORT_OPEN_REQUEST &request)
{
    if (!m_frame)
        return nullptr;
    CChildFrame *frame = CChildFrame::openReport(*this, request);
    return frame ? frame->document() : nullptr;
}

CDocument *VdtApplication::openDataFieldFile(const std::string &path)
{
    return dataFieldTemplate ? dataFieldTemplate(path) : nullptr;
}

CDocument *VdtApplication::openUsersFile(const std::string &path)
{
    return usersTemplate ? usersTemplate(path) : nullptr;
}

CDocument *VdtApplication::openEmpiricalFile(const std::string &path)
{
    return empiricalTemplate ? empiricalTemplate(path) : nullptr;
}

std::optional<std::string> VdtApplication::askFileKey(const std::string &storedKey)
{
    return fileKeyDialog ? fileKeyDialog(storedKey) : std::nullopt;
}

CDocument *VdtApplication::activateOpenDocument(const std::string &path)
{
    if (!m_frame)
        return nullptr;
    // One rule for every kind of document window: two windows with their own copies of
    // one file would each save over the other's changes.
    const auto frames = DocumentFrame::framesShowing(*m_frame->workspace(), path);
    if (frames.empty())
        return nullptr;
    DocumentFrame *frame = frames.front();
    if (frame->isMinimized())
        frame->showNormal();
    m_frame->workspace()->setActiveSubWindow(frame);
    return &frame->fileDocument();
}

std::vector<CDocument *> VdtApplication::documentsShowing(const std::string &path)
{
    std::vector<CDocument *> documents;
    if (m_frame)
        for (DocumentFrame *frame : DocumentFrame::framesShowing(*m_frame->workspace(), path))
            documents.push_back(&frame->fileDocument());
    return documents;
}

std::function<void()> VdtApplication::closeWindowsOf(const std::string &path)
{
    if (!m_frame)
        return {};
    // The file opens again under the name its windows had, in windows of their kinds:
    // report windows for all types and per type as they were (the new file's type blocks
    // decide which per-type windows there are).
    std::string shownPath;
    bool allTypes = false;
    bool perType = false;
    bool dataFields = false;
    bool users = false;
    bool equations = false;
    for (DocumentFrame *frame : DocumentFrame::framesShowing(*m_frame->workspace(), path)) {
        if (shownPath.empty())
            shownPath = frame->fileDocument().GetPathName();
        if (auto *report = qobject_cast<CChildFrame *>(frame))
            (report->document()->GetReadingType() == -1 ? allTypes : perType) = true;
        else if (qobject_cast<CVDFChildFrame *>(frame))
            dataFields = true;
        else if (qobject_cast<CUserChildFrame *>(frame))
            users = true;
        else if (qobject_cast<CEmpiricalChildFrame *>(frame))
            equations = true;
        frame->closeDiscardingChanges();
    }
    if (shownPath.empty())
        return {};
    return [this, shownPath, allTypes, perType, dataFields, users, equations] {
        if (allTypes)
            m_app->OpenReadingFile(shownPath, false);
        if (perType)
            m_app->OpenReadingFile(shownPath, true);
        if (dataFields)
            openDataFieldFile(shownPath);
        // The user had this users file open; it opens again without its key.
        if (users)
            openUsersFile(shownPath);
        if (equations)
            openEmpiricalFile(shownPath);
    };
}

void VdtApplication::closeViewsOfOlderVersion(const std::string &path)
{
    if (m_frame)
        ClosePlotsOfOlderVersion(*m_frame->workspace(), path);
}

bool VdtApplication::updateCommand(int id, CommandState &state)
{
    switch (id) {
    case cmd::ID_APP_ABOUT:
    case cmd::ID_FILE_OPEN:
    case cmd::ID_FILE_PRINT_SETUP:
    case cmd::ID_TOOLS_CUSTOMIZE:
    case cmd::ID_APP_EXIT:
        return true;
    case cmd::ID_FILE_NEW_VDF:
        state.enabled = static_cast<bool>(dataFieldTemplate);
        return true;
    case cmd::ID_FILE_NEW_PASSWORD:
        state.enabled = static_cast<bool>(usersTemplate);
        return true;
    case cmd::ID_FILE_NEW_EMPIRICAL:
        state.enabled = static_cast<bool>(empiricalTemplate);
        return true;
    default:
        break;
    }
    if (id >= cmd::ID_FILE_MRU_FILE1 && id < cmd::ID_FILE_MRU_FILE1 + CRecentFileList::kSize) {
        state.enabled = id - cmd::ID_FILE_MRU_FILE1 < m_app->recentFiles().GetSize();
        return true;
    }
    return false;
}

bool VdtApplication::runCommand(int id)
{
    switch (id) {
    case cmd::ID_APP_ABOUT:
        OnAppAbout();
        return true;
    case cmd::ID_FILE_OPEN:
        OnFileOpen();
        return true;
    case cmd::ID_FILE_PRINT_SETUP: {
        QPageSetupDialog dialog(&printer(), m_frame.get());
        dialog.exec();
        return true;
    }
    case cmd::ID_TOOLS_CUSTOMIZE:
        OnToolsCustomize();
        return true;
    case cmd::ID_APP_EXIT:
        m_frame->close();
        return true;
    case cmd::ID_FILE_NEW_VDF:
        if (dataFieldTemplate)
            dataFieldTemplate({});
        return true;
    case cmd::ID_FILE_NEW_PASSWORD:
        if (usersTemplate)
            usersTemplate({});
        return true;
    case cmd::ID_FILE_NEW_EMPIRICAL:
        if (empiricalTemplate)
            empiricalTemplate({});
        return true;
    default:
        break;
    }
    if (id >= cmd::ID_FILE_MRU_FILE1 && id < cmd::ID_FILE_MRU_FILE1 + CRecentFileList::kSize) {
        const int index = id - cmd::ID_FILE_MRU_FILE1;
        auto &recent = m_app->recentFiles();
        if (index >= recent.GetSize())
            return true;
        const std::string path = recent[index];
        // An entry that no longer opens leaves the list, as it always did.
        if (!m_app->OpenDocumentFile(path))
            recent.Remove(path);
        return true;
    }
    return false;
}

void VdtApplication::OnFileOpen()
{
    FileDialogRequest request;
    request.title = QString::fromLatin1(msg::kSelectFile);
    request.folder = m_app->fileOpenFolder();
    request.filters = {QStringLiteral("VDT Files (*.vdt)"), QStringLiteral("VDF Files (*.vdf)"),
                       QStringLiteral("VDU Files (*.vdu)"), QStringLiteral("All Files (*)")};
    const auto path = m_files.openFile(m_frame.get(), request);
    if (path)
        m_app->OnFileOpenChosen(*path);
}

void VdtApplication::OnToolsCustomize()
{
    CCustomizeSheet sheet(QStringLiteral("Customize"), m_profile, m_files,
                          CCustomizeSheet::GetActiveReportDoc(*m_frame->workspace()), m_frame.get());
    sheet.exec();
}

void VdtApplication::OnAppAbout()
{
    QDialog about(m_frame.get());
    about.setWindowTitle(QStringLiteral("About VORNA Data Transfer"));
    auto *layout = new QVBoxLayout(&about);
    layout->addWidget(new QLabel(QStringLiteral("VORNA Data Transfer Version 5.0"), &about));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &about);
    connect(buttons, &QDialogButtonBox::accepted, &about, &QDialog::accept);
    layout->addWidget(buttons);
    fitCaption(about);
    setDialogFrame(about);
    about.exec();
}

bool VdtApplication::closeAllDocuments()
{
    // Every window with changes is asked first and none closes until every answer is in,
    // so that Cancel at any question keeps every window as it was. Closing everything
    // never asks about a file's other windows.
    const auto windows = m_frame->workspace()->subWindowList(QMdiArea::CreationOrder);
    std::vector<QPointer<DocumentFrame>> answered;
    const auto forgetAnswers = [&answered] {
        for (const auto &document : answered)
            if (document)
                document->forgetSaveAnswer();
    };
    for (QMdiSubWindow *sub : windows) {
        auto *document = qobject_cast<DocumentFrame *>(sub);
        if (!document)
            continue;
        answered.emplace_back(document);
        if (!document->answerSaveQuestion()) {
            forgetAnswers();
            return false;
        }
    }
    bool allClosed = true;
    for (const QPointer<QMdiSubWindow> sub : windows) {
        if (!sub)
            continue;
        auto *frame = qobject_cast<CChildFrame *>(sub.data());
        const bool closed = frame ? frame->closeWithoutAskingSiblings() : sub->close();
        // A window busy with its file closes when the work has stopped; the exit follows then.
        if (!closed) {
            allClosed = false;
            m_exitPending = m_exitPending || (frame && frame->isHidden());
        }
    }
    if (!allClosed)
        forgetAnswers();
    return allClosed;
}

void VdtApplication::windowClosedAfterWork()
{
    if (m_exitPending && m_frame) {
        m_exitPending = false;
        m_frame->close();
    }
}
