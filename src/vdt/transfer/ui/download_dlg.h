#pragma once
// "Download Readings from XRF Analyzer": connects to the analyzer, lists the readings it
// holds with check boxes, and downloads the checked ones into a new reading file, which
// Done hands to the application so that it opens as reports.
//
// The dialog only maps widgets onto CReadingDownload. A download runs on the GUI thread
// with events processed between readings and inside every wait, so Abort stays live;
// while it runs every control but Abort is disabled and the window cannot be closed.

#include "vdt/framework/download_export.h"
#include "vdt/transfer/reading_download.h"

#include <QDialog>
#include <QTreeWidgetItem>

#include <array>
#include <functional>
#include <optional>
#include <string>

class CSerialPort;
class FileChooser;
class FileWindows;
class InstrumentLink;
class Profile;
class Prompter;
class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;

class CDownloadDlg : public QDialog {
    Q_OBJECT
public:
    CDownloadDlg(InstrumentLink &link, Profile &profile, Prompter &prompter, QWidget *parent = nullptr);
    ~CDownloadDlg() override;

    CReadingDownload &download() { return m_Download; }
    QTreeWidget *list() const { return m_pList; }
    QPushButton *button(const char *objectName) const;
    QCheckBox *filterBox(int filter) const { return m_Filters[static_cast<std::size_t>(filter)]; }
    QCheckBox *excelBox() const { return m_pExcel; }
    QLineEdit *folderEdit() const { return m_pFolder; }
    QLineEdit *fileNameEdit() const { return m_pFileName; }
    QProgressBar *progress() const { return m_pProgress; }
    QLabel *statusText() const { return m_pStatusText; }
    // The line under the bar that says how the last download ended.
    QLabel *downloadStatus() const { return m_pDownloadStatus; }
    bool busy() const { return m_bBusy; }
    // The file the last download finished completely; empty when none did.
    const std::string &downloadedFile() const { return m_strDownloaded; }

    // The windows that may show the file a download replaces (the overwrite question says
    // so; they show the new file afterwards).
    void setOpenWindows(FileWindows *windows) { m_Download.m_pOpenWindows = windows; }
    // Done hands the downloaded file over to this; by default the application's routing.
    void setFileOpener(std::function<void(const std::string &)> opener) { m_openFile = std::move(opener); }
    // Done has this write the downloaded file's workbook when the user asked for one;
    // nothing is exported without it.
    void setWorkbookExporter(DownloadExporter exporter) { m_exportWorkbook = std::move(exporter); }
    // The file "..." asks this chooser; by default the system's file dialog.
    void setFileChooser(FileChooser *files) { m_pFiles = files; }
    // Called between readings and while waiting for the analyzer; tests hook in here to
    // press Abort at a chosen moment.
    void setStepObserver(std::function<void()> observer) { m_stepObserver = std::move(observer); }

public slots:
    void OnConnect();
    void OnDisconnect();
    void OnSettings();
    void OnTest();
    void OnQueryReadings();
    void OnDownload();
    void OnAbort();
    void OnChooseFolder();
    void OnChooseFile();
    void accept() override;
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    // Coming back to the window (after the message of a device that hung up, say) shows
    // the port as it is now.
    void changeEvent(QEvent *event) override;

private:
    void buildControls();
    void showStatus();
    void showConnectionState();
    void showDownloadEnd(const DownloadResult &result);
    // The end of the last download, naming its workbook while the box is checked.
    void showDownloadEnd();
    void fillList();
    void onFilter(int filter, bool state);
    void onItemChanged(QTreeWidgetItem *item, int column);
    void onHeaderClicked(int column);
    void updateProgressRange();
    void setControlsEnabled(bool enabled);
    void pump();
    std::vector<std::uint16_t> checkedIdentifiers() const;

    InstrumentLink &m_Link;
    CSerialPort &m_Port;
    Profile &m_Profile;
    Prompter &m_Prompter;
    CReadingDownload m_Download;
    ReadingListSort m_Sort;

    QTreeWidget *m_pList = nullptr;
    QPushButton *m_pConnect = nullptr;
    QPushButton *m_pDisconnect = nullptr;
    QPushButton *m_pQuery = nullptr;
    QPushButton *m_pDownloadButton = nullptr;
    QPushButton *m_pSettings = nullptr;
    QPushButton *m_pTest = nullptr;
    QPushButton *m_pAbort = nullptr;
    QPushButton *m_pDone = nullptr;
    QPushButton *m_pFolderButton = nullptr;
    QPushButton *m_pFileButton = nullptr;
    std::array<QCheckBox *, kReadingFilterCount> m_Filters{};
    QCheckBox *m_pExcel = nullptr;
    QLineEdit *m_pFolder = nullptr;
    QLineEdit *m_pFileName = nullptr;
    QProgressBar *m_pProgress = nullptr;
    QLabel *m_pStatusText = nullptr;
    QLabel *m_pDownloadStatus = nullptr;
    QLabel *m_pStatusPicture = nullptr;

    bool m_bBusy = false;
    bool m_bChangingChecks = false;
    std::string m_strDownloaded;
    std::optional<DownloadResult> m_lastDownload;
    std::function<void(const std::string &)> m_openFile;
    DownloadExporter m_exportWorkbook;
    std::function<void()> m_stepObserver;
    FileChooser *m_pFiles = nullptr;
};
