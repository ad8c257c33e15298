/*
 * Builds the pages of the options sheet (General, Report, Spectra and Communications) and the
 * colour swatch the Report and Spectra pages show. Each page builds its widgets in its
 * constructor, fills them from the profile in OnInitDialog the first time it is shown, and calls
 * SetModified when the user changes something. OnApply writes the widgets back through the
 * profile's read and write helpers; the Report, Spectra and Communications pages also pass the
 * change on to what is open: the report colours, the plot windows, the serial port. All pages
 * reach the profile, prompter, workspace, link and callbacks through the shared
 * OptionSheetContext.
 */
#include "vdt/shell/ui/option_pages.h"

#include "common/profile.h"
#include "common/prompter.h"
#include "common/text.h"
#include "common/ui/color_ref.h"
#include "common/ui/qt_text.h"
#include "link/instrument_link.h"
#include "link/messages.h"
#include "link/send_and_wait.h"
#include "vdt/plot/ui/plot_view.h"
#include "vdt/plot/ui/plot_windows.h"
#include "vdt/report/report_settings.h"
#include "vdt/shell/messages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
QString text(const char *latin1)
{
    // The message constants are byte strings read as Latin-1, so each byte becomes one character.
    return QString::fromLatin1(latin1);
}
} // namespace

// --- the page and the swatch ---

COptionPage::COptionPage(const OptionSheetContext &context, QWidget *parent) : QWidget(parent), m_context(context) {}

void COptionPage::initialise()
{
    // showEvent comes on every show, but OnInitDialog must run once: a second run would add the
    // hidden-column names and the port names to their lists again.
    if (m_initialised)
        return;
    m_initialised = true;
    OnInitDialog();
}

void COptionPage::showEvent(QShowEvent *event)
{
    // Pages are filled lazily, just before the base class shows them.
    initialise();
    QWidget::showEvent(event);
}

CColorSwatch::CColorSwatch(QWidget *parent) : QWidget(parent)
{
    setFixedSize(40, 18);
}

void CColorSwatch::setColor(std::uint32_t colorRef)
{
    // Only the low 24 bits are kept, so a value such as 0x01FF0000 is drawn as 0x00FF0000.
    m_color = colorRef & 0xFFFFFF;
    update();
}

void CColorSwatch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), colorFromRef(m_color));
    painter.setPen(palette().color(QPalette::Dark));
    // A one-pixel pen covers width + 1 pixels, so the rectangle is shrunk by one to keep the right
    // and bottom edges inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// --- General ---

COGeneralPage::COGeneralPage(const OptionSheetContext &context, QWidget *parent)
    : COptionPage(context, parent), m_multipleWindows(new QCheckBox(text(msg::kOpenReportsInMultipleWindows), this)),
      m_loadHidden(new QCheckBox(text(msg::kAlwaysLoadHiddenReadings), this)),
      m_promptHidden(new QCheckBox(text(msg::kAlwaysPromptForHiddenColumns), this)),
      m_showLod(new QCheckBox(text(msg::kDisplayLod), this)), m_language(new QButtonGroup(this)),
      m_exportType(new QComboBox(this))
{
    auto *languageBox = new QGroupBox(text(msg::kLanguageGroup), this);
    m_english = new QRadioButton(text(msg::kEnglish), languageBox);
    m_other = new QRadioButton(text(msg::kOther), languageBox);
    // The button ids are the stored language values; OnInitDialog looks a button up by them and
    // OnApply reads them back with checkedId.
    m_language->addButton(m_english, 0);
    m_language->addButton(m_other, 1);
    auto *languageLayout = new QHBoxLayout(languageBox);
    languageLayout->addWidget(m_english);
    languageLayout->addWidget(m_other);
    languageLayout->addStretch();

    for (const char *entry : kExportTypeEntries)
        m_exportType->addItem(text(entry));
    auto *exportForm = new QFormLayout;
    exportForm->addRow(text(msg::kExportFileType), m_exportType);

    auto *layout = new QVBoxLayout(this);
    for (QCheckBox *box : {m_multipleWindows, m_loadHidden, m_promptHidden, m_showLod})
        layout->addWidget(box);
    layout->addWidget(languageBox);
    layout->addLayout(exportForm);
    layout->addStretch();

    // clicked and activated come only from the user, not from setChecked or setCurrentIndex, so
    // filling the page in OnInitDialog does not mark it modified.
    for (QAbstractButton *button : {static_cast<QAbstractButton *>(m_multipleWindows),
                                    static_cast<QAbstractButton *>(m_loadHidden),
                                    static_cast<QAbstractButton *>(m_promptHidden),
                                    static_cast<QAbstractButton *>(m_showLod),
                                    static_cast<QAbstractButton *>(m_english), static_cast<QAbstractButton *>(m_other)})
        connect(button, &QAbstractButton::clicked, this, &COGeneralPage::SetModified);
    connect(m_exportType, &QComboBox::activated, this, &COGeneralPage::SetModified);
}

void COGeneralPage::OnInitDialog()
{
    const GeneralOptions options = readGeneralOptions(*m_context.profile);
    m_multipleWindows->setChecked(options.reportsInMultipleWindows != 0);
    m_loadHidden->setChecked(options.loadHiddenReadings != 0);
    m_promptHidden->setChecked(options.promptForHiddenColumns != 0);
    m_showLod->setChecked(options.showLOD != 0);
    // A stored language other than 0 or 1 has no button, so none is checked.
    if (QAbstractButton *button = m_language->button(options.language))
        button->setChecked(true);
    m_exportType->setCurrentIndex(exportTypeEntry(options.exportType));
}

void COGeneralPage::OnApply()
{
    // The stored options are read first so any field the page does not show is written back
    // unchanged.
    GeneralOptions options = readGeneralOptions(*m_context.profile);
    options.reportsInMultipleWindows = m_multipleWindows->isChecked() ? 1 : 0;
    options.loadHiddenReadings = m_loadHidden->isChecked() ? 1 : 0;
    options.promptForHiddenColumns = m_promptHidden->isChecked() ? 1 : 0;
    options.showLOD = m_showLod->isChecked() ? 1 : 0;
    // A language the page does not offer stays as it was until a button is chosen.
    if (m_language->checkedId() >= 0)
        options.language = m_language->checkedId();
    if (m_exportType->currentIndex() >= 0)
        options.exportType = exportTypeOfEntry(fromQString(m_exportType->currentText()));
    writeGeneralOptions(*m_context.profile, options);
}

// --- Report ---

COReportPage::COReportPage(const OptionSheetContext &context, QWidget *parent)
    : COptionPage(context, parent), m_hidden(new QListWidget(this)), m_unhide(new QPushButton(text(msg::kUnhide), this)),
      m_unhideAll(new QPushButton(text(msg::kUnhideAll), this)),
      m_defaults(new QPushButton(text(msg::kDefaultColors), this)), m_colors(readPaintColorOptions(*context.profile))
{
    auto *hiddenBox = new QGroupBox(text(msg::kGlobalHiddenFields), this);
    m_hidden->setParent(hiddenBox);
    // Sorting makes the names appear in alphabetical order whatever their stored order, and
    // OnApply writes them back in that order.
    m_hidden->setSortingEnabled(true);
    m_hidden->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_unhide->setParent(hiddenBox);
    m_unhideAll->setParent(hiddenBox);
    auto *hiddenButtons = new QVBoxLayout;
    hiddenButtons->addWidget(m_unhide);
    hiddenButtons->addWidget(m_unhideAll);
    hiddenButtons->addStretch();
    auto *hiddenLayout = new QHBoxLayout(hiddenBox);
    hiddenLayout->addWidget(m_hidden, 1);
    hiddenLayout->addLayout(hiddenButtons);

    auto *colorBox = new QGroupBox(text(msg::kPaintColorsGroup), this);
    auto *grid = new QGridLayout(colorBox);
    const char *labels[3] = {msg::kPositive, msg::kNegative, msg::kNull};
    for (int row = 0; row < 3; ++row) {
        m_swatch[row] = new CColorSwatch(colorBox);
        m_choose[row] = new QPushButton(text(msg::kChooseColor), colorBox);
        // The button is as wide as four dots plus 16 pixels of padding.
        m_choose[row]->setFixedWidth(m_choose[row]->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 16);
        grid->addWidget(new QLabel(text(labels[row]), colorBox), row, 0);
        grid->addWidget(m_swatch[row], row, 1);
        grid->addWidget(m_choose[row], row, 2);
        // row is captured by value, so each button edits its own colour.
        connect(m_choose[row], &QPushButton::clicked, this, [this, row] { chooseColor(row); });
    }
    m_defaults->setParent(colorBox);
    grid->addWidget(m_defaults, 3, 0, 1, 3);
    grid->setColumnStretch(3, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(hiddenBox, 1);
    layout->addWidget(colorBox);

    connect(m_unhide, &QPushButton::clicked, this, [this] {
        const auto selected = m_hidden->selectedItems();
        // Deleting an item takes it out of the list; OnApply writes only the names that remain, so
        // the deleted ones are no longer hidden.
        for (auto it = selected.rbegin(); it != selected.rend(); ++it)
            delete *it;
        SetModified();
    });
    connect(m_unhideAll, &QPushButton::clicked, this, [this] {
        // With nothing hidden there is no change, so the page is not marked modified.
        if (m_hidden->count() == 0)
            return;
        m_hidden->clear();
        SetModified();
    });
    connect(m_defaults, &QPushButton::clicked, this, [this] {
        // Only the page's copy is reset; nothing reaches the profile before OnApply.
        m_colors = PaintColorOptions{};
        showColors();
        SetModified();
    });
    showColors();
}

void COReportPage::OnInitDialog()
{
    // This runs once, so the stored names are added only once.
    for (const auto &name : readGlobalHiddenColumns(*m_context.profile))
        m_hidden->addItem(toQString(name));
}

void COReportPage::showColors()
{
    m_swatch[0]->setColor(m_colors.positive);
    m_swatch[1]->setColor(m_colors.negative);
    m_swatch[2]->setColor(m_colors.null);
}

void COReportPage::chooseColor(int row)
{
    // Rows 0, 1 and 2 match the Positive, Negative and Null labels of the constructor.
    std::uint32_t *color[3] = {&m_colors.positive, &m_colors.negative, &m_colors.null};
    if (!m_context.chooseColor)
        return;
    // The chooser starts from the current colour; an empty result means the choice was cancelled
    // and nothing changes.
    const auto chosen = m_context.chooseColor(*color[row], this);
    if (!chosen)
        return;
    *color[row] = *chosen & 0xFFFFFF;
    showColors();
    SetModified();
}

void COReportPage::OnApply()
{
    // The reload callback runs after the write, so anything it reads from the profile already has
    // the new colours.
    writePaintColorOptions(*m_context.profile, m_colors);
    if (m_context.reloadReportColors)
        m_context.reloadReportColors();
    CStringArrayEx names;
    for (int i = 0; i < m_hidden->count(); ++i)
        names.push_back(fromQString(m_hidden->item(i)->text()));
    writeGlobalHiddenColumns(*m_context.profile, names);
}

// --- Spectra ---

COPlotPage::COPlotPage(const OptionSheetContext &context, QWidget *parent)
    : COptionPage(context, parent), m_showGrid(new QCheckBox(text(msg::kShowGrid), this)),
      m_singleWindow(new QCheckBox(text(msg::kMaintainSingleSpectraWindow), this)),
      m_showLegend(new QCheckBox(text(msg::kShowLegend), this)),
      m_autoPeakLabels(new QCheckBox(text(msg::kAutoDrawPeakLabels), this)),
      m_persistPeakLabels(new QCheckBox(text(msg::kPersistPeakLabels), this)),
      m_restore(new QPushButton(text(msg::kRestoreDefaultColors), this))
{
    auto *colorBox = new QGroupBox(text(msg::kColorsGroup), this);
    auto *grid = new QGridLayout(colorBox);
    // Puts a label in column 0 and a swatch in column 1 of the given row, and returns the swatch.
    auto addSwatch = [&](int row, const char *label) {
        auto *swatch = new CColorSwatch(colorBox);
        grid->addWidget(new QLabel(text(label), colorBox), row, 0);
        grid->addWidget(swatch, row, 1);
        return swatch;
    };
    m_background = addSwatch(0, msg::kBackground);
    m_grid = addSwatch(1, msg::kGrid);
    m_text = addSwatch(2, msg::kText);
    m_axis = addSwatch(3, msg::kAxis);
    m_restore->setParent(colorBox);
    grid->addWidget(m_restore, 4, 0, 1, 2);
    grid->setColumnStretch(2, 1);

    auto *layout = new QVBoxLayout(this);
    for (QCheckBox *box : {m_showGrid, m_singleWindow, m_showLegend, m_autoPeakLabels, m_persistPeakLabels}) {
        layout->addWidget(box);
        // Any click copies all five boxes into m_options at once.
        connect(box, &QCheckBox::clicked, this, [this] {
            takeBoxes();
            SetModified();
        });
    }
    layout->addWidget(colorBox);
    layout->addStretch();
    connect(m_restore, &QPushButton::clicked, this, [this] {
        // Only m_options and the swatches change here; the profile waits for OnApply.
        m_options.restoreDefaultColors();
        showColors();
        SetModified();
    });
}

void COPlotPage::OnInitDialog()
{
    m_options = readPlotOptions(*m_context.profile);
    m_showGrid->setChecked(m_options.showGrid != 0);
    // The box asks for a single window, so it is checked when the stored multipleWindows is 0;
    // takeBoxes inverts it back.
    m_singleWindow->setChecked(m_options.multipleWindows == 0);
    m_showLegend->setChecked(m_options.showLegend != 0);
    m_autoPeakLabels->setChecked(m_options.autoPeakLabels != 0);
    m_persistPeakLabels->setChecked(m_options.persistPeakLabels != 0);
    showColors();
}

void COPlotPage::takeBoxes()
{
    m_options.showGrid = m_showGrid->isChecked() ? 1 : 0;
    m_options.multipleWindows = m_singleWindow->isChecked() ? 0 : 1;
    m_options.showLegend = m_showLegend->isChecked() ? 1 : 0;
    m_options.autoPeakLabels = m_autoPeakLabels->isChecked() ? 1 : 0;
    m_options.persistPeakLabels = m_persistPeakLabels->isChecked() ? 1 : 0;
}

void COPlotPage::showColors()
{
    m_background->setColor(m_options.background);
    m_grid->setColor(m_options.grid);
    m_text->setColor(m_options.text);
    m_axis->setColor(m_options.axis);
}

void COPlotPage::OnApply()
{
    takeBoxes();
    writePlotOptions(*m_context.profile, m_options);
    const bool multiple = m_options.multipleWindows != 0;
    if (!m_context.workspace)
        return;
    std::vector<CPlotFrame *> frames;
    // Creation order makes the oldest plot window the one kept in single-window mode; sub-windows
    // that are not plot frames, or have no view, are skipped.
    for (QMdiSubWindow *sub : m_context.workspace->subWindowList(QMdiArea::CreationOrder))
        if (auto *frame = qobject_cast<CPlotFrame *>(sub); frame && frame->view())
            frames.push_back(frame);
    // With three plot windows in single-window mode, window 0 is redrawn, the prompt is shown once
    // at i == 1, and windows 1 and 2 are closed; in multiple-window mode all three are redrawn.
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // Every window reloads its settings, including those about to close.
        frames[i]->view()->LoadSettings();
        if (multiple || i == 0) {
            frames[i]->view()->update();
            continue;
        }
        if (i == 1)
            m_context.prompter->show(PromptIcon::Information, msg::kExtraSpectraWindowsClosed);
        frames[i]->close();
    }
}

// --- Communications ---

COCommPage::COCommPage(const OptionSheetContext &context, QWidget *parent)
    : COptionPage(context, parent), m_port(new QComboBox(this)), m_baudRate(new QComboBox(this)),
      m_connect(new QPushButton(text(msg::kConnect), this)), m_test(new QPushButton(text(msg::kTest), this)),
      m_disconnect(new QPushButton(text(msg::kDisconnect), this))
{
    // The system's ports, and any device path typed in (the simulated analyzer's
    // pseudo-terminal is not among them).
    m_port->setEditable(true);
    // A typed path stays as the box's current text without being added to its list.
    m_port->setInsertPolicy(QComboBox::NoInsert);
    m_port->setMinimumContentsLength(24);
    m_baudRate->addItems({QStringLiteral("115200"), QStringLiteral("38400")});
    // No rate is shown until OnInitDialog; a port rate not in the list, such as 9600, leaves the
    // box empty, and chosenBaudRate then keeps the port's own rate.
    m_baudRate->setCurrentIndex(-1);

    auto *form = new QFormLayout;
    form->addRow(text(msg::kCommPort), m_port);
    form->addRow(text(msg::kBaudRate), m_baudRate);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_connect);
    buttons->addWidget(m_test);
    buttons->addWidget(m_disconnect);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addStretch();

    connect(m_port, &QComboBox::activated, this, &COCommPage::SetModified);
    // A port typed in counts as a change once it differs from what the page showed.
    connect(m_port, &QComboBox::editTextChanged, this, [this](const QString &text) {
        // m_shownPort is updated on each accepted edit, so every further distinct text marks the
        // page modified again, while edits before initialisation or during filling are ignored.
        if (!m_filling && isInitialised() && text != m_shownPort) {
            m_shownPort = text;
            SetModified();
        }
    });
    connect(m_baudRate, &QComboBox::activated, this, &COCommPage::SetModified);
    connect(m_connect, &QPushButton::clicked, this, [this] {
        // Connect gives the chosen name and rate to the port only; the profile changes on OnApply.
        CSerialPort &port = m_context.link->port();
        port.SetPortName(chosenPortName());
        port.setBaudRate(chosenBaudRate());
        port.Open(*m_context.prompter);
        // The buttons follow whether the port really opened.
        updateButtons();
    });
    connect(m_disconnect, &QPushButton::clicked, this, [this] {
        m_context.link->port().Close(*m_context.prompter);
        updateButtons();
    });
    connect(m_test, &QPushButton::clicked, this, [this] {
        CRemoteCmdHelper helper(m_context.link->port(), *m_context.prompter);
        helper.TestConnection();
    });
}

void COCommPage::OnInitDialog()
{
    // Whatever the boxes show while they are filled is no change of the user's.
    m_filling = true;
    const CSerialPort &port = m_context.link->port();
    const std::vector<std::string> ports = CCommPortDlg::ListPorts(m_context.listPorts);
    for (const auto &name : ports)
        m_port->addItem(toQString(name));
    // Without listed ports the page still works with a typed device path.
    if (ports.empty())
        m_context.prompter->show(PromptIcon::Warning, msg::kNoComPorts);
    CCommPortDlg::SelectPort(m_port, ports, port.GetPortName());
    m_baudRate->setCurrentIndex(m_baudRate->findText(QString::number(port.baudRate())));
    // What the box shows now is the reference that later edits are compared against.
    m_shownPort = m_port->currentText();
    m_filling = false;
    // The buttons are set from the port's state as it is when the page opens.
    updateButtons();
}

void COCommPage::updateButtons()
{
    const bool open = m_context.link->port().isOpen();
    m_connect->setEnabled(!open);
    m_test->setEnabled(open);
    m_disconnect->setEnabled(open);
}

std::string COCommPage::chosenPortName() const
{
    // A blank or all-space entry keeps the port's current name.
    const std::string typed = fromQString(m_port->currentText().trimmed());
    return typed.empty() ? m_context.link->port().GetPortName() : typed;
}

int COCommPage::chosenBaudRate() const
{
    // The selected text, such as "38400", becomes 38400; with no rate selected the port's own rate
    // is kept.
    return m_baudRate->currentIndex() >= 0 ? textToInt(fromQString(m_baudRate->currentText()))
                                           : m_context.link->port().baudRate();
}

void COCommPage::OnApply()
{
    // The port closes and takes the new name and rate; the next Connect uses them.
    m_context.link->applyPortChoice(*m_context.profile, chosenPortName(), chosenBaudRate(), *m_context.prompter);
    // The port has been closed by applyPortChoice, so Connect is enabled again and Test and
    // Disconnect are disabled.
    updateButtons();
}
