/*
 * Configures the programmer's serial port once, in the constructor: its name, its baud rate, which
 * replies the reader keeps, and the texts for reader failures. Connect and Disconnect pass the
 * port's own open and close results through. farEnd keeps the record of the analyzer in step with
 * the port's current connection.
 */
#include "vdtp/programmer_port.h"

#include "common/prompter.h"
#include "vdtp/messages.h"

CProgrammerPort::CProgrammerPort()
{
    m_port.SetPortName(kDefaultPortName);
    m_port.setBaudRate(kBaudRate);
    ReplyAcceptance acceptance;
    acceptance.commands = {R_REPROGRAM, R_CONNECTION_STATUS};
    acceptance.minLength = kMinReplyLength;
    acceptance.maxLength = kLongestReply;
    acceptance.dropIncomplete = true;
    m_port.setReplyAcceptance(std::move(acceptance));
    m_port.setReaderFailureTexts({msg::kPortWaitFailed, msg::kPortReadFailed});
}

int CProgrammerPort::Connect(Prompter &prompter)
{
    if (m_port.isOpen()) {
        prompter.ask({PromptIcon::Warning, PromptButtons::Ok, msg::kSerialPortAlreadyOpened, msg::kSerialPortWarningCaption});
        return 0;
    }
    return m_port.Open(prompter);
}

int CProgrammerPort::Disconnect(Prompter &prompter)
{
    // A port whose device went away counts as closed, and is let go of.
    if (!m_port.isOpen() && !m_port.deviceGone())
        return -1;
    return m_port.Close(prompter);
}

FarEnd &CProgrammerPort::farEnd()
{
    // A connection that differs from the one the record was made for means the port was opened
    // again. The record is then reset, and takes the new connection and what the port has dropped
    // so far as its baseline.
    if (m_farEnd.connection != m_port.connection()) {
        m_farEnd = FarEnd();
        m_farEnd.connection = m_port.connection();
        m_farEnd.droppedSeen = m_port.inputDropped();
    }
    return m_farEnd;
}
