/*
 * Takes the port device from the command line, opens the port, then builds the main dialog and
 * runs it modally. The destructor destroys the dialog before the port member goes.
 */
#include "vdtp/ui/vdtp_app.h"

#include "vdtp/ui/vdtp_dlg.h"

#include <QFile>

std::optional<std::string> portArgument(const QStringList &arguments)
{
    std::optional<std::string> device;
    // Index 1 skips the program name, and a later option overrides an earlier one. A trailing
    // "--port" with no value is ignored. Example: "--port COM3 --port=/dev/ttyUSB0" gives
    // "/dev/ttyUSB0".
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &arg = arguments[i];
        if (arg == QLatin1String("--port") && i + 1 < arguments.size())
            device = std::string(QFile::encodeName(arguments[++i]).constData());
        else if (arg.startsWith(QLatin1String("--port=")))
            device = std::string(QFile::encodeName(arg.mid(7)).constData());
    }
    // An empty value, as from "--port=", counts as no option, so the port keeps its default name.
    if (device && device->empty())
        device.reset();
    return device;
}

CVDTpApp::CVDTpApp(Prompter &prompter, FileChooser &files) : m_prompter(prompter), m_files(files) {}

CVDTpApp::~CVDTpApp()
{
    // The dialog's relays detach from the port before the port goes.
    m_dialog.reset();
}

CVDTpDlg &CVDTpApp::InitInstance(const QStringList &arguments)
{
    if (const auto device = portArgument(arguments))
        m_port.setPortName(*device);
    // The result is not checked here: the new dialog's buttons show whether the port opened.
    m_port.port().Open(m_prompter);
    m_dialog = std::make_unique<CVDTpDlg>(m_port, m_prompter, m_files);
    return *m_dialog;
}

int CVDTpApp::Run()
{
    // Without InitInstance there is no dialog, and Run reports Rejected.
    return m_dialog ? m_dialog->exec() : QDialog::Rejected;
}
