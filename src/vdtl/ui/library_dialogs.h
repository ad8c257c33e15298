#pragma once
// The editor's small dialogs: the library type and name of a new library (or of a
// download), the export file, the library from a custom element list, and the change of a
// library's element list with the periodic-table picker.

#include <QDialog>

#include <string>
#include <vector>

class CCustomElementLists;
class CPeriodicTableCtrl;
class FileChooser;
class Prompter;
class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// "Select Library Type ": OK, Esc and the close box all give the typed name with the type's
// extension; only Cancel gives "cancel".
class CSelectLibDlg : public QDialog {
    Q_OBJECT
public:
    CSelectLibDlg(bool newLibrary, QWidget *parent = nullptr);
    int libraryType() const;
    const std::string &name() const { return m_name; }
    QLineEdit *nameEdit() const { return m_nameEdit; }
    QRadioButton *typeButton(int type) const;
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

    void reject() override;   // Esc and the close box end the dialog as OK does

private:
    void takeName();
    QButtonGroup *m_types;
    QLineEdit *m_nameEdit;
    QPushButton *m_ok;
    QPushButton *m_cancel;
    std::string m_name;
    bool m_cancelled = false;
};

// "Export ": a file name and a folder; the result is the folder, one '/', the name and
// the extension.
class CTVExportDlg : public QDialog {
    Q_OBJECT
public:
    CTVExportDlg(const std::string &extension, QWidget *parent = nullptr);
    const std::string &fullPath() const { return m_fullPath; }
    QLineEdit *fileNameEdit() const { return m_fileName; }
    QLineEdit *locationEdit() const { return m_location; }

    static std::string composePath(const std::string &location, const std::string &fileName,
                                   const std::string &extension);

    void accept() override;

private:
    std::string m_extension;
    std::string m_fullPath;
    QLineEdit *m_fileName;
    QLineEdit *m_location;
};

// "Create Library from custom element list".
class CCustomElementListDlg : public QDialog {
    Q_OBJECT
public:
    CCustomElementListDlg(CCustomElementLists &lists, Prompter &prompter, FileChooser &files, QWidget *parent = nullptr);
    int mode() const;
    const std::string &name() const { return m_name; }
    QLineEdit *pathEdit() const { return m_path; }
    QLineEdit *nameEdit() const { return m_nameEdit; }
    QRadioButton *modeButton(int mode) const;
    QPushButton *getListButton() const { return m_getList; }
    QLabel *listText() const { return m_listText; }

    void accept() override;
    void reject() override;

private:
    void getElementList();
    CCustomElementLists &m_lists;
    Prompter &m_prompter;
    FileChooser &m_files;
    QButtonGroup *m_modes;
    QLineEdit *m_path;
    QPushButton *m_getList;
    QLabel *m_listText;
    QLineEdit *m_nameEdit;
    std::string m_name;
};

// "Change Element List": the picker with an add and a remove mode, the current list and
// its count.
class CChangeElmListDlg : public QDialog {
    Q_OBJECT
public:
    explicit CChangeElmListDlg(Prompter &prompter, QWidget *parent = nullptr);
    void SetElementList(const std::vector<std::string> &names, const std::string &libraryName);
    std::vector<std::string> GetElementList() const { return m_list; }
    CPeriodicTableCtrl *picker() const { return m_picker; }
    QLabel *listText() const { return m_listText; }
    QLineEdit *countField() const { return m_count; }
    QRadioButton *removeButton() const { return m_remove; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void UpdateElementList(const std::vector<std::string> &list);
    Prompter &m_prompter;
    CPeriodicTableCtrl *m_picker;
    QGroupBox *m_listGroup;
    QLabel *m_listText;
    QLineEdit *m_count;
    QRadioButton *m_add;
    QRadioButton *m_remove;
    std::vector<std::string> m_list;
    std::string m_libraryName;
    bool m_initialised = false;
};
