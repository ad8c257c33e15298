#pragma once
// "User Mode Configuration": the equations of the analyzer's four user modes. The user loads
// the analyzer's calibration library (its sources and the element names of each base mode),
// types up to 16 equations, has them checked and coloured, keeps them in .eqn files, and
// sends them to, reads them from, or resets a user mode of the analyzer.
//
// The dialog maps its widgets onto CUserModeConfig and CUserModeTransfer: before each
// command the widgets' texts go to the model, afterwards the model's lists, fields, rows and
// colours come back to the widgets. It talks to the analyzer over the program's one port,
// which it connects when it opens and closes when it goes; when the analyzer goes away
// meanwhile, the buttons show the port closed once the window is used again. While a check
// or a transfer runs the window cannot be closed.

#include "common/prompter.h"
#include "vdt/calib/user_mode_config.h"
#include "vdt/calib/user_mode_transfer.h"
#include "vdt/calib/ui/serial_number_label.h"

#include <QDialog>

#include <array>
#include <functional>
#include <string>

class CColorRichEditCtrl;
class CSerialPort;
class FileChooser;
class InstrumentLink;
class Profile;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

class CUserModeConfigDlg : public QDialog {
    Q_OBJECT
public:
    // `startupFolder` holds elementNames.h; the file choosers are `files`.
    CUserModeConfigDlg(InstrumentLink &link, Profile &profile, Prompter &prompter, FileChooser &files,
                       const std::string &startupFolder, QWidget *parent = nullptr);
    // Closes the port, open or not.
    ~CUserModeConfigDlg() override;

    // Where the library chooser starts when no folder was stored yet.
    void setCalfileFolderDefault(const std::string &folder) { m_Config.setCalfileFolderDefault(folder); }

    CUserModeConfig &config() { return m_Config; }
    CUserModeTransfer &transfer() { return m_Transfer; }
    QPushButton *button(const char *objectName) const;
    CColorRichEditCtrl *row(int index) const { return m_Rows[std::size_t(index)]; }
    QComboBox *rowSources(int index) const { return m_RowSources[std::size_t(index)]; }
    QComboBox *modeList() const { return m_pModes; }
    QComboBox *baseModeList() const { return m_pBaseModes; }
    QComboBox *sourceList() const { return m_pSources; }
    QLineEdit *nameEdit() const { return m_pName; }
    QLineEdit *versionEdit() const { return m_pVersion; }
    QLineEdit *calFileDisplay() const { return m_pCalFile; }
    QLineEdit *eqnFileDisplay() const { return m_pEqnFile; }
    QPlainTextEdit *elementListDisplay() const { return m_pElementList; }
    QLabel *outputBar() const { return m_pOutputBar; }
    QCheckBox *noPopupsBox() const { return m_pNoPopups; }
    QProgressBar *verificationBar() const { return m_pVerificationBar; }
    QProgressBar *transmissionBar() const { return m_pTransmissionBar; }
    CSerialNumberLabel *serialNumber() const { return m_pSerialNumber; }
    bool busy() const { return m_nBusy > 0; }

public slots:
    void OnLoadDll();
    void OnLoadEqn();
    void OnSaveEqn();
    void OnSaveEqnAs();
    void OnVerify();
    void OnClear();
    void OnSendToAnalyzer();
    void OnGetFromAnalyzer();
    void OnResetMode();
    void OnConnect();
    void OnDisconnect();
    void OnSettings();
    // Done: keeps the popup choice.
    void accept() override;
    // The window closed (also Escape): the popup choice is not kept.
    void reject() override;

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // The prompter the model talks through: while a command runs, the widgets show the model
    // as it stands before a box comes up, so that the box is read beside what it speaks of
    // (the name and rows just read, not the ones before).
    class ShowingPrompter : public Prompter {
    public:
        ShowingPrompter(CUserModeConfigDlg &dialog, Prompter &boxes) : m_Dialog(dialog), m_Boxes(boxes) {}
        using Prompter::ask;
        PromptAnswer ask(const Prompt &prompt) override;

    private:
        CUserModeConfigDlg &m_Dialog;
        Prompter &m_Boxes;
    };

    void buildControls();
    // Runs a model step between the widgets' texts going in and the model coming back out.
    void run(const std::function<void()> &step);
    void syncToModel();
    void refreshFromModel();
    // The rows' texts, source lists and colours, and the output bar.
    void refreshRows();
    void onRowEdited(int row);
    void showConnection();
    void setTransferButtonsEnabled(bool enabled);

    InstrumentLink &m_Link;
    CSerialPort &m_Port;
    Profile &m_Profile;
    Prompter &m_Prompter;
    FileChooser &m_Files;
    ShowingPrompter m_ShowingPrompter;
    CUserModeConfig m_Config;
    CUserModeTransfer m_Transfer;

    std::array<CColorRichEditCtrl *, kEquationRows> m_Rows{};
    std::array<QComboBox *, kEquationRows> m_RowSources{};
    std::array<bool, kEquationRows> m_RowShowsColours{}; // the check's colours are on screen
    QComboBox *m_pModes = nullptr;
    QComboBox *m_pBaseModes = nullptr;
    QComboBox *m_pSources = nullptr;
    QLineEdit *m_pName = nullptr;
    QLineEdit *m_pVersion = nullptr;
    QLineEdit *m_pCalFile = nullptr;
    QLineEdit *m_pEqnFile = nullptr;
    QPlainTextEdit *m_pElementList = nullptr;
    QLabel *m_pOutputBar = nullptr;
    QCheckBox *m_pNoPopups = nullptr;
    QLabel *m_pVerificationLabel = nullptr;
    QProgressBar *m_pVerificationBar = nullptr;
    QLabel *m_pTransmissionLabel = nullptr;
    QProgressBar *m_pTransmissionBar = nullptr;
    CSerialNumberLabel *m_pSerialNumber = nullptr;
    QPushButton *m_pConnect = nullptr;
    QPushButton *m_pDisconnect = nullptr;
    QPushButton *m_pSend = nullptr;
    QPushButton *m_pGet = nullptr;
    QPushButton *m_pReset = nullptr;
    int m_nBusy = 0;
};
