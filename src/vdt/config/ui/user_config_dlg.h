#pragma once
// "User Configuration": one user's name, password (typed twice, hidden) and six
// privileges with a three-state "Check All". Update checks the input in its fixed order
// and stays open at the first problem, with the focus on the edit concerned.

#include "vdt/config/users_file.h"

#include <QDialog>
#include <array>
#include <vector>

class Prompter;
class QCheckBox;
class QLineEdit;

class CUserConfigDlg : public QDialog {
    Q_OBJECT
public:
    // mode 0: a new user or a clone; 1: edit an existing user (the name is read-only).
    // `users` are the document's users, for the name and password checks.
    CUserConfigDlg(int mode, const std::vector<USER_INFO> &users, Prompter &prompter, QWidget *parent = nullptr);

    // Copied in before exec() (through SetUser) and out after Accepted.
    USER_INFO m_User;
    void SetUser(const USER_INFO &user);

    QLineEdit *nameEdit() const { return m_pName; }
    QLineEdit *passwordEdit() const { return m_pPassword; }
    QLineEdit *confirmEdit() const { return m_pConfirm; }
    QCheckBox *privilegeBox(int column) const { return m_Boxes[static_cast<std::size_t>(column - 1)]; }
    QCheckBox *checkAllBox() const { return m_pCheckAll; }

public slots:
    void accept() override;

private:
    void updateCheckAll();
    void onCheckAll();

    int m_nMode;
    const std::vector<USER_INFO> &m_Users;
    Prompter &m_prompter;
    QLineEdit *m_pName = nullptr;
    QLineEdit *m_pPassword = nullptr;
    QLineEdit *m_pConfirm = nullptr;
    std::array<QCheckBox *, kPrivilegeCount> m_Boxes{};
    QCheckBox *m_pCheckAll = nullptr;
};
