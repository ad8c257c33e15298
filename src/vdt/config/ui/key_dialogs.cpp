/*
 * Builds the two small dialogs that take a file key or a download password, and checks what is
 * typed when OK is pressed. Each accept() hands the typed text to a validator. On a problem it
 * shows the message through the Prompter and keeps the dialog open with the focus back in the
 * edit. Only input that passes is copied into the public result fields before the dialog closes.
 */
#include "vdt/config/ui/key_dialogs.h"

#include "common/prompter.h"
#include "common/ui/dialog_buttons.h"
#include "common/ui/qt_text.h"
#include "vdt/config/messages.h"
#include "vdt/config/user_validation.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Wide enough for the title bar to show the whole caption.
constexpr int kSmallDialogWidth = 280;

// Creates an edit owned by parent, gives it the object name, and hides what is typed in it.
QLineEdit *hiddenEdit(QWidget *parent, const char *name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    hideTypedText(edit);
    return edit;
}

} // namespace

void hideTypedText(QLineEdit *edit)
{
    edit->setEchoMode(QLineEdit::Password);
    // The hints ask input methods not to show, predict or remember the text.
    edit->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
}

CFileKeyDlg::CFileKeyDlg(int mode, Prompter &prompter, QWidget *parent)
    : QDialog(parent), m_nMode(mode), m_prompter(prompter)
{
    setObjectName(QStringLiteral("CFileKeyDlg"));
    setMinimumWidth(kSmallDialogWidth);
    const bool verify = mode == kFileKeyVerify;
    setWindowTitle(QString::fromLatin1(verify ? msg::kVerifyFileKeyCaption : msg::kCreateFileKeyCaption));
    auto *layout = new QVBoxLayout(this);
    m_pLabel = new QLabel(QString::fromLatin1(verify ? msg::kEnterKeyLabel : msg::kCreateKeyLabel), this);
    m_pKey = hiddenEdit(this, "key");
    // 64 only bounds what can be typed; the allowed key length itself is left to ValidateFileKey.
    m_pKey->setMaxLength(64);
    m_pDisable = new QCheckBox(QString::fromLatin1(msg::kDisableUserFileSecurity), this);
    m_pDisable->setObjectName(QStringLiteral("disableSecurity"));
    // Security can be turned off only while creating a key; in verify mode the box stays disabled.
    m_pDisable->setEnabled(!verify);
    layout->addWidget(m_pLabel);
    layout->addWidget(m_pKey);
    layout->addWidget(m_pDisable);
    layout->addWidget(okCancelButtons(this));
    // Checking the box greys out the key edit, and unchecking it enables the edit again.
    connect(m_pDisable, &QCheckBox::toggled, m_pKey, [this](bool disabled) { m_pKey->setEnabled(!disabled); });
    m_pKey->setFocus();
}

void CFileKeyDlg::accept()
{
    const std::string typed = fromQString(m_pKey->text());
    const bool disabled = m_pDisable->isChecked();
    if (auto problem = ValidateFileKey(m_nMode, disabled, typed, m_strExpectedKey)) {
        m_prompter.show(PromptIcon::None, problem->message);
        m_pKey->setFocus();
        return;
    }
    m_bDisabled = disabled;
    // A disabled file keeps no key, so whatever was left in the edit is dropped.
    m_strKey = disabled ? std::string() : typed;
    QDialog::accept();
}

CDownloadPasswordDlg::CDownloadPasswordDlg(Prompter &prompter, QWidget *parent)
    : QDialog(parent), m_prompter(prompter)
{
    setObjectName(QStringLiteral("CDownloadPasswordDlg"));
    setMinimumWidth(kSmallDialogWidth);
    setWindowTitle(QString::fromLatin1(msg::kDownloadPasswordCaption));
    auto *layout = new QVBoxLayout(this);
    m_pPassword = hiddenEdit(this, "password");
    m_pPassword->setMaxLength(64);
    layout->addWidget(new QLabel(QString::fromLatin1(msg::kEnterDownloadPassword), this));
    layout->addWidget(m_pPassword);
    layout->addWidget(okCancelButtons(this));
    m_pPassword->setFocus();
}

void CDownloadPasswordDlg::accept()
{
    const std::string typed = fromQString(m_pPassword->text());
    if (auto problem = ValidateDownloadPassword(typed)) {
        m_prompter.show(PromptIcon::None, problem->message);
        m_pPassword->setFocus();
        return;
    }
    m_strPassword = typed;
    QDialog::accept();
}
