/*
 * Lists the given names in order, with at most one selectable. OK stores the selected row's text
 * as the chosen name; with nothing selected it shows a prompt and the dialog stays open.
 */
#include "vdt/report/ui/hidden_columns_dlg.h"

#include "common/prompter.h"
#include "common/ui/dialog_buttons.h"
#include "common/ui/dialog_frame.h"
#include "common/ui/qt_text.h"
#include "vdt/report/messages.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QVBoxLayout>

CHiddenColumnsDlg::CHiddenColumnsDlg(const CStringArrayEx &names, Prompter &prompter, QWidget *parent)
    : QDialog(parent), m_prompter(prompter), m_list(new QListWidget(this))
{
    setWindowTitle(QString::fromLatin1(msg::kHiddenColumnsTitle));
    m_list->setObjectName(QStringLiteral("names"));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    for (const auto &name : names)
        m_list->addItem(toQString(name));

    auto *buttons = okCancelButtons(this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
    setDialogFrame(*this);
}

void CHiddenColumnsDlg::accept()
{
    const auto selected = m_list->selectedItems();
    if (selected.isEmpty()) {
        m_prompter.show(PromptIcon::None, msg::kPleaseMakeASelection);
        return;
    }
    // Single selection leaves at most one item, so the front item is the choice.
    m_strChosen = fromQString(selected.front()->text());
    QDialog::accept();
}
