#pragma once
// The averages dialogs of a report of reference samples ("Averages", general and customer
// variant) and their result dialog ("Calfactors", "Halbrook Calfactors"). Opening the
// averages dialog does all its work before it shows: the reference file is loaded, the
// report's rows averaged sample by sample, and the calibration factors computed, written to
// globalCalfactors.txt and shown in the result dialog. Afterwards the last average row can
// be printed or written to a text file, and the factors computed again.

#include "vdt/calib/averages_model.h"
#include "vdt/calib/ui/calib_printing.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

class CReportView;
class Profile;
class Prompter;
class QLineEdit;
class QMenu;
class QPrinter;
class QPushButton;
class QTableWidget;

class CCalfactorsDlg : public QDialog {
    Q_OBJECT
public:
    CCalfactorsDlg(const CalfactorResult &result, const QString &caption, QWidget *parent = nullptr);

    QTableWidget *list() const { return m_pList; }
    // The selected rows, each as its label, a TAB, then every value followed by ",\t", and
    // CR LF; on the clipboard.
    void OnCopy();
    // The popup of a right click on the list; tests replace how it runs.
    std::function<QAction *(QMenu &menu, const QPoint &globalPos)> execMenu;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTableWidget *m_pList;
};

class CAveragesDlg : public QDialog {
    Q_OBJECT
public:
    CAveragesDlg(CAveragesModel::Variant variant, CReportView &view, Profile &profile, Prompter &prompter,
                 QPrinter &printer, const std::string &startupFolder, QWidget *parent = nullptr);
    ~CAveragesDlg() override;

    // Everything the dialog does before it shows; false when it ended at once (the
    // reference file could not be loaded).
    bool OnInitDialog();
    // Runs OnInitDialog, then the dialog unless it ended.
    int exec() override;

    CAveragesModel &model() { return *m_Model; }
    QTableWidget *list() const { return m_pList; }
    QLineEdit *fileEdit() const { return m_pFile; }
    QLineEdit *folderEdit() const { return m_pFolder; }
    QPushButton *button(const char *objectName) const;

    void OnPrint();
    void OnWriteToFile();
    void OnBrowseFolder();
    void OnCalfactors();

    // How the result dialog is shown (modally by default) and how the print dialog asks;
    // tests replace them.
    std::function<void(const CalfactorResult &result, const QString &caption)> showResult;
    CalibPrintDialog askPrinter;

private:
    void fillList();

    std::unique_ptr<CAveragesModel> m_Model;
    Prompter &m_Prompter;
    QPrinter &m_Printer;
    QTableWidget *m_pList = nullptr;
    QLineEdit *m_pFile = nullptr;
    QLineEdit *m_pFolder = nullptr;
    bool m_bInitialised = false;
};
