/*
 * Builds four modal dialogs: a new library's type and name, an export path, a library made from a
 * custom element list, and a change to a library's element list. Each dialog leaves its result in
 * a member that the caller reads once exec returns. CSelectLibDlg and CCustomElementListDlg pass
 * the typed name and a library type to CVDTlApp::NewLibraryName, and store msg::kCancelName on
 * cancel. CTVExportDlg joins folder, name and extension into m_fullPath on accept.
 * CChangeElmListDlg must be given its list by SetElementList before it is first shown, fills its
 * picker on that first show, and then follows the picker's elementListChanged signal.
 */
#include "vdtl/ui/library_dialogs.h"

#include "common/paths.h"
#include "common/prompter.h"
#include "common/text.h"
#include "common/ui/dialog_buttons.h"
#include "common/ui/file_chooser.h"
#include "common/ui/folder_picker.h"
#include "common/ui/periodic_table_ctrl.h"
#include "common/ui/qt_text.h"
#include "common/ui/window_caption.h"
#include "vdtl/custom_element_lists.h"
#include "vdtl/messages.h"
#include "vdtl/vdtl_app.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// Cap on a typed library name, shared by CSelectLibDlg and CCustomElementListDlg.
constexpr int kNameEditLength = 27;
} // namespace

// --- Select Library Type ---

CSelectLibDlg::CSelectLibDlg(bool newLibrary, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SelectLibDlg"));
    setWindowTitle(QStringLiteral("Select Library Type "));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(newLibrary ? QStringLiteral("Select the type of library to create")
                                            : QStringLiteral("Select the library to download from the instrument"),
                                 this));
    m_types = new QButtonGroup(this);
    // Each button's id is its index in labels, and libraryType returns the checked id as the type,
    // so the order of labels fixes which id each type gets.
    const char *labels[] = {"Normal Library (*.alb)", "Additional Library (*.clb)", "DerorOviz Library (*.slb)"};
    for (int type = 0; type < 3; ++type) {
        auto *button = new QRadioButton(QString::fromLatin1(labels[type]), this);
        m_types->addButton(button, type);
        layout->addWidget(button);
    }
    m_types->button(kLibraryTypeNormal)->setChecked(true);
    auto *nameLabel = new QLabel(QStringLiteral("Set Name for New Library"), this);
    m_nameEdit = new QLineEdit(this);
    m_nameEdit->setMaxLength(kNameEditLength);
    layout->addWidget(nameLabel);
    layout->addWidget(m_nameEdit);
    // For a download the name row is hidden, but OK still reads it, so NewLibraryName then gets an
    // empty name.
    nameLabel->setVisible(newLibrary);
    m_nameEdit->setVisible(newLibrary);
    // A new library's name is typed first; the type keeps its default more often than not.
    if (newLibrary)
        m_nameEdit->setFocus();
    auto *buttons = new QHBoxLayout;
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    // Enter presses OK.
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    // The few short lines of a new library make the box narrower than its caption.
    fitCaption(*this);
    // The name is taken before accept, so name() is already set when exec returns.
    connect(m_ok, &QPushButton::clicked, this, [this] {
        takeName();
        QDialog::accept();
    });
    // QDialog::reject is called by its qualified name, which skips the override below; that
    // override would turn this into an accept. m_cancelled marks this button as the only way to
    // end in a cancel.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_cancelled = true;
        m_name = msg::kCancelName;
        QDialog::reject();
    });
}

int CSelectLibDlg::libraryType() const
{
    // QButtonGroup gives -1 when no button is checked, and Normal is used then.
    return m_types->checkedId() < 0 ? kLibraryTypeNormal : m_types->checkedId();
}

QRadioButton *CSelectLibDlg::typeButton(int type) const
{
    return qobject_cast<QRadioButton *>(m_types->button(type));
}

void CSelectLibDlg::takeName()
{
    // The trimmed field text and the chosen type are combined by NewLibraryName into the stored
    // name.
    m_name = CVDTlApp::NewLibraryName(trim(fromQString(m_nameEdit->text())), libraryType());
}

// Esc and the close box arrive here; unless Cancel was pressed, the dialog takes the name and ends
// as Accepted.
void CSelectLibDlg::reject()
{
    if (m_cancelled)
        return QDialog::reject();
    takeName();
    QDialog::accept();
}

// --- Export ---

CTVExportDlg::CTVExportDlg(const std::string &extension, QWidget *parent) : QDialog(parent), m_extension(extension)
{
    setObjectName(QStringLiteral("ExportDlg"));
    setWindowTitle(QStringLiteral("Export "));
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Please specify output filename"), this), 0, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Filename : "), this), 1, 0);
    m_fileName = new QLineEdit(QStringLiteral("test"), this);
    grid->addWidget(m_fileName, 1, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Location : "), this), 2, 0);
    // The folder field starts at the home folder, decoded from the local file-name encoding; the
    // name starts as "test".
    m_location = new QLineEdit(QFile::decodeName(homeFolder().c_str()), this);
    grid->addWidget(m_location, 2, 1);
    auto *browse = new QPushButton(QStringLiteral("..."), this);
    browse->setObjectName(QStringLiteral("BrowseButton"));
    browse->setMaximumWidth(30);
    grid->addWidget(browse, 2, 2);
    auto *buttons = okCancelButtons(this);
    grid->addWidget(buttons, 3, 0, 1, 3);
    grid->setColumnMinimumWidth(1, 280);
    connect(browse, &QPushButton::clicked, this, [this] {
        QString folder;
        const QString start = m_location->text();
        // The chosen folder replaces the field only when BrowseForFolder returns true; the browser
        // opens at the folder currently typed.
        if (BrowseForFolder(folder, QStringLiteral("Select the folder."), this, nullptr, &start))
            m_location->setText(folder);
    });
}

std::string CTVExportDlg::composePath(const std::string &location, const std::string &fileName,
                                      const std::string &extension)
{
    // Trailing slashes are dropped so that exactly one separates folder and name. For example,
    // location "/tmp/out//", name "data" and extension ".csv" give "/tmp/out/data.csv". An empty
    // location, or "/" alone, gives "/data.csv". The extension is appended as given, with no dot
    // added.
    std::string folder = trim(location);
    while (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    return folder + "/" + trim(fileName) + extension;
}

void CTVExportDlg::accept()
{
    // encodeName turns both fields into the local file-name encoding before they are joined.
    m_fullPath = composePath(QFile::encodeName(m_location->text()).toStdString(),
                             QFile::encodeName(m_fileName->text()).toStdString(), m_extension);
    QDialog::accept();
}

// --- Create Library from custom element list ---

CCustomElementListDlg::CCustomElementListDlg(CCustomElementLists &lists, Prompter &prompter, FileChooser &files,
                                             QWidget *parent)
    : QDialog(parent), m_lists(lists), m_prompter(prompter), m_files(files)
{
    setObjectName(QStringLiteral("CustomElementListDlg"));
    setWindowTitle(QStringLiteral("Create Library from custom element list"));
    auto *layout = new QVBoxLayout(this);

    auto *modeGroup = new QGroupBox(QStringLiteral("Select element list for specific mode"), this);
    auto *modeLayout = new QHBoxLayout(modeGroup);
    m_modes = new QButtonGroup(this);
    const char *labels[] = {"Precious Metals", "Alloy", "FP Bulk", "Plastic"};
    // labels holds four names and is indexed by mode, so kCustomModeCount must be at most four. No
    // button starts checked, so mode() is -1 until one is chosen.
    for (int mode = 0; mode < kCustomModeCount; ++mode) {
        auto *button = new QRadioButton(QString::fromLatin1(labels[mode]), modeGroup);
        m_modes->addButton(button, mode);
        modeLayout->addWidget(button);
    }
    layout->addWidget(modeGroup);

    auto *fileGroup = new QGroupBox(QStringLiteral("Specify DLL file with custom element list"), this);
    auto *fileLayout = new QHBoxLayout(fileGroup);
    m_path = new QLineEdit(fileGroup);
    auto *browse = new QPushButton(QStringLiteral("Browse..."), fileGroup);
    browse->setObjectName(QStringLiteral("BrowseButton"));
    fileLayout->addWidget(m_path, 1);
    fileLayout->addWidget(browse);
    layout->addWidget(fileGroup);
    connect(browse, &QPushButton::clicked, this, [this] {
        FileDialogRequest request;
        request.fileName = QFile::encodeName(m_path->text()).toStdString();
        request.filters = {QStringLiteral("DLL files (*.dll *.so)"), QStringLiteral("All Files (*)")};
        // The file dialog starts from the typed path, and the field changes only when openFile
        // returns a path.
        if (const auto path = m_files.openFile(this, request))
            m_path->setText(QFile::decodeName(path->c_str()));
    });

    m_getList = new QPushButton(QStringLiteral("Get Element List"), this);
    layout->addWidget(m_getList);
    connect(m_getList, &QPushButton::clicked, this, &CCustomElementListDlg::getElementList);

    auto *listGroup = new QGroupBox(QStringLiteral("Loaded Custom Element List"), this);
    auto *listLayout = new QVBoxLayout(listGroup);
    m_listText = new QLabel(listGroup);
    m_listText->setWordWrap(true);
    m_listText->setMinimumHeight(40);
    m_listText->setEnabled(false);
    listLayout->addWidget(m_listText);
    layout->addWidget(listGroup);

    auto *nameGroup = new QGroupBox(QStringLiteral("Enter name for new CLB library with custom element list"), this);
    auto *nameLayout = new QVBoxLayout(nameGroup);
    m_nameEdit = new QLineEdit(nameGroup);
    m_nameEdit->setMaxLength(kNameEditLength);
    nameLayout->addWidget(m_nameEdit);
    layout->addWidget(nameGroup);

    auto *buttons = okCancelButtons(this);
    layout->addWidget(buttons);
}

int CCustomElementListDlg::mode() const
{
    return m_modes->checkedId();
}

QRadioButton *CCustomElementListDlg::modeButton(int mode) const
{
    return qobject_cast<QRadioButton *>(m_modes->button(mode));
}

void CCustomElementListDlg::getElementList()
{
    const std::string path = QFile::encodeName(m_path->text()).toStdString();
    // The empty path is reported first, then a missing mode; the list is loaded only when both are
    // given.
    if (path.empty())
        m_prompter.show(PromptIcon::None, msg::kNoFilenameSpecified);
    else if (mode() < 0)
        m_prompter.show(PromptIcon::Warning, msg::kNoModeSelected);
    else
        m_lists.LoadCustomElementList(path, mode(), m_prompter);
    // The list box starts greyed and is enabled on the first press, whether or not the load ran.
    m_listText->setEnabled(true);
    std::vector<std::string> symbols;
    // The text shows whatever list the mode holds now, so a list loaded earlier for that mode
    // still appears after a failed or skipped load. With no mode chosen the box goes blank. Each
    // symbol is followed by one space.
    if (mode() >= 0)
        m_lists.GetModeList(mode(), symbols);
    std::string text;
    for (const auto &s : symbols)
        text += s + " ";
    m_listText->setText(toQString(text));
}

void CCustomElementListDlg::accept()
{
    // A library needs a mode to take its elements from.
    if (mode() < 0) {
        m_prompter.show(PromptIcon::Warning, msg::kNoModeSelected);
        return;
    }
    // The type is always Additional, the CLB library named in the name group's caption.
    m_name = CVDTlApp::NewLibraryName(trim(fromQString(m_nameEdit->text())), kLibraryTypeAdditional);
    QDialog::accept();
}

void CCustomElementListDlg::reject()
{
    // Cancel, Esc and the close box all end here with the cancel name.
    m_name = msg::kCancelName;
    QDialog::reject();
}

// --- Change Element List ---

CChangeElmListDlg::CChangeElmListDlg(Prompter &prompter, QWidget *parent) : QDialog(parent), m_prompter(prompter)
{
    setObjectName(QStringLiteral("ChangeElmListDlg"));
    setWindowTitle(QStringLiteral("Change Element List"));
    auto *layout = new QVBoxLayout(this);
    auto *modeGroup = new QGroupBox(QStringLiteral("Change Element List"), this);
    auto *modeLayout = new QHBoxLayout(modeGroup);
    m_add = new QRadioButton(QStringLiteral("Add Elements"), modeGroup);
    m_remove = new QRadioButton(QStringLiteral("Remove Elements."), modeGroup);
    modeLayout->addWidget(m_add);
    modeLayout->addWidget(m_remove);
    layout->addWidget(modeGroup);

    auto *pickerGroup = new QGroupBox(QStringLiteral("Select Elements To Add In The Current Element List"), this);
    auto *pickerLayout = new QVBoxLayout(pickerGroup);
    m_picker = new CPeriodicTableCtrl(PeriodicVariant::AlloyLibrary, pickerGroup);
    m_picker->setMinimumSize(600, 270);
    pickerLayout->addWidget(m_picker);
    layout->addWidget(pickerGroup, 1);

    m_listGroup = new QGroupBox(QStringLiteral("Current Element List For Library"), this);
    auto *listLayout = new QGridLayout(m_listGroup);
    m_listText = new QLabel(m_listGroup);
    m_listText->setWordWrap(true);
    m_listText->setMinimumHeight(40);
    m_count = new QLineEdit(m_listGroup);
    m_count->setReadOnly(true);
    m_count->setMaximumWidth(60);
    listLayout->addWidget(m_listText, 0, 0, 2, 1);
    listLayout->addWidget(new QLabel(QStringLiteral("# of Elements"), m_listGroup), 0, 1);
    listLayout->addWidget(m_count, 1, 1);
    listLayout->setColumnStretch(0, 1);
    layout->addWidget(m_listGroup);

    auto *buttons = okCancelButtons(this);
    layout->addWidget(buttons);
    // Neither radio button is checked until the first show, which picks Add.
    connect(m_add, &QRadioButton::clicked, this, [this] { m_picker->SetAddMode(true); });
    connect(m_remove, &QRadioButton::clicked, this, [this] { m_picker->SetAddMode(false); });
    // Each change made in the picker replaces m_list through UpdateElementList.
    connect(m_picker, &CPeriodicTableCtrl::elementListChanged, this, &CChangeElmListDlg::UpdateElementList);
    connect(m_picker, &CPeriodicTableCtrl::listMessage, this,
            [this](const QString &text) { m_prompter.show(PromptIcon::None, fromQString(text)); });
}

void CChangeElmListDlg::SetElementList(const std::vector<std::string> &names, const std::string &libraryName)
{
    // Appends rather than replaces, so two calls join both lists. It must come before the first
    // show, because showEvent reads m_list only once.
    m_list.insert(m_list.end(), names.begin(), names.end());
    m_libraryName = libraryName;
}

void CChangeElmListDlg::showEvent(QShowEvent *event)
{
    // Runs on the first show only, so a hidden and reshown dialog keeps the picker's state. Add
    // mode is set on the picker before it receives the list.
    if (!m_initialised) {
        m_initialised = true;
        std::string text;
        for (const auto &name : m_list)
            text += name + "   ";
        m_listText->setText(toQString(text));
        m_listGroup->setTitle(toQString(formatText("Current Element List for Library %s", m_libraryName.c_str())));
        m_add->setChecked(true);
        m_picker->SetAddMode(true);
        // The count is the value returned by the picker's SetElementList, not m_list's size.
        m_count->setText(QString::number(m_picker->SetElementList(m_list)));
    }
    QDialog::showEvent(event);
}

void CChangeElmListDlg::UpdateElementList(const std::vector<std::string> &list)
{
    // m_list is replaced whole, so GetElementList after exec returns the picker's last list, and
    // the count then comes from its size.
    m_list = list;
    std::string text;
    for (const auto &name : m_list)
        text += name + "      ";
    m_listText->setText(toQString(text));
    m_count->setText(QString::number(static_cast<int>(m_list.size())));
}
