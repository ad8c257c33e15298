#include "vdtl/ui/vdtl_application.h"

#include "common/text.h"
#include "common/ui/file_chooser.h"
#include "common/ui/message_box_prompter.h"
#include "common/ui/qsettings_profile.h"
#include "vdtl/messages.h"
#include "vdtl/ui/main_frame.h"
#include "vdtl/ui/vdtl_icon.h"
#include "vdtl/ui/worker_prompter.h"
#include "vdtl/vdtl_app.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

namespace {
// The link's trace lines (the version found, malformed replies) are for whoever debugs the
// link: QT_LOGGING_RULES="vdtl.link.debug=true" shows them; the terminal stays quiet.
Q_LOGGING_CATEGORY(lcLink, "vdtl.link", QtInfoMsg)
} // namespace

VdtlApplication::VdtlApplication()
    : m_ownProfile(std::make_unique<QSettingsProfile>(QString::fromLatin1(msg::kProgramName))),
      m_ownPrompter(std::make_unique<MessageBoxPrompter>()), m_ownFiles(std::make_unique<QtFileChooser>()),
      m_profile(*m_ownProfile), m_prompter(*m_ownPrompter), m_files(*m_ownFiles),
      m_linkPrompter(std::make_unique<WorkerThreadPrompter>(m_prompter)),
      m_app(std::make_unique<CVDTlApp>(m_profile, m_prompter, m_linkPrompter.get()))
{
}

VdtlApplication::VdtlApplication(Profile &profile, Prompter &prompter, FileChooser &files)
    : m_profile(profile), m_prompter(prompter), m_files(files),
      m_linkPrompter(std::make_unique<WorkerThreadPrompter>(prompter)),
      m_app(std::make_unique<CVDTlApp>(profile, prompter, m_linkPrompter.get()))
{
}

VdtlApplication::~VdtlApplication()
{
    m_frame.reset();
    m_app.reset();
}

bool VdtlApplication::InitInstance(const QStringList &arguments)
{
    // Every window of the program shows its icon (message boxes and dialogs take the
    // application's).
    QApplication::setWindowIcon(vdtlIcon());
    m_app->recentLibraries().ReadList();
    m_app->commMgr().trace = [](const std::string &line) { qCDebug(lcLink, "%s", trimRight(line).c_str()); };
    m_frame = std::make_unique<CMainFrame>(*m_app, m_prompter, m_files);
    m_frame->show();
    // Libraries named on the command line open as Library > Open does.
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        QString port;
        if (argument == QLatin1String("--port") && i + 1 < arguments.size())
            port = arguments[++i];
        else if (argument.startsWith(QLatin1String("--port=")))
            port = argument.mid(7);
        if (!port.isEmpty()) {
            CCommMgr &link = m_app->commMgr();
            link.SetPortChoice(QFile::encodeName(port).toStdString(), link.GetBaudRate());
            continue;
        }
        if (argument.startsWith(QLatin1Char('-')))
            continue;
        // The path is kept whole: Save writes back to it and the recent list offers it
        // again, whatever folder VDTl runs in then.
        const QString path = QFileInfo(argument).absoluteFilePath();
        if (m_app->OpenLibrary(QFile::encodeName(path).toStdString()))
            m_frame->librariesChanged();
    }
    m_frame->afterCommandLine();
    return true;
}
