#pragma once
// "Report Properties": a sheet with one page, "General ", that shows what the header of
// the report's file says: the analyzer's serial number and software version, the file's
// name, version and download date, and how many readings it holds. Nothing is edited.

#include "vdt/report/report_properties.h"

#include <QDialog>
#include <QWidget>

class Prompter;
class QLabel;
class QTabWidget;

class CRPGeneralPage : public QWidget {
    Q_OBJECT
public:
    CRPGeneralPage(const ReportPropertiesInfo &info, const std::string &path, QWidget *parent = nullptr);

    QLabel *serialNo() const { return m_serialNo; }
    QLabel *fileName() const { return m_fileName; }
    QLabel *fileVersion() const { return m_fileVersion; }
    QLabel *downloadDate() const { return m_downloadDate; }
    QLabel *totalReadings() const { return m_totalReadings; }
    QLabel *cpuVersion() const { return m_cpuVersion; }

private:
    QLabel *m_serialNo;
    QLabel *m_fileName;
    QLabel *m_fileVersion;
    QLabel *m_downloadDate;
    QLabel *m_totalReadings;
    QLabel *m_cpuVersion;
};

class CReportPropertiesSheet : public QDialog {
    Q_OBJECT
public:
    CReportPropertiesSheet(const ReportPropertiesInfo &info, const std::string &path, QWidget *parent = nullptr);
    CRPGeneralPage *generalPage() const { return m_general; }
    QTabWidget *tabs() const { return m_tabs; }

private:
    QTabWidget *m_tabs;
    CRPGeneralPage *m_general;
};

// The Properties command: reads the file's header and shows the sheet, modal; a file
// that cannot be read or has another version gets its message instead.
void ShowReportProperties(QWidget *owner, const std::string &path, Prompter &prompter);
