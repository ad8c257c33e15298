/*
 * Builds the user mode window and routes every command through run(), which refuses work while
 * another command is active, copies the name, version, popup choice and row texts into
 * CUserModeConfig, runs the step, then copies lists, fields, rows and colours back and updates
 * Connect/Disconnect from the port. The model's verification and transmission hooks drive the two
 * progress bars and the transfer buttons, and the pump hook processes events while a step waits,
 * which is why every entry point checks busy(). The model's prompts go through ShowingPrompter,
 * which refreshes the widgets first while a command runs. m_RowShowsColours records which rows
 * show a check's colours, so that edits and new texts drop them.
 */
#include "vdt/calib/ui/user_mode_config_dlg.h"

#include "common/ui/file_chooser.h"
#include "common/ui/qt_text.h"
#include "link/instrument_link.h"
#include "link/serial_port.h"
#include "link/ui/comm_port_dlg.h"
#include "vdt/calib/messages.h"
#include "vdt/calib/ui/color_rich_edit_ctrl.h"
#include "vdt/calib/ui/choice_combo.h"
#include "vdt/calib/ui/serial_number_label.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

const QColor kValidColour(0, 0, 128);
const QColor kFaultyColour(255, 0, 0);
// Rows numbered 1, 3, 5 and so on (even indices) get this grey; the others take the menu window
// colour, giving alternating bands.
const QColor kOddRowColour(221, 221, 221);
// Names of two letters on one line of the element list display.
constexpr int kElementListLineNames = 30;

QString pathText(const std::string &path)
{
    // decodeName converts from the local 8-bit file-name encoding, so non-ASCII folder names
    // display as the file system has them.
    return QFile::decodeName(path.c_str());
}

// The single-line bar shows the message's lines side by side.
QString oneLine(const std::string &text)
{
    QString shown = toQString(text);
    // The full text with its line breaks stays available as the output bar's tooltip, set in
    // refreshRows.
    shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return shown;
}

// The file dialogs of the window: a title, where they start, their kind of file and all files.
FileDialogRequest fileRequest(const char *title, std::string folder, const char *filter)
{
    FileDialogRequest request;
    request.title = QString::fromLatin1(title);
    request.folder = std::move(folder);
    // The given kind of file is listed first and the all-files filter second.
    request.filters = {QString::fromLatin1(filter), QString::fromLatin1(msg::kCalibAllFilesFilter)};
    return request;
}

QColor colourOf(EquationColour colour)
{
    // Any colour other than Valid is drawn in the fault colour.
    return colour == EquationColour::Valid ? kValidColour : kFaultyColour;
}

} // namespace

// --- the dialog ---

CUserModeConfigDlg::CUserModeConfigDlg(InstrumentLink &link, Profile &profile, Prompter &prompter, FileChooser &files,
                                       const std::string &startupFolder, QWidget *parent)
    : QDialog(parent), m_Link(link), m_Port(link.port()), m_Profile(profile), m_Prompter(prompter), m_Files(files),
      m_ShowingPrompter(*this, prompter), m_Config(profile, m_ShowingPrompter, startupFolder),
      m_Transfer(m_Config, link.port(), m_ShowingPrompter)
{
    // Members are built in declaration order, so m_ShowingPrompter exists before m_Config and
    // m_Transfer, which are both given it instead of the plain prompter.
    setWindowTitle(QString::fromLatin1(msg::kUserModeCaption));
    setObjectName(QStringLiteral("CUserModeConfigDlg"));
    buildControls();

    // Processing events while the model works keeps the window painting and the bars moving;
    // clicks that arrive meanwhile are turned away by busy().
    m_Config.m_Verification.pump = [] { QCoreApplication::processEvents(); };
    // The label and bar were hidden in buildControls with their space kept; they appear on the
    // first check and restart from zero on each one.
    m_Config.m_Verification.begin = [this](int range) {
        m_pVerificationLabel->show();
        m_pVerificationBar->show();
        m_pVerificationBar->setRange(0, range);
        m_pVerificationBar->setValue(0);
    };
    // The rows show their colours as they are checked, before any message about them.
    m_Config.m_Verification.step = [this] {
        m_pVerificationBar->setValue(m_pVerificationBar->value() + 1);
        refreshRows();
    };
    // Same pattern for a transfer: the bar's range is the count of steps the transfer reports,
    // each step adds one.
    m_Transfer.m_Transmission.begin = [this](int range) {
        m_pTransmissionLabel->show();
        m_pTransmissionBar->show();
        m_pTransmissionBar->setRange(0, range);
        m_pTransmissionBar->setValue(0);
    };
    m_Transfer.m_Transmission.step = [this] { m_pTransmissionBar->setValue(m_pTransmissionBar->value() + 1); };
    // The transfer itself decides when Send, Get and Reset are usable.
    m_Transfer.m_Transmission.enableButtons = [this](bool enabled) { setTransferButtonsEnabled(enabled); };

    // The hooks are in place before the model's first steps run.
    m_Config.OnInitDialog();
    // The port is opened as the window opens; showConnection then shows whether that worked.
    m_Transfer.OnConnect();
    showConnection();
    // Called outside run(), so busy() is false and the fields are simply filled from the model's
    // initial state.
    refreshFromModel();
    m_Rows[0]->setFocus();
}

CUserModeConfigDlg::~CUserModeConfigDlg()
{
    // The plain prompter is used here, not ShowingPrompter, so closing never refreshes widgets.
    m_Port.Close(m_Prompter);
}

QPushButton *CUserModeConfigDlg::button(const char *objectName) const
{
    // Looks the button up by the object name makeButton gave it; a name that was never given
    // yields null.
    return findChild<QPushButton *>(QString::fromLatin1(objectName));
}

void CUserModeConfigDlg::buildControls()
{
    auto makeButton = [this](const char *text, const char *name) {
        auto *b = new QPushButton(QString::fromLatin1(text), this);
        b->setObjectName(QString::fromLatin1(name));
        // No button is the default: Enter in a row must not close the window.
        b->setAutoDefault(false);
        b->setDefault(false);
        return b;
    };
    auto makeCombo = [this](const char *name) {
        auto *c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(name));
        c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        // Never narrower than the longest item: a source a file or the analyzer adds
        // (XRTUBE2, NOSOURCE) widens the window instead of being cut.
        c->setSizePolicy(QSizePolicy::Minimum, c->sizePolicy().verticalPolicy());
        return c;
    };
    // These fields only display file paths and are written solely from the model in
    // refreshFromModel.
    auto readOnlyLine = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(true);
        return e;
    };
    // Widgets are parented to the dialog and layouts to this top layout, so Qt deletes them all
    // with the window.
    auto *layout = new QVBoxLayout(this);

    // Serial number, library and equation file.
    auto *top = new QHBoxLayout;
    m_pSerialNumber = new CSerialNumberLabel(this);
    top->addWidget(m_pSerialNumber, 0, Qt::AlignTop);
    auto *dll = new QGroupBox(QStringLiteral("Dll File"), this);
    auto *dllLayout = new QGridLayout(dll);
    m_pCalFile = readOnlyLine("calFile");
    dllLayout->addWidget(new QLabel(QStringLiteral("Calibration File"), dll), 0, 0);
    dllLayout->addWidget(m_pCalFile, 0, 1);
    dllLayout->addWidget(makeButton("Load", "loadDll"), 0, 2);
    top->addWidget(dll, 1);
    layout->addLayout(top);

    auto *eqn = new QGroupBox(QStringLiteral("Equation File"), this);
    auto *eqnLayout = new QHBoxLayout(eqn);
    m_pEqnFile = readOnlyLine("eqnFile");
    eqnLayout->addWidget(new QLabel(QStringLiteral("Equation File"), eqn));
    eqnLayout->addWidget(m_pEqnFile, 1);
    eqnLayout->addWidget(makeButton("Load", "loadEqn"));
    eqnLayout->addWidget(makeButton("Save", "saveEqn"));
    eqnLayout->addWidget(makeButton("Save As", "saveEqnAs"));
    layout->addWidget(eqn);

    // The user mode, its calibration, and the analyzer.
    auto *middle = new QHBoxLayout;
    auto *mode = new QGroupBox(QStringLiteral("Analyzer"), this);
    auto *modeLayout = new QGridLayout(mode);
    m_pModes = makeCombo("modeList");
    m_pName = new QLineEdit(this);
    m_pName->setObjectName(QStringLiteral("name"));
    // The edit's limit stops typing at the model's maximum, so syncToModel never hands over a
    // longer name; the version field below does the same.
    m_pName->setMaxLength(int(kUserModeNameMax));
    m_pVersion = new QLineEdit(this);
    m_pVersion->setObjectName(QStringLiteral("version"));
    m_pVersion->setMaxLength(int(kUserModeVersionMax));
    modeLayout->addWidget(new QLabel(QStringLiteral("Mode"), mode), 0, 0);
    modeLayout->addWidget(m_pModes, 0, 1);
    modeLayout->addWidget(new QLabel(QStringLiteral("Name"), mode), 1, 0);
    modeLayout->addWidget(m_pName, 1, 1);
    modeLayout->addWidget(new QLabel(QStringLiteral("Version"), mode), 2, 0);
    modeLayout->addWidget(m_pVersion, 2, 1);
    // The empty stretched row keeps the three fields together at the top of the group.
    modeLayout->setRowStretch(3, 1);
    middle->addWidget(mode);

    auto *regions = new QGroupBox(QStringLiteral("Regions of Interests"), this);
    auto *regionsLayout = new QGridLayout(regions);
    m_pBaseModes = makeCombo("baseModeList");
    m_pSources = makeCombo("sourceList");
    m_pElementList = new QPlainTextEdit(this);
    m_pElementList->setObjectName(QStringLiteral("elementList"));
    m_pElementList->setReadOnly(true);
    m_pElementList->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Three text lines plus 12 pixels for frame and margins: the list never grows the window
    // vertically.
    m_pElementList->setFixedHeight(m_pElementList->fontMetrics().lineSpacing() * 3 + 12);
    // The list is broken into lines of about 116 characters; each fits without scrolling.
    m_pElementList->setMinimumWidth(
        m_pElementList->fontMetrics().horizontalAdvance(QStringLiteral("Mn, ").repeated(kElementListLineNames)) + 16);
    regionsLayout->addWidget(new QLabel(QStringLiteral("Base Mode"), regions), 0, 0);
    regionsLayout->addWidget(m_pBaseModes, 0, 1);
    regionsLayout->addWidget(new QLabel(QStringLiteral("Sources"), regions), 0, 2);
    regionsLayout->addWidget(m_pSources, 0, 3);
    // The stretch in the empty fifth column keeps both combos at their content width on the left.
    regionsLayout->setColumnStretch(4, 1);
    regionsLayout->addWidget(m_pElementList, 1, 0, 1, 5);
    middle->addWidget(regions, 1);

    auto *right = new QVBoxLayout;
    auto *comms = new QGroupBox(QStringLiteral("Communications"), this);
    auto *commsLayout = new QHBoxLayout(comms);
    m_pConnect = makeButton("Connect", "connect");
    m_pDisconnect = makeButton("Disconnect", "disconnect");
    commsLayout->addWidget(m_pConnect);
    commsLayout->addWidget(m_pDisconnect);
    commsLayout->addWidget(makeButton("Settings", "settings"));
    right->addWidget(comms);
    auto *analyzer = new QGroupBox(QStringLiteral("Analyzer"), this);
    auto *analyzerLayout = new QGridLayout(analyzer);
    m_pSend = makeButton("Send To Analyzer", "sendToAnalyzer");
    m_pGet = makeButton("Get From Analyzer", "getFromAnalyzer");
    m_pReset = makeButton("Reset Mode", "resetMode");
    analyzerLayout->addWidget(m_pSend, 0, 0);
    analyzerLayout->addWidget(m_pGet, 0, 1);
    analyzerLayout->addWidget(m_pReset, 0, 2);
    m_pTransmissionLabel = new QLabel(QStringLiteral("Data Transmission"), analyzer);
    m_pTransmissionBar = new QProgressBar(analyzer);
    m_pTransmissionBar->setObjectName(QStringLiteral("transmissionBar"));
    m_pTransmissionBar->setTextVisible(false);
    analyzerLayout->addWidget(m_pTransmissionLabel, 1, 0);
    analyzerLayout->addWidget(m_pTransmissionBar, 1, 1, 1, 2);
    right->addWidget(analyzer);
    right->addStretch();
    middle->addLayout(right);
    layout->addLayout(middle);

    // The equations.
    auto *equations = new QGroupBox(QStringLiteral("Equations"), this);
    auto *grid = new QGridLayout(equations);
    // One pixel between rows keeps the equation rows close together as one table.
    grid->setVerticalSpacing(1);
    // The system font at its normal weight: a thin face, where the system has one, leaves
    // the coloured characters too faint to tell apart.
    const QFont rowFont = QApplication::font();
    // Background for rows numbered 2, 4, 6 and so on: the menu palette's window colour.
    const QColor evenRowColour = QApplication::palette("QMenu").color(QPalette::Window);
    for (int i = 0; i < kEquationRows; ++i) {
        const QColor background = i % 2 == 0 ? kOddRowColour : evenRowColour;
        auto *sources = makeCombo("rowSources");
        // Replaces the name makeCombo set, giving rowSources1 to rowSources16 style names that
        // match the visible row numbers.
        sources->setObjectName(QStringLiteral("rowSources%1").arg(i + 1));
        sources->setMinimumContentsLength(8);
        // Base and Button are both set so the combo matches its row's band whether the style
        // paints it as a field or a button.
        QPalette sourcePalette = sources->palette();
        sourcePalette.setColor(QPalette::Base, background);
        sourcePalette.setColor(QPalette::Button, background);
        sources->setPalette(sourcePalette);
        auto *row = new CColorRichEditCtrl(this);
        row->setObjectName(QStringLiteral("row%1").arg(i + 1));
        row->setFont(rowFont);
        QPalette rowPalette = row->palette();
        rowPalette.setColor(QPalette::Base, background);
        row->setPalette(rowPalette);
        grid->addWidget(new QLabel(QString::number(i + 1), equations), i, 0, Qt::AlignRight);
        grid->addWidget(sources, i, 1);
        grid->addWidget(row, i, 2);
        m_RowSources[std::size_t(i)] = sources;
        m_Rows[std::size_t(i)] = row;
        // activated fires only on a user choice, not when fillCombo changes the items, so
        // refilling never re-runs the selection; i is captured by value for each row.
        connect(sources, &QComboBox::activated, this,
                [this, i](int index) { run([this, i, index] { m_Config.SelectRowSource(i, index); }); });
        // textChanged also fires on programmatic changes, which is why refreshRows and onRowEdited
        // block the row's signals when they set text or colours.
        connect(row, &QTextEdit::textChanged, this, [this, i] { onRowEdited(i); });
    }
    grid->setColumnStretch(2, 1);
    auto *checks = new QHBoxLayout;
    checks->addWidget(makeButton("Verify", "verify"));
    checks->addWidget(makeButton("Clear", "clear"));
    m_pNoPopups = new QCheckBox(QString::fromLatin1(msg::kNoPopups), this);
    m_pNoPopups->setObjectName(QStringLiteral("noPopups"));
    checks->addWidget(m_pNoPopups);
    checks->addStretch();
    m_pVerificationLabel = new QLabel(QStringLiteral("Verification"), equations);
    m_pVerificationBar = new QProgressBar(equations);
    m_pVerificationBar->setObjectName(QStringLiteral("verificationBar"));
    m_pVerificationBar->setTextVisible(false);
    checks->addWidget(m_pVerificationLabel);
    checks->addWidget(m_pVerificationBar);
    // The Verify/Clear line sits in the grid row just below the last equation and spans all three
    // columns.
    grid->addLayout(checks, kEquationRows, 0, 1, 3);
    layout->addWidget(equations, 1);

    auto *bottom = new QHBoxLayout;
    m_pOutputBar = new QLabel(this);
    m_pOutputBar->setObjectName(QStringLiteral("outputBar"));
    m_pOutputBar->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // Plain text keeps model messages from being read as rich text markup.
    m_pOutputBar->setTextFormat(Qt::PlainText);
    m_pOutputBar->setMinimumWidth(200);
    // Ignored horizontally: a long message is cut instead of widening the window; the tooltip
    // carries the whole text.
    m_pOutputBar->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bottom->addWidget(m_pOutputBar, 1);
    bottom->addWidget(makeButton("Done", "done"));
    layout->addLayout(bottom);

    // The labels and bars appear when their operation first runs; their place is kept so
    // that nothing moves then.
    for (QWidget *w : std::initializer_list<QWidget *>{m_pVerificationLabel, m_pVerificationBar,
                                                      m_pTransmissionLabel, m_pTransmissionBar}) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
        w->hide();
    }

    connect(button("loadDll"), &QPushButton::clicked, this, &CUserModeConfigDlg::OnLoadDll);
    connect(button("loadEqn"), &QPushButton::clicked, this, &CUserModeConfigDlg::OnLoadEqn);
    connect(button("saveEqn"), &QPushButton::clicked, this, &CUserModeConfigDlg::OnSaveEqn);
    connect(button("saveEqnAs"), &QPushButton::clicked, this, &CUserModeConfigDlg::OnSaveEqnAs);
    connect(button("verify"), &QPushButton::clicked, this, &CUserModeConfigDlg::OnVerify);
    connect(button("clear"), &QPushButton::clicked, this, &CUserModeConfigDlg::OnClear);
    connect(m_pSend, &QPushButton::clicked, this, &CUserModeConfigDlg::OnSendToAnalyzer);
    connect(m_pGet, &QPushButton::clicked, this, &CUserModeConfigDlg::OnGetFromAnalyzer);
    connect(m_pReset, &QPushButton::clicked, this, &CUserModeConfigDlg::OnResetMode);
    connect(m_pConnect, &QPushButton::clicked, this, &CUserModeConfigDlg::OnConnect);
    connect(m_pDisconnect, &QPushButton::clicked, this, &CUserModeConfigDlg::OnDisconnect);
    connect(button("settings"), &QPushButton::clicked, this, &CUserModeConfigDlg::OnSettings);
    // Done goes through the overridden accept, which refuses while busy and keeps the popup
    // choice.
    connect(button("done"), &QPushButton::clicked, this, &CUserModeConfigDlg::accept);
    connect(m_pModes, &QComboBox::activated, this, [this](int index) { run([this, index] { m_Config.m_Modes.select(index); }); });
    connect(m_pBaseModes, &QComboBox::activated, this,
            [this](int index) { run([this, index] { m_Config.SelectBaseMode(index); }); });
    connect(m_pSources, &QComboBox::activated, this,
            [this](int index) { run([this, index] { m_Config.SelectSource(index); }); });
    // Written straight to the model, outside run(), so it takes effect even while a command is
    // waiting; syncToModel writes the same value again before the next command.
    connect(m_pNoPopups, &QCheckBox::clicked, this, [this](bool on) { m_Config.m_bNoPopups = on; });
}

// --- between the widgets and the model ---

PromptAnswer CUserModeConfigDlg::ShowingPrompter::ask(const Prompt &prompt)
{
    // Only inside a command are the widgets' texts already in the model; outside one the
    // widgets are newer and stay as they are.
    if (m_Dialog.busy())
        m_Dialog.refreshFromModel();
    return m_Boxes.ask(prompt);
}

void CUserModeConfigDlg::run(const std::function<void()> &step)
{
    // A click that arrives while a check or a transfer waits (events are processed then)
    // would change the rows, the buffer or the port under it: it is not taken.
    if (busy())
        return;
    // From here until the decrement busy() is true, including while the model pumps events or a
    // prompt is up.
    ++m_nBusy;
    // The widgets' texts go in first so the step works on what the user typed, not on the model's
    // older copy.
    syncToModel();
    step();
    // The model comes back out afterwards, covering anything the step read, loaded or cleared.
    refreshFromModel();
    // The analyzer may have gone away meanwhile: the port then counts as closed, and
    // Connect is offered again.
    showConnection();
    --m_nBusy;
}

void CUserModeConfigDlg::syncToModel()
{
    m_Config.m_strName = fromQString(m_pName->text());
    m_Config.m_strVersion = fromQString(m_pVersion->text());
    m_Config.m_bNoPopups = m_pNoPopups->isChecked();
    for (int i = 0; i < kEquationRows; ++i) {
        const std::string text = fromQString(m_Rows[std::size_t(i)]->toPlainText());
        EquationRow &row = m_Config.m_Rows[std::size_t(i)];
        // Only a row whose text differs is passed to setText; an unchanged row keeps its model
        // state as the last step left it.
        if (text != row.text)
            row.setText(text);
    }
}

void CUserModeConfigDlg::refreshFromModel()
{
    fillCombo(m_pModes, m_Config.m_Modes);
    fillCombo(m_pBaseModes, m_Config.m_BaseModes);
    fillCombo(m_pSources, m_Config.m_Sources);
    m_pName->setText(toQString(m_Config.m_strName));
    m_pVersion->setText(toQString(m_Config.m_strVersion));
    m_pNoPopups->setChecked(m_Config.m_bNoPopups);
    m_pCalFile->setText(pathText(m_Config.m_strCalFile));
    m_pEqnFile->setText(pathText(m_Config.m_strEqnFile));
    QString elements = toQString(m_Config.m_strElementList);
    // Any CR LF pair becomes a single LF before it reaches the editor.
    elements.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    m_pElementList->setPlainText(elements);
    m_pSerialNumber->setText(toQString(m_Config.m_strSerialNumber));
    // Rows, their source lists, colours and the output bar are refreshed last, through the same
    // path the verification step hook uses.
    refreshRows();
}

void CUserModeConfigDlg::refreshRows()
{
    m_pOutputBar->setText(oneLine(m_Config.m_strOutputBar));
    m_pOutputBar->setToolTip(toQString(m_Config.m_strOutputBar));
    for (int i = 0; i < kEquationRows; ++i) {
        const EquationRow &model = m_Config.m_Rows[std::size_t(i)];
        // Each row's own source list is refilled from the model on every refresh.
        fillCombo(m_RowSources[std::size_t(i)], model.sources);
        CColorRichEditCtrl *row = m_Rows[std::size_t(i)];
        const QString text = toQString(model.text);
        // Text equal to what the row shows is not set again, so the cursor and undo history of an
        // unchanged row survive a refresh.
        const bool replaced = row->toPlainText() != text;
        if (replaced) {
            // Blocked so that onRowEdited does not take the model's own text for a user edit.
            const QSignalBlocker block(row);
            row->setPlainText(text);
        }
        // Text that has not been checked (read, loaded or edited since) is drawn in the
        // normal colour: a new text takes the colours of the one it replaced otherwise.
        if (!model.coloured) {
            // Colours are cleared only when there can be some: a replaced text may carry the old
            // formatting, and a row marked as showing colours has them.
            if (replaced || m_RowShowsColours[std::size_t(i)]) {
                const QSignalBlocker block(row);
                row->ClearColors();
            }
            m_RowShowsColours[std::size_t(i)] = false;
            continue;
        }
        m_RowShowsColours[std::size_t(i)] = true;
        // Runs of one colour, as the checks left them. Colouring is no edit of the row.
        const QSignalBlocker block(row);
        const auto &colours = model.colours.colours();
        // Example: colours Valid, Valid, Faulty, Faulty, Faulty, Valid give calls for 0 to 2
        // valid, 2 to 5 faulty and 5 to 6 valid; end is one past each run, and an empty colour
        // list makes no call.
        std::size_t start = 0;
        while (start < colours.size()) {
            std::size_t end = start;
            while (end < colours.size() && colours[end] == colours[start])
                ++end;
            row->SetRangeColor(int(start), int(end), colourOf(colours[start]));
            start = end;
        }
    }
}

void CUserModeConfigDlg::onRowEdited(int i)
{
    // The check's colours describe the text it checked: an edited row, and what is typed
    // into it, are drawn in the normal colour until the row is checked again.
    if (!m_RowShowsColours[std::size_t(i)])
        return;
    m_RowShowsColours[std::size_t(i)] = false;
    // The model's flag is cleared too, otherwise the next refreshRows would paint the old colours
    // over the edited text.
    m_Config.m_Rows[std::size_t(i)].coloured = false;
    CColorRichEditCtrl *row = m_Rows[std::size_t(i)];
    // ClearColors only changes formatting; the blocker keeps that change from reaching this slot
    // again as an edit.
    const QSignalBlocker block(row);
    row->ClearColors();
}

// --- commands ---

void CUserModeConfigDlg::OnLoadDll()
{
    // Checked before the chooser opens, so no file dialog appears while a command is waiting.
    if (busy())
        return;
    const auto path =
        m_Files.openFile(this, fileRequest(msg::kCalibSelectFile, m_Config.calfileFolder(), msg::kCalibrationLibraryFilter));
    // An empty result means the chooser was cancelled, and nothing runs; path is captured by
    // reference, which holds because run calls the step before returning.
    if (path)
        run([this, &path] { m_Config.OnLoadDllChosen(*path); });
}

void CUserModeConfigDlg::OnLoadEqn()
{
    if (busy())
        return;
    const auto path =
        m_Files.openFile(this, fileRequest(msg::kCalibSelectFile, m_Config.eqnfileFolder(), msg::kEquationFilesFilter));
    if (path)
        run([this, &path] { m_Config.OnLoadEqnChosen(*path); });
}

void CUserModeConfigDlg::OnSaveEqn()
{
    bool saved = false;
    // When the model reports no save, for example with no file name yet, Save As follows; while
    // busy, run skips the step, saved stays false, and OnSaveEqnAs then returns on its own busy
    // check.
    run([this, &saved] { saved = m_Config.OnSaveEqn(); });
    if (!saved)
        OnSaveEqnAs();
}

void CUserModeConfigDlg::OnSaveEqnAs()
{
    if (busy())
        return;
    // The file dialog asks before replacing a file.
    const auto path = m_Files.saveFile(
        this, fileRequest(msg::kCalibSelectFileToSave, m_Config.eqnfileFolder(), msg::kEquationFilesFilter));
    if (path)
        run([this, &path] { m_Config.OnSaveEqnAsChosen(*path); });
}

void CUserModeConfigDlg::OnVerify()
{
    run([this] { m_Config.OnVerify(); });
}

void CUserModeConfigDlg::OnClear()
{
    run([this] { m_Config.OnClear(); });
}

void CUserModeConfigDlg::setTransferButtonsEnabled(bool enabled)
{
    for (QPushButton *b : {m_pSend, m_pGet, m_pReset})
        b->setEnabled(enabled);
}

void CUserModeConfigDlg::OnSendToAnalyzer()
{
    run([this] { m_Transfer.OnSendToAnalyzer(); });
}

void CUserModeConfigDlg::OnGetFromAnalyzer()
{
    run([this] { m_Transfer.OnGetFromAnalyzer(); });
}

void CUserModeConfigDlg::OnResetMode()
{
    run([this] { m_Transfer.OnResetMode(); });
}

void CUserModeConfigDlg::showConnection()
{
    // Exactly one of Connect and Disconnect is enabled, depending on whether the port is open.
    const bool open = m_Port.isOpen();
    m_pConnect->setEnabled(!open);
    m_pDisconnect->setEnabled(open);
}

void CUserModeConfigDlg::OnConnect()
{
    if (busy())
        return;
    // Runs outside run(): the widgets' texts are not written to the model, and prompts the
    // connection raises leave the widgets as they are.
    m_Transfer.OnConnect();
    showConnection();
}

void CUserModeConfigDlg::OnDisconnect()
{
    if (busy())
        return;
    // The buttons change only when the transfer reports that it disconnected.
    if (m_Transfer.OnDisconnect())
        showConnection();
}

void CUserModeConfigDlg::OnSettings()
{
    if (busy())
        return;
    // The choice goes to the port and the profile, and the port is closed.
    if (CCommPortDlg::ChoosePort(this, m_Link, m_Profile, m_Prompter))
        OnDisconnect();
}

void CUserModeConfigDlg::accept()
{
    if (busy())
        return;
    // Texts typed since the last command are copied in here, outside run(), so that OnOK sees
    // them.
    syncToModel();
    m_Config.OnOK();
    QDialog::accept();
}

void CUserModeConfigDlg::reject()
{
    if (busy())
        return;
    // No syncToModel here: texts typed since the last command are not given to the model on this
    // path.
    m_Config.OnClose();
    QDialog::reject();
}

void CUserModeConfigDlg::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // Back in the window after the message of a lost analyzer, Connect is offered.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !busy() && m_pConnect)
        showConnection();
}

void CUserModeConfigDlg::closeEvent(QCloseEvent *event)
{
    // Ignoring the event keeps the window open while a command waits; accept and reject refuse in
    // the same case.
    if (busy()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
