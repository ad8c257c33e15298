/*
 * Builds the modal options dialog: four pages in tabs above OK, Cancel and Apply, all sharing the
 * sheet's copy of the context. Apply stays disabled until a page reports a change. OK and Apply
 * call OnApply on each page that has been shown, in tab order, and Cancel closes without writing.
 */
#include "vdt/shell/ui/option_sheet.h"

#include "vdt/shell/messages.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

// m_context is declared before the pages, so it is copied first. Each page keeps a reference to
// this copy, which lives as long as the sheet.
COptionSheet::COptionSheet(const OptionSheetContext &context, QWidget *parent)
    : QDialog(parent), m_context(context), m_tabs(new QTabWidget(this)),
      m_buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this)),
      m_general(new COGeneralPage(m_context)), m_report(new COReportPage(m_context)),
      m_plot(new COPlotPage(m_context)), m_comm(new COCommPage(m_context))
{
    setWindowTitle(QString::fromLatin1(msg::kOptionsTitle));
    // The tab order fixes the indices SetActivePage takes: 0 General, 1 Report, 2 Spectra, 3
    // Communications. addTab gives each parentless page to the tab widget.
    m_tabs->addTab(m_general, QString::fromLatin1(msg::kGeneralTab));
    m_tabs->addTab(m_report, QString::fromLatin1(msg::kReportTab));
    m_tabs->addTab(m_plot, QString::fromLatin1(msg::kSpectraTab));
    m_tabs->addTab(m_comm, QString::fromLatin1(msg::kCommunicationsTab));

    applyButton()->setEnabled(false);
    for (COptionPage *page : {static_cast<COptionPage *>(m_general), static_cast<COptionPage *>(m_report),
                              static_cast<COptionPage *>(m_plot), static_cast<COptionPage *>(m_comm)})
        connect(page, &COptionPage::modified, this, [this] { applyButton()->setEnabled(true); });
    connect(m_buttons, &QDialogButtonBox::accepted, this, &COptionSheet::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &COptionSheet::reject);
    connect(applyButton(), &QPushButton::clicked, this, &COptionSheet::applyShownPages);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(m_buttons);
}

QPushButton *COptionSheet::applyButton() const
{
    return m_buttons->button(QDialogButtonBox::Apply);
}

void COptionSheet::SetActivePage(int index)
{
    m_tabs->setCurrentIndex(index);
}

void COptionSheet::applyShownPages()
{
    for (COptionPage *page : {static_cast<COptionPage *>(m_general), static_cast<COptionPage *>(m_report),
                              static_cast<COptionPage *>(m_plot), static_cast<COptionPage *>(m_comm)})
        if (page->isInitialised())
            page->OnApply();
    applyButton()->setEnabled(false);
}

void COptionSheet::accept()
{
    applyShownPages();
    QDialog::accept();
}
