/*
 * The dialog shows the calibration figures of a report's document in read-only fields and offers
 * to copy or print them. The constructor lays out the fields and shows what the calibration holds;
 * the values are computed from the document's path only on the first exec, through OnInitDialog,
 * then shown again. Copy and Print stay disabled until the calibration says it is computed.
 * askPrinter and execMenu hold the print dialog and the menu's exec as function members, so they
 * can be replaced.
 */
#include "vdt/calib/ui/paint_calibration_dlg.h"

#include "common/ui/qt_text.h"
#include "vdt/calib/messages.h"
#include "vdt/report/ui/report_view.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kLinesPerColumn = 12;
constexpr int kPaintFontHeight = 90;
} // namespace

CPaintCalibrationDlg::CPaintCalibrationDlg(CReportView &view, Prompter &prompter, QPrinter &printer, QWidget *parent)
    : QDialog(parent), m_strPath(view.GetDocument().GetPathName()), m_Prompter(prompter), m_Printer(printer)
{
    setWindowTitle(QString::fromLatin1(msg::kPaintCaption));
    setObjectName(QStringLiteral("CPaintCalibrationDlg"));
    auto *grid = new QGridLayout;
    for (int i = 0; i < kPaintLines; ++i) {
        auto *field = new QLineEdit(this);
        field->setReadOnly(true);
        field->setObjectName(QString::fromLatin1(kPaintLineNames[i].printLabel));
        m_Values[std::size_t(i)] = field;
        const int row = i % kLinesPerColumn;
        const int column = (i / kLinesPerColumn) * 2;
        grid->addWidget(new QLabel(QString::fromLatin1(kPaintLineNames[i].label), this), row, column);
        grid->addWidget(field, row, column + 1);
    }
    // Only the field columns stretch, the second pair twice as much as the first.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 2);
    m_pCopy = new QPushButton(QStringLiteral("Copy"), this);
    m_pPrint = new QPushButton(QStringLiteral("Print"), this);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    // Only OK is the default button, so Enter never copies or prints.
    for (QPushButton *b : {m_pCopy, m_pPrint})
        b->setAutoDefault(false);
    ok->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_pCopy);
    buttons->addWidget(m_pPrint);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    // A height of 0 lets the layout settle the dialog at its minimum height.
    resize(720, 0);

    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_pCopy, &QPushButton::clicked, this, &CPaintCalibrationDlg::OnCopy);
    connect(m_pPrint, &QPushButton::clicked, this, &CPaintCalibrationDlg::OnPrint);
    // By default the calibration print dialog asks for the printer; a false result cancels the
    // print.
    askPrinter = [this](QPrinter &p, QAbstractPrintDialog::PrintDialogOptions) { return runCalibPrintDialog(p, this); };
    execMenu = [](QMenu &menu, const QPoint &at) { return menu.exec(at); };
    showValues();
}

void CPaintCalibrationDlg::OnInitDialog()
{
    m_bInitialised = true;
    m_Calibration.Compute(m_strPath, m_Prompter);
    showValues();
}

int CPaintCalibrationDlg::exec()
{
    // OnInitDialog sets m_bInitialised, so the calibration is computed on the first exec only and
    // a later exec shows the same values.
    if (!m_bInitialised)
        OnInitDialog();
    return QDialog::exec();
}

void CPaintCalibrationDlg::showValues()
{
    const auto values = m_Calibration.LineValues();
    for (int i = 0; i < kPaintLines; ++i)
        m_Values[std::size_t(i)]->setText(toQString(values[std::size_t(i)]));
    // Members that were not all computed are never put out.
    m_pCopy->setEnabled(m_Calibration.computed());
    m_pPrint->setEnabled(m_Calibration.computed());
}

void CPaintCalibrationDlg::OnCopy()
{
    if (!m_Calibration.computed())
        return;
    QApplication::clipboard()->setText(toQString(m_Calibration.CopyText()));
    // The button copies once; the context menu's Copy follows the button and is then off too.
    m_pCopy->setEnabled(false);
}

void CPaintCalibrationDlg::OnPrint()
{
    // Printing needs computed values and a printer accepted in askPrinter.
    if (!m_Calibration.computed() || !askPrinter(m_Printer, QAbstractPrintDialog::PrintDialogOptions()))
        return;
    CalibPrintout printout;
    printout.jobName = QString::fromLatin1(msg::kCalfactorsPrintJob);
    printout.fontHeight = kPaintFontHeight;
    printout.heading = QFile::decodeName(m_strPath.c_str()) + QString::fromLatin1(msg::kPaintPrintHeading);
    for (int i = 0; i < kPaintLines; ++i)
        printout.lines.emplace_back(QString::fromLatin1(kPaintLineNames[i].printLabel), m_Values[std::size_t(i)]->text());
    printCalibPage(m_Printer, printout, m_Prompter);
}

void CPaintCalibrationDlg::contextMenuEvent(QContextMenuEvent *event)
{
    // The menu's Copy does what the button does, while the button can.
    QMenu menu(this);
    QAction *copy = menu.addAction(QStringLiteral("Copy"));
    copy->setEnabled(m_pCopy->isEnabled());
    if (execMenu(menu, event->globalPos()) == copy)
        OnCopy();
}
