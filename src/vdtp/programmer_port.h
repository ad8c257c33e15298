#pragma once
// The programmer's link: the suite's serial port at a fixed 115200 baud on "COM1"
// (/dev/ttyS0) unless another device is named, taking only the replies the programmer waits
// for: R_REPROGRAM and R_CONNECTION_STATUS frames from the shortest reply up to the longest
// the analyzer sends them. A reply cut short is dropped, and its sender times out.
// Nothing of the port is kept in the settings. When the device goes away the port counts as
// closed, and Connect opens it again. The port also keeps what the programmer learned of the
// analyzer at its far end (far_end.h).

#include "link/serial_port.h"
#include "vdtp/far_end.h"

#include <string>

class Prompter;

class CProgrammerPort {
public:
    static constexpr const char *kDefaultPortName = "COM1";
    static constexpr int kBaudRate = 115200;
    // The longest reply the programmer takes.
    static constexpr std::size_t kLongestReply = 34055;

    CProgrammerPort();

    CSerialPort &port() { return m_port; }
    bool isOpen() const { return m_port.isOpen(); }
    std::string portName() const { return m_port.GetPortName(); }
    // A COMn name (a colon is dropped) or a device path.
    void setPortName(const std::string &name) { m_port.SetPortName(name); }

    // Connect: "Serial Port Already Opened" and 0 when the port is open; otherwise what
    // opening gives (1 open, 0 after the port's message).
    int Connect(Prompter &prompter);
    // Disconnect: -1 when the port is closed (nothing is done), otherwise what closing gives
    // (1 closed, 0 failed after a message). A port whose device went away is closed here.
    int Disconnect(Prompter &prompter);

    // What is known of the analyzer on the port's current opening: begins anew with each.
    FarEnd &farEnd();
    GivenUpFrames &givenUp() { return m_givenUp; }

private:
    CSerialPort m_port;
    FarEnd m_farEnd;
    GivenUpFrames m_givenUp;
};
