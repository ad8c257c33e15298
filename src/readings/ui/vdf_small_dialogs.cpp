/*
 * Builds three small modal dialogs: a mode picker, a free-text entry, and a variant of that entry
 * that refuses blank text. The mode picker lists the modes present in a reading, or every
 * data-field mode when none is given. Each dialog stores its result in a member only inside
 * accept, so callers read m_strMode or m_strText after an accepted exec. CEnterTextDlg reuses
 * CEnterText's line edit and replaces its accept.
 */
#include "readings/ui/vdf_small_dialogs.h"

#include "common/prompter.h"
#include "common/text.h"
#include "common/ui/dialog_buttons.h"
#include "common/ui/qt_text.h"
#include "readings/vdf_mode_names.h"
#include "readings/messages.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Wide enough for the title bar to show the whole caption.
constexpr int kSmallDialogWidth = 280;
} // namespace

CSelectModeDlg::CSelectModeDlg(const VdfModeList *present, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CSelectModeDlg"));
    setMinimumWidth(kSmallDialogWidth);
    setWindowTitle(QString::fromLatin1(msg::kSelectModeCaption));
    auto *layout = new QVBoxLayout(this);
    m_pModes = new QComboBox(this);
    m_pModes->setObjectName(QStringLiteral("modes"));
    // A null present list means no reading to narrow by, so all of kDataFieldModeNames are
    // offered.
    const std::vector<std::string> names = present ? AvailableModeNames(*present)
                                                   : std::vector<std::string>(kDataFieldModeNames.begin(),
                                                                              kDataFieldModeNames.end());
    for (const auto &name : names)
        m_pModes->addItem(toQString(name));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_pOk = buttons->button(QDialogButtonBox::Ok);
    // With no modes, a placeholder fills the combo box and Ok is disabled, so the placeholder text
    // cannot come back as a mode.
    if (names.empty()) {
        m_pModes->addItem(QString::fromLatin1(msg::kNoModesAvailable));
        m_pOk->setEnabled(false);
    }
    m_pModes->setCurrentIndex(0);
    layout->addWidget(m_pModes);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void CSelectModeDlg::accept()
{
    // Guards against accept being reached without the Ok button while the placeholder is showing;
    // m_strMode then stays unset.
    if (!m_pOk->isEnabled())
        return;
    m_strMode = fromQString(m_pModes->currentText());
    QDialog::accept();
}

CEnterText::CEnterText(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CEnterTextDlg"));
    setMinimumWidth(kSmallDialogWidth);
    setWindowTitle(QString::fromLatin1(msg::kEnterTextCaption));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_pText = new QLineEdit(this);
    m_pText->setObjectName(QStringLiteral("text"));
    form->addRow(QStringLiteral("Text"), m_pText);
    layout->addLayout(form);
    auto *buttons = okCancelButtons(this);
    layout->addWidget(buttons);
}

void CEnterText::accept()
{
    m_strText = fromQString(m_pText->text());
    QDialog::accept();
}

CEnterTextDlg::CEnterTextDlg(Prompter &prompter, QWidget *parent) : CEnterText(parent), m_prompter(prompter) {}

void CEnterTextDlg::accept()
{
    // Only trailing whitespace is trimmed, so "   " counts as empty: the prompt is shown and the
    // dialog stays open. Unlike CEnterText, the stored text is the trimmed one.
    const std::string text = trimRight(fromQString(m_pText->text()));
    if (text.empty()) {
        m_prompter.show(PromptIcon::None, msg::kPleaseEnterText);
        return;
    }
    m_strText = text;
    QDialog::accept();
}
