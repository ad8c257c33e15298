#pragma once
// "File Dialog": where the download to a reading file goes (the destination folder and the
// file, each with a "..." button) and two choices: whether the dialog comes with every
// press of the Download button, and whether a CSV copy is kept as well. OK stores them (the
// folder and file in VDT's settings, which VDT offers too) and gives the path.

#include <QDialog>

#include <string>

class FileChooser;
class Profile;
class QCheckBox;
class QLineEdit;
class QPushButton;

class CFileDownloadDlg : public QDialog {
    Q_OBJECT
public:
    CFileDownloadDlg(const std::string &path, Profile &vdtrProfile, Profile &vdtProfile, FileChooser &chooser,
                     QWidget *parent = nullptr);

    // The path to download to, after OK: folder and file, ".vdt" made sure of.
    const std::string &path() const { return m_strPath; }

    QLineEdit *folderEdit() const { return m_pFolder; }
    QLineEdit *fileEdit() const { return m_pFile; }
    QPushButton *browseFolderButton() const { return m_pBrowseFolder; }
    QPushButton *browseFileButton() const { return m_pBrowseFile; }
    QCheckBox *showDialogBox() const { return m_pShowDialog; }
    QCheckBox *saveToCsvBox() const { return m_pSaveToCsv; }

public slots:
    void accept() override;

private:
    void OnBrowseFile();
    void OnBrowseFolder();

    Profile &m_vdtrProfile;
    Profile &m_vdtProfile;
    FileChooser &m_chooser;
    std::string m_strPath;
    QLineEdit *m_pFolder = nullptr;
    QLineEdit *m_pFile = nullptr;
    QPushButton *m_pBrowseFolder = nullptr;
    QPushButton *m_pBrowseFile = nullptr;
    QCheckBox *m_pShowDialog = nullptr;
    QCheckBox *m_pSaveToCsv = nullptr;
};
