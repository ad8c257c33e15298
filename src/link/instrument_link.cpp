/*
 * Sets the port's name and rate, then stores in the profile the name as the port reports it and
 * the rate. It returns Close's result.
 */
#include "link/instrument_link.h"

#include "common/profile.h"

int InstrumentLink::applyPortChoice(Profile &profile, const std::string &portName, int baudRate, Prompter &prompter)
{
    m_port.SetPortName(portName);
    m_port.setBaudRate(baudRate);
    profile.setString(CSerialPort::kSettingsSection, CSerialPort::kPortValue, m_port.GetPortName());
    profile.setInt(CSerialPort::kSettingsSection, CSerialPort::kBaudRateValue, baudRate);
    return m_port.Close(prompter);
}
