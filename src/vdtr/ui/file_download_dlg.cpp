/*
 * Splits the given path into a folder and a file name and fills the two edits and two check boxes
 * from the VDTR profile. The file "..." button replaces both edits from a save-file chooser, while
 * the folder "..." button replaces only the folder from a folder picker. On OK, accept passes the
 * four values to StoreDownloadChoice, which writes them to both profiles and returns the path kept
 * in m_strPath. Text and std::string paths are converted with QFile's file-name encoding in both
 * directions, so names outside Latin-1 survive the round trip.
 */
#include "vdtr/ui/file_download_dlg.h"

#include "common/ui/file_chooser.h"
#include "common/ui/folder_picker.h"
#include "vdtr/download_settings.h"
#include "vdtr/messages.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString fromPath(const std::string &path)
{
    // decodeName and encodeName use the local file-name encoding, which makes fromPath and toPath
    // inverses of each other.
    return QFile::decodeName(QByteArray::fromStdString(path));
}

std::string toPath(const QString &text)
{
    return QFile::encodeName(text).toStdString();
}

} // namespace

CFileDownloadDlg::CFileDownloadDlg(const std::string &path, Profile &vdtrProfile, Profile &vdtProfile,
                                   FileChooser &chooser, QWidget *parent)
    : QDialog(parent), m_vdtrProfile(vdtrProfile), m_vdtProfile(vdtProfile), m_chooser(chooser)
{
    setObjectName(QStringLiteral("CFileDownloadDlg"));
    setWindowTitle(QString::fromLatin1(msg::kFileDialogCaption));
    std::string folder;
    std::string name;
    SplitDownloadPath(path, folder, name);

    // Created in the order the keyboard goes through them: the file first.
    m_pFile = new QLineEdit(fromPath(name), this);
    m_pFile->setObjectName(QStringLiteral("file"));
    m_pBrowseFile = new QPushButton(QStringLiteral("..."), this);
    m_pFolder = new QLineEdit(fromPath(folder), this);
    m_pFolder->setObjectName(QStringLiteral("folder"));
    m_pBrowseFolder = new QPushButton(QStringLiteral("..."), this);
    for (QPushButton *button : {m_pBrowseFolder, m_pBrowseFile}) {
        // With autoDefault off, pressing Enter in an edit reaches the button box's OK instead of a
        // "..." button.
        button->setAutoDefault(false);
        // Each button is just wide enough for "..." plus 24 pixels of padding.
        button->setFixedWidth(button->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 24);
    }
    m_pShowDialog = new QCheckBox(QString::fromLatin1(msg::kAlwaysShowFileDialog), this);
    m_pShowDialog->setChecked(ShowFileDownloadDialog(vdtrProfile));
    m_pSaveToCsv = new QCheckBox(QString::fromLatin1(msg::kSaveToCsvAsWell), this);
    m_pSaveToCsv->setChecked(SaveToCsv(vdtrProfile));

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QString::fromLatin1(msg::kSelectedFile), this), 0, 0);
    grid->addWidget(m_pFile, 0, 1);
    grid->addWidget(m_pBrowseFile, 0, 2);
    grid->addWidget(new QLabel(QString::fromLatin1(msg::kDestFolder), this), 1, 0);
    grid->addWidget(m_pFolder, 1, 1);
    grid->addWidget(m_pBrowseFolder, 1, 2);
    grid->setColumnMinimumWidth(1, 320);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(m_pShowDialog);
    layout->addWidget(m_pSaveToCsv);
    layout->addWidget(buttons);

    connect(m_pBrowseFile, &QPushButton::clicked, this, &CFileDownloadDlg::OnBrowseFile);
    connect(m_pBrowseFolder, &QPushButton::clicked, this, &CFileDownloadDlg::OnBrowseFolder);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void CFileDownloadDlg::OnBrowseFile()
{
    FileDialogRequest request;
    request.title = QString::fromLatin1(msg::kSelectFile);
    // The chooser opens on the folder and name currently typed, even if they do not exist yet.
    request.folder = toPath(m_pFolder->text());
    request.fileName = toPath(m_pFile->text());
    request.filters = {QString::fromLatin1(msg::kVdtFilesFilter), QString::fromLatin1(msg::kAllFilesFilter)};
    // A new file may be named here as well as an existing one; continuing an existing file
    // is what the download does with it, so nothing asks about replacing it.
    request.confirmOverwrite = false;
    const auto chosen = m_chooser.saveFile(this, request);
    if (!chosen)
        return;
    std::string folder;
    std::string name;
    // The chosen path is split again so that both edits follow the new choice.
    SplitDownloadPath(*chosen, folder, name);
    m_pFolder->setText(fromPath(folder));
    m_pFile->setText(fromPath(name));
}

void CFileDownloadDlg::OnBrowseFolder()
{
    QString chosen;
    const QString start = m_pFolder->text();
    // The picker starts at the typed folder, and the edit changes only when it reports a choice.
    if (BrowseForFolder(chosen, QString::fromLatin1(msg::kSelectTheFolder), this, nullptr, &start))
        m_pFolder->setText(chosen);
}

void CFileDownloadDlg::accept()
{
    DownloadChoice choice;
    choice.folder = toPath(m_pFolder->text());
    choice.fileName = toPath(m_pFile->text());
    choice.showDialog = m_pShowDialog->isChecked();
    choice.saveToCsv = m_pSaveToCsv->isChecked();
    // The stored result, not the typed text, becomes path(), so the caller gets the form
    // StoreDownloadChoice settles on.
    m_strPath = StoreDownloadChoice(m_vdtProfile, m_vdtrProfile, choice);
    QDialog::accept();
}
