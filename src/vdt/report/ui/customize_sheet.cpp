/*
 * Builds the sheet of print settings: a "Certificate Print" page always, and a " Report Print "
 * page only when an active report document is given. Each page fills its fields from the profile
 * the first time its tab is shown, and emits modified on user changes, which enables Apply; Apply
 * and OK save only pages that were loaded, the certificate page first. The report page also reads
 * and writes the document's print header and footer block. LogoFileChoice is the logo group both
 * pages use: a read-only path box set through a file dialog or cleared, and a Print Logo box.
 */
#include "vdt/report/ui/customize_sheet.h"

#include "common/profile.h"
#include "common/ui/file_chooser.h"
#include "common/ui/qt_text.h"
#include "vdt/report/print_settings.h"
#include "vdt/report/report_doc.h"
#include "vdt/report/ui/child_frame.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Maximum typed length of the certificate heading and verification label.
constexpr int kLabelLength = 50;      // heading and signature label
// Typing limit of the report header and footer; see limitTyping.
constexpr int kHeaderFooterLength = 32;

QString logoPathText(const std::string &path)
{
    // Paths go through Qt's file-name encoding both ways, so the stored string and the box text
    // convert back into each other.
    return QFile::decodeName(path.c_str());
}

std::string logoPathOf(const QLineEdit *edit)
{
    return std::string(QFile::encodeName(edit->text()).constData());
}

QLineEdit *addLineEdit(QGridLayout *grid, int row, const QString &label, const QString &name)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(name);
    auto *caption = new QLabel(label);
    caption->setBuddy(edit);
    grid->addWidget(caption, row, 0);
    grid->addWidget(edit, row, 1);
    return edit;
}

// Up to limit characters can be typed into the box; a longer text put there by the
// program stays whole and can only be shortened.
void limitTyping(QLineEdit *edit, int limit)
{
    edit->setMaxLength(limit);
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit, limit](const QString &text) {
        // After each change the limit becomes the larger of limit and the text length. Example
        // with limit 32: a 40-character text set by the program leaves the limit at 40, so nothing
        // more can be typed; deleting one character drops it to 39, and so on down to 32.
        edit->setMaxLength(std::max(limit, static_cast<int>(text.size())));
    });
}

void setLongText(QLineEdit *edit, const QString &text)
{
    // Raised first because QLineEdit::setText cuts a text longer than maxLength; the textChanged
    // handler of limitTyping then keeps the limit at the new length.
    edit->setMaxLength(std::max(edit->maxLength(), static_cast<int>(text.size())));
    edit->setText(text);
}

QSpinBox *fontSizeBox(const QString &name)
{
    auto *box = new QSpinBox;
    box->setObjectName(name);
    // QSpinBox clamps any value passed to setValue into this range.
    box->setRange(kMinPrintFontSize, kMaxPrintFontSize);
    return box;
}

// A label and its number box, left-aligned on a row of their own.
QHBoxLayout *labelledRow(const QString &label, QWidget *box)
{
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(label));
    row->addWidget(box);
    // The stretch keeps label and box on the left.
    row->addStretch();
    return row;
}

// Three radio buttons "Left", "Centered", "Right" in a row after "Alignment:".
QHBoxLayout *alignmentRow(QRadioButton *(&buttons)[3], const QString &prefix, QWidget *owner)
{
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Alignment:")));
    // The group belongs to owner, not to the layout, so it lives as long as the page; a
    // QButtonGroup is exclusive by default, so one of the three stays chosen.
    auto *group = new QButtonGroup(owner);
    const QString texts[3] = {QStringLiteral("Left"), QStringLiteral("Centered"), QStringLiteral("Right")};
    for (int i = 0; i < 3; ++i) {
        buttons[i] = new QRadioButton(texts[i]);
        buttons[i]->setObjectName(prefix + texts[i]);
        // Button ids 0, 1 and 2 match the stored alignment values.
        group->addButton(buttons[i], i);
        row->addWidget(buttons[i]);
    }
    row->addStretch();
    return row;
}

// 0, 1 and 2 select Left, Centered and Right; any other value selects Left.
void selectAlignment(QRadioButton *(&buttons)[3], int value)
{
    // Example: a stored value of 5 checks Left.
    buttons[(value >= 0 && value <= 2) ? value : 0]->setChecked(true);
}

int selectedAlignment(QRadioButton *const (&buttons)[3])
{
    for (int i = 0; i < 3; ++i)
        if (buttons[i]->isChecked())
            return i;
    // With no button checked, as before any load, the result is 0 (Left).
    return 0;
}

QGroupBox *companyBox(QLineEdit *(&lines)[3], QCheckBox *&printCompanyInfo)
{
    auto *box = new QGroupBox(QStringLiteral("Company Info"));
    auto *grid = new QGridLayout(box);
    for (int i = 0; i < 3; ++i)
        lines[i] = addLineEdit(grid, i, QStringLiteral("Line %1:").arg(i + 1), QStringLiteral("line%1").arg(i + 1));
    printCompanyInfo = new QCheckBox(QStringLiteral("Print Company Info"));
    printCompanyInfo->setObjectName(QStringLiteral("printCompanyInfo"));
    // The check box fills row 3 across both columns; row 4 is left for the row the caller adds
    // below it.
    grid->addWidget(printCompanyInfo, 3, 0, 1, 2);
    return box;
}
} // namespace

// --- logo file ---

LogoFileChoice::LogoFileChoice(FileChooser &files, QWidget *page) : QObject(page), m_files(files), m_page(page)
{
    // The box has no parent yet; the page that adds it to its layout takes ownership.
    auto *box = new QGroupBox(QStringLiteral("Personalized Logo"));
    m_box = box;
    auto *layout = new QVBoxLayout(box);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Logo File")));
    m_file = new QLineEdit;
    m_file->setObjectName(QStringLiteral("logoFile"));
    // Read-only, so only the browse and clear buttons change the path, and each emits modified
    // itself.
    m_file->setReadOnly(true);
    m_file->setMinimumWidth(180);
    row->addWidget(m_file, 1);
    auto *browse = new QPushButton(QStringLiteral("..."));
    browse->setObjectName(QStringLiteral("browseLogo"));
    auto *clear = new QPushButton(QStringLiteral("C"));
    clear->setObjectName(QStringLiteral("clearLogo"));
    for (QPushButton *b : {browse, clear}) {
        b->setAutoDefault(false);
        // Both buttons get the same width, that of "..." plus 20 pixels.
        b->setFixedWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 20);
        row->addWidget(b);
    }
    m_browse = browse;
    m_clear = clear;
    layout->addLayout(row);
    m_printLogo = new QCheckBox(QStringLiteral("Print Logo"));
    m_printLogo->setObjectName(QStringLiteral("printLogo"));
    layout->addWidget(m_printLogo);

    connect(browse, &QPushButton::clicked, this, [this] {
        FileDialogRequest request;
        request.title = QStringLiteral("Select a bitmap file...");
        request.filters = {QStringLiteral("Bitmap Files (*.bmp)")};
        // A cancelled dialog returns no path: the box keeps its text and no modified is emitted.
        if (const auto path = m_files.openFile(m_page, request)) {
            m_file->setText(logoPathText(*path));
            emit modified();
        }
    });
    connect(clear, &QPushButton::clicked, this, [this] {
        m_file->clear();
        emit modified();
    });
    // clicked fires only on user clicks, so setChecked in LoadSettings does not mark the page
    // modified.
    connect(m_printLogo, &QCheckBox::clicked, this, &LogoFileChoice::modified);
}

// --- "Certificate Print" ---

CCustPrintPage::CCustPrintPage(Profile &profile, FileChooser &files, QWidget *parent)
    : QWidget(parent), m_profile(profile), m_logo(new LogoFileChoice(files, this))
{
    setObjectName(QStringLiteral("CertificatePrint"));
    auto *grid = new QGridLayout(this);

    // The cast relies on LogoFileChoice giving its box a QVBoxLayout; the alignment row goes under
    // Print Logo.
    auto *logoLayout = static_cast<QVBoxLayout *>(m_logo->box()->layout());
    logoLayout->addLayout(alignmentRow(m_alignLogo, QStringLiteral("alignLogo"), this));
    grid->addWidget(m_logo->box(), 0, 0);

    QGroupBox *company = companyBox(m_lines, m_printCompanyInfo);
    // The alignment row goes into row 4 of the company grid, below Print Company Info.
    static_cast<QGridLayout *>(company->layout())->addLayout(alignmentRow(m_alignText, QStringLiteral("alignText"), this),
                                                              4, 0, 1, 2);
    grid->addWidget(company, 0, 1);

    auto *labels = new QGroupBox(QStringLiteral("Labels"));
    auto *labelGrid = new QGridLayout(labels);
    m_heading = addLineEdit(labelGrid, 0, QStringLiteral("Heading"), QStringLiteral("heading"));
    m_supervisedBy = addLineEdit(labelGrid, 1, QStringLiteral("Verification"), QStringLiteral("supervisedBy"));
    // Unlike the header and footer, this is a plain limit, so a longer stored label is cut to 50
    // characters when setText loads it.
    m_heading->setMaxLength(kLabelLength);
    m_supervisedBy->setMaxLength(kLabelLength);
    labelGrid->setRowStretch(2, 1);
    grid->addWidget(labels, 1, 0);

    auto *options = new QGroupBox(QStringLiteral("Printing Options"));
    auto *optionGrid = new QGridLayout(options);
    m_printHeading = new QCheckBox(QStringLiteral("Print Heading"));
    m_printHeading->setObjectName(QStringLiteral("printHeading"));
    m_printReviewedBy = new QCheckBox(QStringLiteral("Print Reviewed by:"));
    m_printReviewedBy->setObjectName(QStringLiteral("printReviewedBy"));
    optionGrid->addWidget(m_printHeading, 0, 0, 1, 2);
    optionGrid->addWidget(m_printReviewedBy, 1, 0, 1, 2);
    m_fontSize = fontSizeBox(QStringLiteral("fontSize"));
    optionGrid->addLayout(labelledRow(QStringLiteral("Font Size"), m_fontSize), 2, 0, 1, 2);
    grid->addWidget(options, 1, 1);

    connect(m_logo, &LogoFileChoice::modified, this, &CCustPrintPage::modified);
    for (QRadioButton *b : m_alignLogo)
        connect(b, &QRadioButton::clicked, this, &CCustPrintPage::modified);
    for (QRadioButton *b : m_alignText)
        connect(b, &QRadioButton::clicked, this, &CCustPrintPage::modified);
    // clicked and textEdited come from user actions only, so filling the fields in LoadSettings
    // does not enable Apply.
    for (QCheckBox *b : {m_printCompanyInfo, m_printHeading, m_printReviewedBy})
        connect(b, &QCheckBox::clicked, this, &CCustPrintPage::modified);
    // A change of the heading alone does not enable Apply, as it never did.
    for (QLineEdit *e : {m_lines[0], m_lines[1], m_lines[2], m_supervisedBy})
        connect(e, &QLineEdit::textEdited, this, &CCustPrintPage::modified);
    // valueChanged also fires for setValue, so the page emits modified only once loading has
    // finished.
    connect(m_fontSize, &QSpinBox::valueChanged, this, [this] {
        if (m_loaded)
            emit modified();
    });
}

void CCustPrintPage::LoadSettings()
{
    // Cleared while the fields are filled so the font-size change stays silent; set again at the
    // end, it also tells pageShown and apply that the page has been loaded.
    m_loaded = false;
    const CertificatePrintSettings s = CertificatePrintSettings::Load(m_profile);
    m_logo->file()->setText(logoPathText(s.logoFile));
    m_logo->printLogo()->setChecked(s.printLogo);
    m_printCompanyInfo->setChecked(s.printCompanyInfo);
    m_printHeading->setChecked(s.printHeading);
    m_printReviewedBy->setChecked(s.printReviewedBy);
    m_fontSize->setValue(s.fontSize);
    for (int i = 0; i < 3; ++i)
        m_lines[i]->setText(toQString(s.lines[static_cast<std::size_t>(i)]));
    m_heading->setText(toQString(s.heading));
    m_supervisedBy->setText(toQString(s.supervisedBy));
    // An out-of-range stored alignment shows as Left.
    selectAlignment(m_alignLogo, s.alignLogo);
    selectAlignment(m_alignText, s.alignLogoText);
    m_loaded = true;
}

void CCustPrintPage::SaveSettings()
{
    CertificatePrintSettings s;
    // Every field is taken from the widgets, so this is meant for a page that LoadSettings has
    // filled.
    s.logoFile = logoPathOf(m_logo->file());
    s.fontSize = m_fontSize->value();
    s.printLogo = m_logo->printLogo()->isChecked();
    s.printCompanyInfo = m_printCompanyInfo->isChecked();
    s.printHeading = m_printHeading->isChecked();
    s.printReviewedBy = m_printReviewedBy->isChecked();
    s.alignLogo = selectedAlignment(m_alignLogo);
    s.alignLogoText = selectedAlignment(m_alignText);
    for (int i = 0; i < 3; ++i)
        s.lines[static_cast<std::size_t>(i)] = fromQString(m_lines[i]->text());
    s.heading = fromQString(m_heading->text());
    s.supervisedBy = fromQString(m_supervisedBy->text());
    s.Save(m_profile);
}

bool CCustPrintPage::OnApply()
{
    SaveSettings();
    return true;
}

// --- " Report Print " ---

CCustReportPage::CCustReportPage(Profile &profile, FileChooser &files, CReportDoc *document, QWidget *parent)
    : QWidget(parent), m_profile(profile), m_document(document), m_logo(new LogoFileChoice(files, this))
{
    setObjectName(QStringLiteral("ReportPrint"));
    auto *grid = new QGridLayout(this);
    // The report page's logo group has no alignment row.
    grid->addWidget(m_logo->box(), 0, 0);

    QGroupBox *company = companyBox(m_lines, m_printCompanyInfo);
    auto *companyGrid = static_cast<QGridLayout *>(company->layout());
    m_companyFontSize = fontSizeBox(QStringLiteral("companyFontSize"));
    companyGrid->addLayout(labelledRow(QStringLiteral("Company Font Size"), m_companyFontSize), 4, 0, 1, 2);
    grid->addWidget(company, 0, 1);

    auto *labels = new QGroupBox(QStringLiteral("Labels"));
    auto *labelGrid = new QGridLayout(labels);
    m_header = addLineEdit(labelGrid, 0, QStringLiteral("Header"), QStringLiteral("header"));
    m_footer = addLineEdit(labelGrid, 1, QStringLiteral("Footer"), QStringLiteral("footer"));
    // Up to 32 characters are typed; a longer text already in the file stays as stored.
    limitTyping(m_header, kHeaderFooterLength);
    limitTyping(m_footer, kHeaderFooterLength);
    m_headerFontSize = fontSizeBox(QStringLiteral("headerFontSize"));
    labelGrid->addLayout(labelledRow(QStringLiteral("Headers & Footers Font Size"), m_headerFontSize), 2, 0, 1, 2);
    grid->addWidget(labels, 1, 0);

    auto *options = new QGroupBox(QStringLiteral("Printing Options"));
    auto *optionLayout = new QVBoxLayout(options);
    m_printHeader = new QCheckBox(QStringLiteral("Print Header"));
    m_printHeader->setObjectName(QStringLiteral("printHeader"));
    m_printFooter = new QCheckBox(QStringLiteral("Print Footer"));
    m_printFooter->setObjectName(QStringLiteral("printFooter"));
    optionLayout->addWidget(m_printHeader);
    optionLayout->addWidget(m_printFooter);
    optionLayout->addStretch();
    grid->addWidget(options, 1, 1);

    connect(m_logo, &LogoFileChoice::modified, this, &CCustReportPage::modified);
    for (QCheckBox *b : {m_printCompanyInfo, m_printHeader, m_printFooter})
        connect(b, &QCheckBox::clicked, this, &CCustReportPage::modified);
    for (QLineEdit *e : {m_lines[0], m_lines[1], m_lines[2], m_header, m_footer})
        connect(e, &QLineEdit::textEdited, this, &CCustReportPage::modified);
    for (QSpinBox *b : {m_companyFontSize, m_headerFontSize})
        connect(b, &QSpinBox::valueChanged, this, [this] {
            if (m_loaded)
                emit modified();
        });
}

void CCustReportPage::LoadSettings()
{
    m_loaded = false;
    const ReportPrintSettings s = ReportPrintSettings::Load(m_profile);
    m_logo->file()->setText(logoPathText(s.logoFile));
    m_logo->printLogo()->setChecked(s.printLogo);
    m_printCompanyInfo->setChecked(s.printCompanyInfo);
    m_printHeader->setChecked(s.printHeader);
    m_printFooter->setChecked(s.printFooter);
    m_headerFontSize->setValue(s.headerFontSize);
    m_companyFontSize->setValue(s.companyFontSize);
    for (int i = 0; i < 3; ++i)
        m_lines[i]->setText(toQString(s.lines[static_cast<std::size_t>(i)]));
    // Header and footer come from the document, not from the profile.
    ShowHeaderFooter();
    m_loaded = true;
}

void CCustReportPage::ShowHeaderFooter()
{
    PrintHeaderFooterBlock block{};
    // Without a document or when the read fails, the header and footer boxes keep what they had,
    // empty on the first load.
    if (!m_document || !m_document->ReadPrintHeaderFooter(block))
        return;
    const PrintHeaderFooter texts = PrintHeaderFooter::FromBlock(block);
    // setLongText shows a stored text longer than 32 characters whole.
    setLongText(m_header, toQString(texts.header));
    setLongText(m_footer, toQString(texts.footer));
}

bool CCustReportPage::StoreHeaderFooter()
{
    // No document means nothing to store, which counts as success.
    if (!m_document)
        return true;
    const PrintHeaderFooter texts{fromQString(m_header->text()), fromQString(m_footer->text())};
    return m_document->WritePrintHeaderFooter(texts.ToBlock());
}

bool CCustReportPage::OnApply()
{
    ReportPrintSettings s;
    s.logoFile = logoPathOf(m_logo->file());
    // The spin boxes hold sizes from 8 to 24 only.
    s.headerFontSize = m_headerFontSize->value();
    s.companyFontSize = m_companyFontSize->value();
    s.printLogo = m_logo->printLogo()->isChecked();
    s.printCompanyInfo = m_printCompanyInfo->isChecked();
    s.printHeader = m_printHeader->isChecked();
    s.printFooter = m_printFooter->isChecked();
    for (int i = 0; i < 3; ++i)
        s.lines[static_cast<std::size_t>(i)] = fromQString(m_lines[i]->text());
    // The profile is saved before the document is written; if the write fails the profile change
    // stays, but false keeps the sheet open and Apply enabled.
    s.Save(m_profile);
    return StoreHeaderFooter();
}

// --- the sheet ---

CCustomizeSheet::CCustomizeSheet(const QString &caption, Profile &profile, FileChooser &files, CReportDoc *activeReport,
                                 QWidget *parent, int selectPage)
    : QDialog(parent), m_tabs(new QTabWidget(this)), m_certificatePage(new CCustPrintPage(profile, files))
{
    setWindowTitle(caption);
    setObjectName(QStringLiteral("CustomizeSheet"));
    // The certificate page is always tab 0; the report page is tab 1 only with a document.
    m_tabs->addTab(m_certificatePage, QStringLiteral("Certificate Print"));
    if (activeReport) {
        m_reportPage = new CCustReportPage(profile, files, activeReport);
        m_tabs->addTab(m_reportPage, QStringLiteral(" Report Print "));
    }
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
    QPushButton *applyButton = m_buttons->button(QDialogButtonBox::Apply);
    // Apply starts disabled and is enabled by the first modified signal of either page.
    applyButton->setEnabled(false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(m_buttons);

    auto markModified = [applyButton] { applyButton->setEnabled(true); };
    connect(m_certificatePage, &CCustPrintPage::modified, this, markModified);
    if (m_reportPage)
        connect(m_reportPage, &CCustReportPage::modified, this, markModified);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &CCustomizeSheet::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &CCustomizeSheet::reject);
    connect(applyButton, &QPushButton::clicked, this, [this, applyButton] {
        // Apply turns itself off only when every loaded page applied without failure.
        if (apply())
            applyButton->setEnabled(false);
    });
    connect(m_tabs, &QTabWidget::currentChanged, this, &CCustomizeSheet::pageShown);
    // The index is kept within the tabs present: asking for page 1 without a report page gives 0.
    m_tabs->setCurrentIndex(std::clamp(selectPage, 0, m_tabs->count() - 1));
    // The first addTab already made tab 0 current, before currentChanged was connected, so the
    // first page is loaded here explicitly.
    pageShown(m_tabs->currentIndex());
}

CReportDoc *CCustomizeSheet::GetActiveReportDoc(QMdiArea &workspace)
{
    // qobject_cast gives null when no sub-window is active or the active one is not a report
    // window.
    auto *frame = qobject_cast<CChildFrame *>(workspace.currentSubWindow());
    return frame ? frame->document() : nullptr;
}

void CCustomizeSheet::pageShown(int index)
{
    QWidget *page = m_tabs->widget(index);
    // Each page is loaded only once; later tab switches keep its edits.
    if (page == m_certificatePage && !m_certificatePage->loaded())
        m_certificatePage->LoadSettings();
    else if (m_reportPage && page == m_reportPage && !m_reportPage->loaded())
        m_reportPage->LoadSettings();
}

bool CCustomizeSheet::apply()
{
    // A page never shown is skipped, so its stored settings stay untouched; a failure of the
    // report page comes after the certificate page has already been saved.
    if (m_certificatePage->loaded() && !m_certificatePage->OnApply())
        return false;
    if (m_reportPage && m_reportPage->loaded() && !m_reportPage->OnApply())
        return false;
    return true;
}

void CCustomizeSheet::accept()
{
    // OK closes the sheet only when every loaded page applied.
    if (apply())
        QDialog::accept();
}
