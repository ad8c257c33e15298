#pragma once
// "PAINT CALIBRATION": the constants of the analyzer's paint analysis computed from the
// report's reading file of eleven reference standards when the dialog opens, shown on 24
// lines, copied to the clipboard as initialiser source text or printed. Copy and Print
// stay disabled when the computation stopped.

#include "vdt/calib/paint_calibration.h"
#include "vdt/calib/ui/calib_printing.h"

#include <QDialog>

#include <array>
#include <functional>
#include <string>

class CReportView;
class Prompter;
class QLabel;
class QLineEdit;
class QMenu;
class QPrinter;
class QPushButton;

class CPaintCalibrationDlg : public QDialog {
    Q_OBJECT
public:
    CPaintCalibrationDlg(CReportView &view, Prompter &prompter, QPrinter &printer, QWidget *parent = nullptr);

    // The computation; runs once, before the dialog shows.
    void OnInitDialog();
    int exec() override;

    const CPaintCalibration &calibration() const { return m_Calibration; }
    QLineEdit *valueField(int line) const { return m_Values[std::size_t(line)]; }
    QPushButton *copyButton() const { return m_pCopy; }
    QPushButton *printButton() const { return m_pPrint; }

    // Puts the members on the clipboard and disables the Copy button.
    void OnCopy();
    void OnPrint();

    CalibPrintDialog askPrinter;
    // The popup of a context-menu request; tests replace how it runs.
    std::function<QAction *(QMenu &menu, const QPoint &globalPos)> execMenu;

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void showValues();

    std::string m_strPath;
    Prompter &m_Prompter;
    QPrinter &m_Printer;
    CPaintCalibration m_Calibration;
    std::array<QLineEdit *, kPaintLines> m_Values{};
    QPushButton *m_pCopy = nullptr;
    QPushButton *m_pPrint = nullptr;
    bool m_bInitialised = false;
};
