#pragma once
// "Export Spectra" / "Export Data": the modal dialog of a report window's two export
// commands. It takes an output file name, a destination folder and an export type, and
// on Start hands the readings selected in the report (or all of them) to the spectra
// writer, the data writer or the workbook export. The button then reads "Done" and
// closes the dialog; after a failure it reads "Start" again.

#include "vdt/report/export_choice.h"

#include <QDialog>
#include <QString>

class CReportDoc;
class CReportView;
class Profile;
class Prompter;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

class CExportDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kSpectra = 0;
    static constexpr int kData = 1;

    CExportDlg(CReportView &view, Profile &profile, Prompter &prompter, QWidget *parent = nullptr);

    int AddReading(const READING_KEY &key) { return m_choice.AddReading(key); }
    int FindReading(const READING_KEY &key) const { return m_choice.FindReading(key); }
    const ExportChoice &choice() const { return m_choice; }

    // Fills the controls from the settings and the members; DoModal calls it first.
    void OnInitDialog();
    int DoModal();

    QProgressBar *progress() const { return m_pProgress; }
    QLineEdit *outputNameEdit() const { return m_pOutputName; }
    QLineEdit *readingNumbersEdit() const { return m_pReadingNumbers; }
    QLineEdit *folderEdit() const { return m_pFolder; }
    QCheckBox *allBox() const { return m_pAll; }
    QComboBox *typeList() const { return m_pType; }
    QLabel *extensionText() const { return m_pExtension; }
    QPushButton *startButton() const { return m_pStart; }
    QPushButton *browseButton() const { return m_pBrowse; }
    bool busy() const { return m_bBusy; }

    int m_nType = kSpectra;
    CReportDoc *m_pDoc = nullptr;
    QString m_strFolder;

public slots:
    void OnStart();
    void OnAll();
    void OnBrowse();
    void OnTypeChanged();
    void reject() override;

private:
    void buildControls();
    // The file name's extension of the chosen type: ".csv", ".txt", or for the
    // spreadsheet type ".xlsx" (data: a workbook) or ".xls" (spectra: the text table
    // that spreadsheet programs open, as it always was).
    QString extensionOf(const QString &typeText) const;
    int Export(const std::string &path);

    CReportView &m_view;
    Profile &m_profile;
    Prompter &m_prompter;
    ExportChoice m_choice;
    bool m_bBusy = false;

    QProgressBar *m_pProgress = nullptr;
    QLineEdit *m_pOutputName = nullptr;
    QPushButton *m_pStart = nullptr;
    QLineEdit *m_pReadingNumbers = nullptr;
    QCheckBox *m_pAll = nullptr;
    QPushButton *m_pBrowse = nullptr;
    QLineEdit *m_pFolder = nullptr;
    QLabel *m_pExtension = nullptr;
    QComboBox *m_pType = nullptr;
};

// Tools > Export Spectra... (kSpectra) and Tools > Export Data... (kData) of a report
// window: refused for files of a version before 4.0, otherwise the dialog on the rows
// selected in the view.
void RunExportCommand(int type, CReportView &view, Profile &profile, Prompter &prompter, QWidget *parent);
