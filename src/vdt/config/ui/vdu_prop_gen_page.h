#pragma once
// View > Properties of a users window: a sheet with the one "General" page, which shows
// the file's name and dates and changes its security flag and key. Apply (or OK) checks
// the input, changes the document only when all of it is right, and saves the file at once.

#include <QDialog>
#include <QWidget>
#include <functional>

class CUserDoc;
class Prompter;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CVDUPropGenPage : public QWidget {
    Q_OBJECT
public:
    CVDUPropGenPage(CUserDoc &document, Prompter &prompter, QWidget *parent = nullptr);

    // False, after its message, when the input is refused; the document is then unchanged.
    bool OnApply();
    // Saves the document to its path (asking for a name when it has none); the sheet's owner
    // sets it. True when saved.
    std::function<bool()> save;

    QLabel *fileName() const { return m_pFileName; }
    QLabel *created() const { return m_pCreated; }
    QLabel *downloaded() const { return m_pDownloaded; }
    QCheckBox *disableSecurity() const { return m_pDisable; }
    QCheckBox *updatePassword() const { return m_pUpdate; }
    QLineEdit *newPassword() const { return m_pNew; }
    QLineEdit *confirmPassword() const { return m_pConfirm; }

private:
    void OnDisableSecurity();
    void OnUpdatePassword();

    CUserDoc &m_document;
    Prompter &m_prompter;
    QLabel *m_pFileName = nullptr;
    QLabel *m_pCreated = nullptr;
    QLabel *m_pDownloaded = nullptr;
    QCheckBox *m_pDisable = nullptr;
    QCheckBox *m_pUpdate = nullptr;
    QLineEdit *m_pNew = nullptr;
    QLineEdit *m_pConfirm = nullptr;
};

// The modal sheet around the page: OK applies and closes, Apply applies, Cancel closes.
class CVDUPropertySheet : public QDialog {
    Q_OBJECT
public:
    CVDUPropertySheet(CUserDoc &document, Prompter &prompter, QWidget *parent = nullptr);
    CVDUPropGenPage *page() const { return m_pPage; }
    QPushButton *applyButton() const { return m_pApply; }

public slots:
    void accept() override;

private:
    CVDUPropGenPage *m_pPage = nullptr;
    QPushButton *m_pApply = nullptr;
};
