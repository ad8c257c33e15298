#pragma once
// The two small dialogs that take a key or a password: "Create File Key" / "Verify File
// Key" (CFileKeyDlg) and the analyzer's users password before a download
// (CDownloadPasswordDlg). What is typed stays hidden; nothing of it is logged or kept in
// the settings.

#include <QDialog>
#include <string>

class Prompter;
class QCheckBox;
class QLabel;
class QLineEdit;

// Makes an edit take a key or password: what is typed shows as dots, is never copied out
// of the edit, and is not offered to input helpers.
void hideTypedText(QLineEdit *edit);

class CFileKeyDlg : public QDialog {
    Q_OBJECT
public:
    // mode 0 creates a key (kFileKeyCreate), 1 verifies one (kFileKeyVerify); set
    // m_strExpectedKey before running it in verify mode.
    CFileKeyDlg(int mode, Prompter &prompter, QWidget *parent = nullptr);

    // Results after OK: the key typed (empty when security was disabled) and the choice.
    std::string m_strKey;
    bool m_bDisabled = false;
    std::string m_strExpectedKey;

    QLineEdit *keyEdit() const { return m_pKey; }
    QCheckBox *disableBox() const { return m_pDisable; }
    QLabel *label() const { return m_pLabel; }

public slots:
    void accept() override;

private:
    int m_nMode;
    Prompter &m_prompter;
    QLineEdit *m_pKey = nullptr;
    QLabel *m_pLabel = nullptr;
    QCheckBox *m_pDisable = nullptr;
};

class CDownloadPasswordDlg : public QDialog {
    Q_OBJECT
public:
    explicit CDownloadPasswordDlg(Prompter &prompter, QWidget *parent = nullptr);

    // The password typed, after OK.
    std::string m_strPassword;
    QLineEdit *passwordEdit() const { return m_pPassword; }

public slots:
    void accept() override;

private:
    Prompter &m_prompter;
    QLineEdit *m_pPassword = nullptr;
};
