#include "vdtr/ui/vdtr_application.h"

#include "common/ui/message_box_prompter.h"
#include "common/ui/qsettings_profile.h"
#include "vdtr/ui/end_signals.h"
#include "vdtr/ui/vdtr_dlg.h"

#include <QApplication>
#include <QFile>

QString portArgument(const QStringList &arguments)
{
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &arg = arguments[i];
        if (arg == QLatin1String("--port") && i + 1 < arguments.size())
            return arguments[i + 1];
        if (arg.startsWith(QLatin1String("--port=")))
            return arg.mid(7);
    }
    return {};
}

CVDTrApp::CVDTrApp()
    : m_profile(std::make_unique<QSettingsProfile>(QStringLiteral("VDTr"))),
      m_vdtProfile(std::make_unique<QSettingsProfile>(QStringLiteral("VORNA Data Transfer"))),
      m_prompter(std::make_unique<MessageBoxPrompter>())
{
}

// The window goes before the signals are given back, so that the link has closed.
CVDTrApp::~CVDTrApp()
{
    m_dialog.reset();
    m_endSignals.reset();
}

bool CVDTrApp::InitInstance(const QStringList &arguments)
{
    m_dialog = std::make_unique<CVDTrDlg>(*m_profile, *m_vdtProfile, *m_prompter);
    const QString port = portArgument(arguments);
    if (!m_dialog->OnInitDialog(std::string(QFile::encodeName(port).constData())))
        return false;
    // The program ends when its window closes; hiding it for a print preview does not.
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(m_dialog.get(), &QDialog::finished, qApp, &QApplication::quit);
    // Until here a signal ends the program as it always did: nothing was started on the
    // analyzer yet, as that takes the event loop.
    m_endSignals = std::make_unique<EndSignals>();
    QObject::connect(m_endSignals.get(), &EndSignals::received, m_dialog.get(), &CVDTrDlg::EndBySignal);
    m_dialog->show();
    return true;
}
