#pragma once
// The small dialogs of the data-field editors (VDT's data-field window and the remote
// control's editor): "Select Mode" offers the analyzer's mode names that the file does not
// hold yet; "Enter Text" takes one text.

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

// "Enter Text" as the remote control's editor asks: any text as it stands, an empty one
// included (its callers pass an empty text over).
class CEnterText : public QDialog {
    Q_OBJECT
public:
    explicit CEnterText(QWidget *parent = nullptr);

    // The text, after OK.
    std::string m_strText;
    QLineEdit *textEdit() const { return m_pText; }

public slots:
    void accept() override;

protected:
    QLineEdit *m_pText = nullptr;
};

// "Enter Text" as VDT's data-field window asks: a text without its trailing blanks, which
// must not be empty.
class CEnterTextDlg : public CEnterText {
    Q_OBJECT
public:
    explicit CEnterTextDlg(Prompter &prompter, QWidget *parent = nullptr);

public slots:
    void accept() override;

private:
    Prompter &m_prompter;
};
