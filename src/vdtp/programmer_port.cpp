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
    if (!m_port.isOpen())
        return -1;
    return m_port.Close(prompter);
}
