/*
 * Builds the editor window over a CBarcodeEditor. Three level radio buttons are each paired with a
 * combo list, and five icon buttons are wired to the editor's add, save, upload, delete and
 * rename. A change in the mode or field list selects that item in the editor and then rebuilds all
 * three lists from the editor's state through fillLists. Closing always goes through closeEvent,
 * which asks the editor's QueryClose unless KeepChangesAndClose has set the flag that skips it.
 */
#include "vdtr/ui/barcode_dlg.h"

#include "common/ui/file_chooser.h"
#include "common/ui/qt_text.h"
#include "readings/ui/vdf_small_dialogs.h"
#include "vdtr/messages.h"
#include "vdtr/ui/skin_art.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr int kListWidth = 260;

// The index into this array is also the BarcodeLevel value (level() casts it), the grid row and
// the index into m_lists.
const char *const kLevelNames[] = {msg::kModeLevel, msg::kFieldLevel, msg::kEntryLevel};

} // namespace

CBarcodeDlg *CBarcodeDlg::Open(QWidget *parent, Prompter &prompter, FileChooser &chooser, SendText sendText)
{
    FileDialogRequest request;
    request.title = QString::fromLatin1(msg::kSelectFile);
    request.filters = {QString::fromLatin1(msg::kVdfFilesFilter)};
    const auto path = chooser.openFile(parent, request);
    // If the file choice is cancelled, no dialog is created at all.
    if (!path)
        return nullptr;
    auto *dialog = new CBarcodeDlg(parent, prompter, std::move(sendText));
    // The file is loaded before fillLists so the lists open on its contents. WA_DeleteOnClose
    // frees the dialog when it closes, so the returned pointer dies with the window.
    dialog->m_editor.Load(*path);
    dialog->fillLists();
    dialog->show();
    return dialog;
}

CBarcodeDlg::CBarcodeDlg(QWidget *parent, Prompter &prompter, SendText sendText)
    : QDialog(parent), m_prompter(prompter), m_sendText(std::move(sendText)), m_editor(prompter)
{
    setObjectName(QStringLiteral("CBarcodeDlg"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromLatin1(msg::kBarcode));
    setWindowIcon(toolPicture(ToolImage::Barcode));
    setModal(false);

    auto *grid = new QGridLayout;
    for (int i = 0; i < 3; ++i) {
        auto *radio = new QRadioButton(QString::fromLatin1(kLevelNames[i]), this);
        // White on olive, as the levels have always been shown; the round mark is drawn
        // white as well (filled for the chosen level), or it could not be told on the olive.
        radio->setAutoFillBackground(true);
        radio->setStyleSheet(QStringLiteral(
            "QRadioButton { color: white; background-color: rgb(128, 128, 64); padding: 2px 6px; }"
            "QRadioButton::indicator { width: 10px; height: 10px; border: 2px solid white; border-radius: 7px;"
            " background-color: rgb(128, 128, 64); }"
            "QRadioButton::indicator:checked { background-color: white; }"));
        auto *combo = new QComboBox(this);
        // The level's name in lower case becomes the combo's object name, which lets the list be
        // found by name.
        combo->setObjectName(QString::fromLatin1(kLevelNames[i]).toLower());
        combo->setMinimumWidth(kListWidth);
        m_levels[std::size_t(i)] = radio;
        m_lists[std::size_t(i)] = combo;
        grid->addWidget(radio, i, 0);
        grid->addWidget(combo, i, 1);
    }
    // Mode starts checked. The radios share one parent, so Qt's auto-exclusivity keeps at most one
    // of them checked.
    m_levels[0]->setChecked(true);

    auto makeButton = [this](char letter, const char *tip) {
        auto *button = new QPushButton(this);
        button->setIcon(QIcon(editorButtonPicture(letter)));
        button->setIconSize(QSize(24, 24));
        button->setFixedSize(34, 32);
        button->setToolTip(QString::fromLatin1(tip));
        button->setAutoDefault(false);
        return button;
    };
    m_pAdd = makeButton('A', msg::kAddButtonTip);
    m_pSave = makeButton('S', msg::kSaveButtonTip);
    m_pUpload = makeButton('U', msg::kUploadButtonTip);
    m_pDelete = makeButton('D', msg::kDeleteButtonTip);
    m_pEdit = makeButton('E', msg::kEditButtonTip);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *button : {m_pAdd, m_pSave, m_pUpload, m_pDelete, m_pEdit})
        buttons->addWidget(button);
    buttons->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    connect(m_pAdd, &QPushButton::clicked, this, &CBarcodeDlg::OnAdd);
    connect(m_pSave, &QPushButton::clicked, this, &CBarcodeDlg::OnSave);
    connect(m_pUpload, &QPushButton::clicked, this, &CBarcodeDlg::OnUpload);
    connect(m_pDelete, &QPushButton::clicked, this, &CBarcodeDlg::OnDelete);
    connect(m_pEdit, &QPushButton::clicked, this, &CBarcodeDlg::OnEdit);
    // A new mode changes which fields and entries exist, so the lists are refilled. m_filling
    // stops the refill's own index changes from coming back here.
    connect(m_lists[0], &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_filling) {
            m_editor.SelectMode(index);
            fillLists();
        }
    });
    connect(m_lists[1], &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_filling) {
            m_editor.SelectField(index);
            fillLists();
        }
    });
    // No refill on an entry change: no other list depends on the chosen entry.
    connect(m_lists[2], &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_filling)
            m_editor.SelectEntry(index);
    });
}

BarcodeLevel CBarcodeDlg::level() const
{
    for (int i = 0; i < 3; ++i) {
        if (m_levels[std::size_t(i)]->isChecked())
            return BarcodeLevel(i);
    }
    // Mode is the fallback if no radio is checked.
    return BarcodeLevel::Mode;
}

void CBarcodeDlg::fillLists()
{
    // This flag is raised for the whole refill, because clear, addItem and setCurrentIndex all
    // emit currentIndexChanged.
    m_filling = true;
    auto fill = [](QComboBox *combo, int level, const std::vector<std::string> &names, int chosen) {
        combo->clear();
        const QIcon icon(editorLevelIcon(level));
        for (const auto &name : names)
            combo->addItem(icon, toQString(name));
        combo->setCurrentIndex(chosen);
    };
    std::vector<std::string> names;
    for (const auto &mode : m_editor.modes())
        names.push_back(mode->name);
    fill(m_lists[0], 0, names, m_editor.modeIndex());
    names.clear();
    // fields() can return null; the field list is then emptied, and so is the entry list below.
    if (const auto *fields = m_editor.fields()) {
        for (const auto &field : *fields)
            names.push_back(field->name);
    }
    fill(m_lists[1], 1, names, m_editor.fieldIndex());
    names.clear();
    if (const auto *entries = m_editor.entries()) {
        for (const auto &entry : *entries)
            names.push_back(entry->text);
    }
    fill(m_lists[2], 2, names, m_editor.entryIndex());
    m_filling = false;
}

void CBarcodeDlg::OnAdd()
{
    const BarcodeLevel at = level();
    if (at == BarcodeLevel::Mode) {
        // A mode is picked from a dialog given the existing modes, while fields and entries are
        // typed in as free text. The lists are refilled only when the editor reports that it added
        // the item.
        CSelectModeDlg dialog(&m_editor.modes(), this);
        if (dialog.exec() == QDialog::Accepted && m_editor.AddMode(dialog.m_strMode))
            fillLists();
        return;
    }
    CEnterText dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const bool added = at == BarcodeLevel::Field ? m_editor.AddField(dialog.m_strText)
                                                 : m_editor.AddEntry(dialog.m_strText);
    if (added)
        fillLists();
}

void CBarcodeDlg::OnSave()
{
    m_editor.Save();
}

void CBarcodeDlg::OnUpload()
{
    m_editor.Upload(m_sendText);
}

void CBarcodeDlg::OnDelete()
{
    if (m_editor.Delete(level()))
        fillLists();
}

void CBarcodeDlg::OnEdit()
{
    const BarcodeLevel at = level();
    if (at == BarcodeLevel::Mode) {
        // At the mode level no text is asked for: Rename gets an empty string and the lists are
        // not refilled.
        m_editor.Rename(at, {});
        return;
    }
    CEnterText dialog(this);
    if (dialog.exec() == QDialog::Accepted && m_editor.Rename(at, dialog.m_strText))
        fillLists();
}

// Enter and Esc leave the editor the way its close box does, with the question about
// unsaved changes.
void CBarcodeDlg::accept()
{
    close();
}

void CBarcodeDlg::reject()
{
    close();
}

void CBarcodeDlg::keyPressEvent(QKeyEvent *event)
{
    // Only a plain or keypad Enter closes the window; Enter with other modifiers goes to QDialog.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            close();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

void CBarcodeDlg::KeepChangesAndClose()
{
    m_editor.KeepChangesBeside();
    // The flag is set before close() so that closeEvent lets the window go without calling
    // QueryClose.
    m_closingWithoutQuestion = true;
    close();
}

void CBarcodeDlg::closeEvent(QCloseEvent *event)
{
    // If QueryClose answers false, the close is ignored and the window stays open.
    if (!m_closingWithoutQuestion && !m_editor.QueryClose()) {
        event->ignore();
        return;
    }
    event->accept();
}
