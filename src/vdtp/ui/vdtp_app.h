#pragma once
// CVDTpApp: the programmer's start-up. The port is opened before the main dialog shows (a
// failure is told then, and the dialog starts with Connect enabled), on "COM1" or on the
// device `--port DEVICE` names for this run; then the main dialog runs modally and the
// program ends with it.

#include "vdtp/programmer_port.h"

#include <QStringList>

#include <memory>
#include <optional>
#include <string>

class CVDTpDlg;
class FileChooser;
class Prompter;

// The device of `--port DEVICE` or `--port=DEVICE`, the last one given.
std::optional<std::string> portArgument(const QStringList &arguments);

class CVDTpApp {
public:
    CVDTpApp(Prompter &prompter, FileChooser &files);
    ~CVDTpApp();

    // Opens the port and builds the main dialog (not yet shown).
    CVDTpDlg &InitInstance(const QStringList &arguments);
    // Runs the main dialog modally; returns when it has closed.
    int Run();

    CProgrammerPort &port() { return m_port; }

private:
    Prompter &m_prompter;
    FileChooser &m_files;
    CProgrammerPort m_port;
    std::unique_ptr<CVDTpDlg> m_dialog;
};
