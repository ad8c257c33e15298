#pragma once
// The program's one link to the analyzer, held by the application for the whole run: the
// serial port (opened and closed by the dialogs that talk to the analyzer, never created by
// them) with its settings, read once at start-up.

#include "link/serial_port.h"

#include <string>

class Profile;
class Prompter;

class InstrumentLink {
public:
    InstrumentLink() = default;
    InstrumentLink(const InstrumentLink &) = delete;
    InstrumentLink &operator=(const InstrumentLink &) = delete;

    CSerialPort &port() { return m_port; }
    const CSerialPort &port() const { return m_port; }

    // Settings/COMMPort and Settings/BaudRate, read once at start-up.
    void loadSettings(const Profile &profile) { m_port.LoadSettings(profile); }

    // What every Settings button does after the port dialog's OK: the chosen port and rate go
    // to the port and into the profile, and the port is disconnected so that the next Connect
    // uses them. Returns what closing gave (1 closed, 2 it was not open, 0 failed).
    int applyPortChoice(Profile &profile, const std::string &portName, int baudRate, Prompter &prompter);

    // What the port's threads had to tell the user since the last call; the GUI drains this
    // on its own thread when the port's notifier fires.
    std::vector<SerialReport> takeReports() { return m_port.takeReports(); }

private:
    CSerialPort m_port;
};
