/*
 * Builds the About box: the program's icon at 32 by 32 pixels beside its title text, and an OK
 * button that accepts the dialog.
 */
#include "vdtp/ui/about_dlg.h"

#include "common/ui/window_caption.h"
#include "vdtp/messages.h"
#include "vdtp/ui/vdtp_icon.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

CAboutDlg::CAboutDlg(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QString::fromLatin1(msg::kAboutVdtpCaption));
    auto *icon = new QLabel(this);
    icon->setPixmap(vdtpIcon().pixmap(32, 32));
    m_version = new QLabel(QString::fromLatin1(msg::kVdtpTitle), this);
    // The object name lets the title label be found by name, besides through versionLabel.
    m_version->setObjectName(QStringLiteral("version"));

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto *row = new QHBoxLayout;
    row->addWidget(icon);
    row->addSpacing(12);
    row->addWidget(m_version, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
    // The fixed size makes the dialog take the size of its contents. fitCaption runs only after
    // the layout is complete.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    fitCaption(*this);
}
