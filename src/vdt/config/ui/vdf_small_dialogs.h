#pragma once
// The data-field window's two small dialogs: "Select Mode" offers the analyzer's mode
// names that the document does not hold yet; "Enter Text" takes one non-empty text.

#include "readings/vdf_file.h"

#include <QDialog>
#include <string>

class Prompter;
class QComboBox;
class QLineEdit;
class QPushButton;

class CSelectModeDlg : public QDialog {
    Q_OBJECT
public:
    // `present`: the modes already there (none: every name is offered).
    explicit CSelectModeDlg(const VdfModeList *present, QWidget *parent = nullptr);

    // The chosen name, after OK.
    std::string m_strMode;
    QComboBox *modeList() const { return m_pModes; }
    QPushButton *okButton() const { return m_pOk; }

public slots:
    void accept() override;

private:
    QComboBox *m_pModes = nullptr;
    QPushButton *m_pOk = nullptr;
};

class CEnterTextDlg : public QDialog {
    Q_OBJECT
public:
    explicit CEnterTextDlg(Prompter &prompter, QWidget *parent = nullptr);

    // The text, without its trailing blanks, after OK.
    std::string m_strText;
    QLineEdit *textEdit() const { return m_pText; }

public slots:
    void accept() override;

private:
    Prompter &m_prompter;
    QLineEdit *m_pText = nullptr;
};
