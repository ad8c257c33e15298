/*
 * Builds the read-only Report Properties dialog. ShowReportProperties reads the file's header with
 * ReadReportProperties, and only on success builds a CReportPropertiesSheet. That sheet holds a
 * single tab, a CRPGeneralPage, whose labels are filled once from the header info and the path.
 * Each label has an object name and an accessor, so it can be found by name or read directly.
 */
#include "vdt/report/ui/report_properties_dlg.h"

#include "common/text.h"
#include "common/ui/dialog_buttons.h"
#include "common/ui/qt_text.h"
#include "common/ui/window_caption.h"
#include "vdt/report/messages.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// Each value label has an object name and can be selected with the mouse, so its text can be
// copied.
QLabel *field(const QString &text, const char *name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}
} // namespace

CRPGeneralPage::CRPGeneralPage(const ReportPropertiesInfo &info, const std::string &path, QWidget *parent)
    : QWidget(parent)
{
    auto *analyzer = new QGroupBox(QString::fromLatin1(msg::kAnalyzerGroup), this);
    m_serialNo = field(toQString(info.serialNo), "serialNo", analyzer);
    m_cpuVersion = field(toQString(info.cpuVersion), "cpuVersion", analyzer);
    auto *analyzerForm = new QFormLayout(analyzer);
    analyzerForm->addRow(QString::fromLatin1(msg::kSerialNoLabel), m_serialNo);
    analyzerForm->addRow(QString::fromLatin1(msg::kCpuVersionLabel), m_cpuVersion);

    auto *general = new QGroupBox(QString::fromLatin1(msg::kGeneralGroup), this);
    // The label shows a shortened file name, and its tooltip shows the whole path, both decoded
    // from the local file name encoding.
    m_fileName = field(QFile::decodeName(ShortFileNameForProperties(path).c_str()), "fileName", general);
    m_fileName->setToolTip(QFile::decodeName(path.c_str()));
    // The format version is shown with two decimals: 1.5 appears as "1.50".
    m_fileVersion = field(toQString(formatText("%.2f", static_cast<double>(info.formatVersion))), "fileVersion", general);
    m_downloadDate = field(toQString(info.downloadDate), "downloadDate", general);
    m_totalReadings = field(QString::number(static_cast<int>(info.readingCount)), "totalReadings", general);
    auto *generalForm = new QFormLayout(general);
    generalForm->addRow(QString::fromLatin1(msg::kFileNameLabel), m_fileName);
    generalForm->addRow(QString::fromLatin1(msg::kFileVersionLabel), m_fileVersion);
    generalForm->addRow(QString::fromLatin1(msg::kDownloadDateLabel), m_downloadDate);
    generalForm->addRow(QString::fromLatin1(msg::kTotalReadingsLabel), m_totalReadings);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(analyzer);
    layout->addWidget(general);
    layout->addStretch();
}

CReportPropertiesSheet::CReportPropertiesSheet(const ReportPropertiesInfo &info, const std::string &path,
                                               QWidget *parent)
    : QDialog(parent), m_tabs(new QTabWidget(this)), m_general(new CRPGeneralPage(info, path, m_tabs))
{
    setWindowTitle(QString::fromLatin1(msg::kReportPropertiesTitle));
    m_tabs->addTab(m_general, QString::fromLatin1(msg::kGeneralPage));
    // The sheet's buttons change nothing: every one of them just closes it.
    auto *buttons = okCancelButtons(this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(buttons);
    // A file with a short path makes the sheet narrower than its caption.
    fitCaption(*this);
}

void ShowReportProperties(QWidget *owner, const std::string &path, Prompter &prompter)
{
    ReportPropertiesInfo info;
    // When the header cannot be read, no sheet is shown.
    if (!ReadReportProperties(path, info, prompter))
        return;
    CReportPropertiesSheet sheet(info, path, owner);
    // The sheet is modal and is destroyed when this function returns.
    sheet.exec();
}
