#pragma once
// "Barcode": the remote control's data-field editor, a window of its own beside the main
// window (several may be open). It opens one existing .vdf file and shows its modes, the
// chosen mode's fields and the chosen field's entries in three lists; the level buttons
// choose what A (add), D (delete) and E (edit) act on; S saves the file back in place and
// U sends the chosen entry to the analyzer as if it had been typed. Closing it, also with
// Enter or Esc, asks to save changes first.

#include "vdtr/barcode_editor.h"

#include <QDialog>

#include <array>
#include <functional>
#include <string>

class FileChooser;
class Prompter;
class QComboBox;
class QPushButton;
class QRadioButton;

class CBarcodeDlg : public QDialog {
    Q_OBJECT
public:
    using SendText = std::function<bool(const std::string &)>;

    // Asks for the file ("Select File"); a new editor showing it, which deletes itself when
    // closed, or nothing when the user cancelled.
    static CBarcodeDlg *Open(QWidget *parent, Prompter &prompter, FileChooser &chooser, SendText sendText);

    CBarcodeEditor &editor() { return m_editor; }
    QComboBox *list(BarcodeLevel level) const { return m_lists[std::size_t(level)]; }
    QRadioButton *levelButton(BarcodeLevel level) const { return m_levels[std::size_t(level)]; }
    QPushButton *addButton() const { return m_pAdd; }
    QPushButton *saveButton() const { return m_pSave; }
    QPushButton *uploadButton() const { return m_pUpload; }
    QPushButton *deleteButton() const { return m_pDelete; }
    QPushButton *editButton() const { return m_pEdit; }

    // The way out that asks nothing (a signal): changes not saved are kept in a new file
    // beside the opened one (CBarcodeEditor::KeepChangesBeside), and the editor closes.
    void KeepChangesAndClose();

public slots:
    void accept() override;
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    CBarcodeDlg(QWidget *parent, Prompter &prompter, SendText sendText);

    BarcodeLevel level() const;
    void fillLists();
    void OnAdd();
    void OnSave();
    void OnUpload();
    void OnDelete();
    void OnEdit();

    Prompter &m_prompter;
    SendText m_sendText;
    CBarcodeEditor m_editor;
    std::array<QComboBox *, 3> m_lists{};
    std::array<QRadioButton *, 3> m_levels{};
    QPushButton *m_pAdd = nullptr;
    QPushButton *m_pSave = nullptr;
    QPushButton *m_pUpload = nullptr;
    QPushButton *m_pDelete = nullptr;
    QPushButton *m_pEdit = nullptr;
    bool m_filling = false;
    bool m_closingWithoutQuestion = false;
};
