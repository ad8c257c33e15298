#pragma once
// Tools > Customize...: the "Customize" sheet in which the user sets up the printouts.
// "Certificate Print" edits the certificate settings; " Report Print " (only while a
// report window is active) edits the report-print settings and the header and footer
// texts kept in that report's reading file. Each page loads its values when it is first
// shown; OK and Apply write the pages that were shown, Cancel writes nothing further.

#include <QDialog>

class CReportDoc;
class FileChooser;
class Profile;
class QAbstractButton;
class QCheckBox;
class QDialogButtonBox;
class QLineEdit;
class QMdiArea;
class QRadioButton;
class QSpinBox;
class QTabWidget;

// The logo file box with its "..." (choose a bitmap) and "C" (clear) buttons and the
// "Print Logo" check box, which both pages have.
class LogoFileChoice : public QObject {
    Q_OBJECT
public:
    LogoFileChoice(FileChooser &files, QWidget *page);
    QLineEdit *file() const { return m_file; }
    QCheckBox *printLogo() const { return m_printLogo; }
    QAbstractButton *browse() const { return m_browse; }
    QAbstractButton *clear() const { return m_clear; }
    QWidget *box() const { return m_box; }

signals:
    void modified();

private:
    FileChooser &m_files;
    QWidget *m_page;
    QWidget *m_box;
    QLineEdit *m_file;
    QAbstractButton *m_browse;
    QAbstractButton *m_clear;
    QCheckBox *m_printLogo;
};

class CCustPrintPage : public QWidget {
    Q_OBJECT
public:
    CCustPrintPage(Profile &profile, FileChooser &files, QWidget *parent = nullptr);
    void LoadSettings();
    void SaveSettings();
    bool OnApply();
    bool loaded() const { return m_loaded; }

signals:
    void modified();

private:
    Profile &m_profile;
    bool m_loaded = false;
    LogoFileChoice *m_logo;
    QRadioButton *m_alignLogo[3];
    QRadioButton *m_alignText[3];
    QLineEdit *m_lines[3];
    QCheckBox *m_printCompanyInfo;
    QLineEdit *m_heading;
    QLineEdit *m_supervisedBy;
    QCheckBox *m_printHeading;
    QCheckBox *m_printReviewedBy;
    QSpinBox *m_fontSize;
};

class CCustReportPage : public QWidget {
    Q_OBJECT
public:
    CCustReportPage(Profile &profile, FileChooser &files, CReportDoc *document, QWidget *parent = nullptr);
    void LoadSettings();
    // Writes the settings and the header and footer; false when the file could not be
    // written (the user has been told).
    bool OnApply();
    bool loaded() const { return m_loaded; }
    CReportDoc *GetActiveReportDoc() const { return m_document; }

signals:
    void modified();

private:
    void ShowHeaderFooter();
    bool StoreHeaderFooter();

    Profile &m_profile;
    CReportDoc *m_document;
    bool m_loaded = false;
    LogoFileChoice *m_logo;
    QLineEdit *m_lines[3];
    QCheckBox *m_printCompanyInfo;
    QSpinBox *m_companyFontSize;
    QLineEdit *m_header;
    QLineEdit *m_footer;
    QSpinBox *m_headerFontSize;
    QCheckBox *m_printHeader;
    QCheckBox *m_printFooter;
};

class CCustomizeSheet : public QDialog {
    Q_OBJECT
public:
    // activeReport: the document of the active report window, or null (the report page
    // is then left out).
    CCustomizeSheet(const QString &caption, Profile &profile, FileChooser &files, CReportDoc *activeReport,
                    QWidget *parent = nullptr, int selectPage = 0);

    // The document of the workspace's active window when it is a report window.
    static CReportDoc *GetActiveReportDoc(QMdiArea &workspace);
    static bool IsReportViewActive(QMdiArea &workspace) { return GetActiveReportDoc(workspace) != nullptr; }

    QTabWidget *tabs() const { return m_tabs; }
    CCustPrintPage *certificatePage() const { return m_certificatePage; }
    CCustReportPage *reportPage() const { return m_reportPage; }
    QDialogButtonBox *buttons() const { return m_buttons; }

    // Writes every page that was shown; false keeps the sheet open.
    bool apply();

public slots:
    void accept() override;

private:
    void pageShown(int index);

    QTabWidget *m_tabs;
    CCustPrintPage *m_certificatePage;
    CCustReportPage *m_reportPage = nullptr;
    QDialogButtonBox *m_buttons;
};
