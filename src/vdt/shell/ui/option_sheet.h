#pragma once
// "Options": VDT's settings on four pages (General, Report, Spectra, Communications).
// Modal; OK and Apply apply every page that has been shown, Cancel writes nothing.

#include "vdt/shell/ui/option_pages.h"

#include <QDialog>

class QDialogButtonBox;
class QPushButton;
class QTabWidget;

class COptionSheet : public QDialog {
    Q_OBJECT
public:
    COptionSheet(const OptionSheetContext &context, QWidget *parent = nullptr);

    void SetActivePage(int index);
    QTabWidget *tabs() const { return m_tabs; }
    QPushButton *applyButton() const;
    QDialogButtonBox *buttons() const { return m_buttons; }

    COGeneralPage *generalPage() const { return m_general; }
    COReportPage *reportPage() const { return m_report; }
    COPlotPage *plotPage() const { return m_plot; }
    COCommPage *commPage() const { return m_comm; }

    // What OK and Apply do: every page that has been shown writes its settings.
    void applyShownPages();

public slots:
    void accept() override;

private:
    OptionSheetContext m_context;
    QTabWidget *m_tabs;
    QDialogButtonBox *m_buttons;
    COGeneralPage *m_general;
    COReportPage *m_report;
    COPlotPage *m_plot;
    COCommPage *m_comm;
};
