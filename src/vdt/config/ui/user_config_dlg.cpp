/*
 * Builds the "User Configuration" dialog and moves one USER_INFO through it. SetUser() fills the
 * edits and privilege boxes. accept() validates the name, password and confirmation against the
 * document's users, then writes them and the six privileges into m_User. The "Check All" box
 * mirrors the six boxes: updateCheckAll() recomputes it after each box click, and onCheckAll()
 * pushes its state down to them.
 */
#include "vdt/config/ui/user_config_dlg.h"

#include "common/prompter.h"
#include "common/ui/qt_text.h"
#include "vdt/config/messages.h"
#include "vdt/config/ui/key_dialogs.h"
#include "vdt/config/user_validation.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The order matches privilege columns 1 to 6: label i belongs to column i + 1, as the box loop and
// privilegeBox() assume.
const char *const kPrivilegeLabels[kPrivilegeCount] = {"Delete Reading", "Delete Signature", "Calibration Curve",
                                                       "Source Config",  "Change Modes",     "Store Signature"};

// A three-state box that steps unchecked, checked, indeterminate and round again.
class CheckAllBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    // A click on a checked box goes to partially checked rather than back to unchecked, so all
    // three states can be reached by hand.
    void nextCheckState() override
    {
        switch (checkState()) {
        case Qt::Unchecked: setCheckState(Qt::Checked); break;
        case Qt::Checked: setCheckState(Qt::PartiallyChecked); break;
        default: setCheckState(Qt::Unchecked); break;
        }
    }
};

QLabel *note(const char *text, QWidget *parent)
{
    auto *label = new QLabel(QString::fromLatin1(text), parent);
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(8.5);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: rgb(0, 0, 164); background: transparent;"));
    return label;
}

} // namespace

CUserConfigDlg::CUserConfigDlg(int mode, const std::vector<USER_INFO> &users, Prompter &prompter, QWidget *parent)
    : QDialog(parent), m_nMode(mode), m_Users(users), m_prompter(prompter)
{
    setObjectName(QStringLiteral("CUserConfigDlg"));
    setWindowTitle(QString::fromLatin1(msg::kUserConfigCaption));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_pName = new QLineEdit(this);
    m_pName->setObjectName(QStringLiteral("name"));
    m_pPassword = new QLineEdit(this);
    m_pPassword->setObjectName(QStringLiteral("password"));
    m_pConfirm = new QLineEdit(this);
    m_pConfirm->setObjectName(QStringLiteral("confirm"));
    for (QLineEdit *edit : {m_pPassword, m_pConfirm})
        hideTypedText(edit);
    m_pName->setReadOnly(mode == 1);
    form->addRow(QStringLiteral("User Name"), m_pName);
    form->addRow(QStringLiteral("Password"), m_pPassword);
    form->addRow(QStringLiteral("Confirm Password"), m_pConfirm);
    layout->addLayout(form);

    auto *group = new QGroupBox(QStringLiteral("Privileges"), this);
    auto *grid = new QGridLayout(group);
    for (int i = 0; i < kPrivilegeCount; ++i) {
        auto *box = new QCheckBox(QString::fromLatin1(kPrivilegeLabels[i]), group);
        box->setObjectName(QStringLiteral("privilege%1").arg(i + 1));
        m_Boxes[static_cast<std::size_t>(i)] = box;
        // Two boxes per row: box i goes to row i / 2 and column i % 2, so the six boxes fill rows
        // 0 to 2 and Check All takes row 3.
        grid->addWidget(box, i / 2, i % 2);
        // clicked fires only on user action, not on setChecked(), so the boxes that onCheckAll()
        // sets do not call back here.
        connect(box, &QCheckBox::clicked, this, &CUserConfigDlg::updateCheckAll);
    }
    m_pCheckAll = new CheckAllBox(QStringLiteral("Check All"), group);
    m_pCheckAll->setObjectName(QStringLiteral("checkAll"));
    m_pCheckAll->setTristate(true);
    grid->addWidget(m_pCheckAll, 3, 0);
    connect(m_pCheckAll, &QCheckBox::clicked, this, &CUserConfigDlg::onCheckAll);
    layout->addWidget(group);
    layout->addWidget(note(msg::kNoteNumeric, this));
    layout->addWidget(note(msg::kNoteLength, this));

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Update"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("update"));
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    m_pName->setFocus();
}

void CUserConfigDlg::SetUser(const USER_INFO &user)
{
    // The whole record is kept, so accept() overwrites only the name, password and privileges in
    // it.
    m_User = user;
    m_pName->setText(toQString(user.name));
    m_pPassword->setText(toQString(user.password));
    // The confirmation starts equal to the password, so an edit that leaves the password alone
    // passes the match check.
    m_pConfirm->setText(toQString(user.password));
    for (int column = 1; column <= kPrivilegeCount; ++column)
        privilegeBox(column)->setChecked(user.GetPrivilege(column) == 1);
    updateCheckAll();
}

void CUserConfigDlg::updateCheckAll()
{
    int set = 0;
    for (QCheckBox *box : m_Boxes)
        set += box->isChecked() ? 1 : 0;
    // setCheckState() does not emit clicked, so this never triggers onCheckAll(). For example, 3
    // of 6 boxes set gives partially checked.
    m_pCheckAll->setCheckState(set == 0 ? Qt::Unchecked : set == kPrivilegeCount ? Qt::Checked : Qt::PartiallyChecked);
}

void CUserConfigDlg::onCheckAll()
{
    const Qt::CheckState state = m_pCheckAll->checkState();
    // The click cycle reaches partially checked from checked; that state leaves the six boxes as
    // they are, and the next click (unchecked) clears them all.
    if (state == Qt::PartiallyChecked)
        return;
    for (QCheckBox *box : m_Boxes)
        box->setChecked(state == Qt::Checked);
}

void CUserConfigDlg::accept()
{
    const std::string name = fromQString(m_pName->text());
    const std::string password = fromQString(m_pPassword->text());
    const std::string confirmation = fromQString(m_pConfirm->text());
    if (auto problem = ValidateUserConfig(m_nMode, name, password, confirmation, m_Users)) {
        m_prompter.show(PromptIcon::None, problem->message);
        // A name problem focuses the name edit, a confirmation problem the confirm edit, and any
        // other problem the password edit.
        QLineEdit *focus = problem->focus == InputFocus::Name       ? m_pName
                           : problem->focus == InputFocus::Confirmation ? m_pConfirm
                                                                    : m_pPassword;
        focus->setFocus();
        return;
    }
    // Reached only after validation passes, so m_User stays unchanged while the dialog is still
    // open or after it is cancelled.
    m_User.name = name;
    m_User.password = password;
    for (int column = 1; column <= kPrivilegeCount; ++column)
        m_User.SetPrivilege(column, privilegeBox(column)->isChecked());
    QDialog::accept();
}
