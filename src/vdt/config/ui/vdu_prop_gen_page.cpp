/*
 * Lets the user view and change a user document's file properties. It shows the file name and two
 * dates read from the header, and offers a switch that disables security and a password change.
 * The page's OnApply collects the boxes into a UsersPropertiesInput, and ApplyUsersProperties
 * checks the input and writes it to the header. On a problem the page shows the message, focuses
 * the edit concerned and returns false. The sheet's Apply button and its OK both run OnApply, and
 * OK closes the sheet only when OnApply succeeds.
 */
#include "vdt/config/ui/vdu_prop_gen_page.h"

#include "common/prompter.h"
#include "common/ui/qt_text.h"
#include "vdt/config/messages.h"
#include "vdt/config/ui/key_dialogs.h"
#include "vdt/config/user_doc.h"
#include "vdt/config/user_validation.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QString dateText(const OLE_DATE_TIME &date, const char *whenNone)
{
    // A date value of 0.0 counts as having no date, and the caller's text is shown instead.
    return date.date == 0.0 ? QString::fromLatin1(whenNone) : toQString(FormatUsersDate(date));
}

} // namespace

CVDUPropGenPage::CVDUPropGenPage(CUserDoc &document, Prompter &prompter, QWidget *parent)
    : QWidget(parent), m_document(document), m_prompter(prompter)
{
    setObjectName(QStringLiteral("CVDUPropGenPage"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_pFileName = new QLabel(QFile::decodeName(document.GetPathName().c_str()), this);
    m_pCreated = new QLabel(dateText(document.header().dateAt(kVduCreatedOffset), msg::kNoCreateTime), this);
    m_pDownloaded = new QLabel(dateText(document.header().dateAt(kVduDownloadedOffset), msg::kNotAvailable), this);
    form->addRow(QStringLiteral("File Name"), m_pFileName);
    form->addRow(QStringLiteral("Date Created"), m_pCreated);
    form->addRow(QStringLiteral("Date Downoaded"), m_pDownloaded);
    layout->addLayout(form);

    m_pDisable = new QCheckBox(QStringLiteral("Disable Security"), this);
    m_pDisable->setObjectName(QStringLiteral("disableSecurity"));
    layout->addWidget(m_pDisable);
    layout->addWidget(new QLabel(QStringLiteral("(Password will not be required)"), this));

    auto *group = new QGroupBox(this);
    auto *groupLayout = new QFormLayout(group);
    m_pUpdate = new QCheckBox(QStringLiteral("Update Password"), group);
    m_pUpdate->setObjectName(QStringLiteral("updatePassword"));
    m_pNew = new QLineEdit(group);
    m_pNew->setObjectName(QStringLiteral("newPassword"));
    m_pConfirm = new QLineEdit(group);
    m_pConfirm->setObjectName(QStringLiteral("confirmPassword"));
    // The password edits hide what is typed and start read-only. Ticking Update Password makes
    // them editable.
    for (QLineEdit *edit : {m_pNew, m_pConfirm}) {
        hideTypedText(edit);
        edit->setReadOnly(true);
    }
    groupLayout->addRow(m_pUpdate);
    groupLayout->addRow(QStringLiteral("New Password"), m_pNew);
    groupLayout->addRow(QStringLiteral("Confirm New Password"), m_pConfirm);
    layout->addWidget(group);
    layout->addStretch();

    // clicked is emitted only by the user, so the setChecked below does not call
    // OnDisableSecurity. OnDisableSecurity is therefore called once by hand to set the starting
    // enabled states.
    connect(m_pDisable, &QCheckBox::clicked, this, &CVDUPropGenPage::OnDisableSecurity);
    connect(m_pUpdate, &QCheckBox::clicked, this, &CVDUPropGenPage::OnUpdatePassword);
    m_pDisable->setChecked(document.header().security() == 0);
    OnDisableSecurity();
}

void CVDUPropGenPage::OnDisableSecurity()
{
    // Disabling security greys out the password group but does not clear its tick or texts.
    const bool enabled = !m_pDisable->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{m_pUpdate, m_pNew, m_pConfirm})
        w->setEnabled(enabled);
}

void CVDUPropGenPage::OnUpdatePassword()
{
    const bool editable = m_pUpdate->isChecked();
    m_pNew->setReadOnly(!editable);
    m_pConfirm->setReadOnly(!editable);
}

bool CVDUPropGenPage::OnApply()
{
    UsersPropertiesInput input;
    input.disableSecurity = m_pDisable->isChecked();
    // A tick left in Update Password while security is disabled does not count, because the box is
    // disabled then.
    input.updatePassword = m_pUpdate->isChecked() && m_pUpdate->isEnabled();
    if (input.updatePassword) {
        input.newKey = fromQString(m_pNew->text());
        input.confirmation = fromQString(m_pConfirm->text());
    }
    if (auto problem = ApplyUsersProperties(m_document.header(), input)) {
        m_prompter.show(PromptIcon::None, problem->message);
        (problem->focus == InputFocus::Confirmation ? m_pConfirm : m_pNew)->setFocus();
        return false;
    }
    m_document.SetModifiedFlag();
    // The document is saved right away only when a save callback has been set.
    if (save)
        save();
    return true;
}

CVDUPropertySheet::CVDUPropertySheet(CUserDoc &document, Prompter &prompter, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CVDUPropertySheet"));
    // The sheet has no caption. An empty title would not do: the desktop would show the
    // program's name in its place.
    setWindowTitle(QStringLiteral(" "));
    auto *layout = new QVBoxLayout(this);
    auto *tabs = new QTabWidget(this);
    m_pPage = new CVDUPropGenPage(document, prompter, tabs);
    tabs->addTab(m_pPage, QString::fromLatin1(msg::kGeneralPage));
    layout->addWidget(tabs);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
    m_pApply = buttons->button(QDialogButtonBox::Apply);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The Apply button runs the page's checks and writes, but the dialog stays open whatever
    // OnApply returns.
    connect(m_pApply, &QPushButton::clicked, m_pPage, &CVDUPropGenPage::OnApply);
    layout->addWidget(buttons);
}

void CVDUPropertySheet::accept()
{
    // A failed apply keeps the sheet open with the problem's edit focused.
    if (m_pPage->OnApply())
        QDialog::accept();
}
