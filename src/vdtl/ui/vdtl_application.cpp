#include "vdtl/ui/vdtl_application.h"

#include "common/ui/file_chooser.h"
#include "common/ui/message_box_prompter.h"
#include "common/ui/qsettings_profile.h"
#include "vdtl/messages.h"
#include "vdtl/ui/main_frame.h"
#include "vdtl/vdtl_app.h"

#include <QFile>

VdtlApplication::VdtlApplication()
    : m_ownProfile(std::make_unique<QSettingsProfile>(QString::fromLatin1(msg::kProgramName))),
      m_ownPrompter(std::make_unique<MessageBoxPrompter>()), m_ownFiles(std::make_unique<QtFileChooser>()),
      m_profile(*m_ownProfile), m_prompter(*m_ownPrompter), m_files(*m_ownFiles),
      m_app(std::make_unique<CVDTlApp>(m_profile, m_prompter))
{
}

VdtlApplication::VdtlApplication(Profile &profile, Prompter &prompter, FileChooser &files)
    : m_profile(profile), m_prompter(prompter), m_files(files), m_app(std::make_unique<CVDTlApp>(profile, prompter))
{
}

VdtlApplication::~VdtlApplication()
{
    m_frame.reset();
}

bool VdtlApplication::InitInstance(const QStringList &arguments)
{
    m_app->recentLibraries().ReadList();
    m_frame = std::make_unique<CMainFrame>(*m_app, m_prompter, m_files);
    m_frame->show();
    // Libraries named on the command line open as Library > Open does.
    for (int i = 1; i < arguments.size(); ++i) {
        if (arguments[i].startsWith(QLatin1Char('-')))
            continue;
        if (m_app->OpenLibrary(QFile::encodeName(arguments[i]).toStdString()))
            m_frame->librariesChanged();
    }
    m_frame->afterCommandLine();
    return true;
}
