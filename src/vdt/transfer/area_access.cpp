/*
 * Sends single requests to the analyzer over one serial port. Each public method fills a fresh
 * CRemoteCommand, lets it build its frame, and passes it through Send, which runs SendAndWaitLoop
 * with this object's options and cancel flag. A reply object is supplied only where results are
 * read back. Output parameters are written only when the result is SEND_SUCCESS, so callers must
 * check the result before using them.
 */
#include "vdt/transfer/area_access.h"

#include "link/remote_command.h"

#include <memory>

AreaAccess::AreaAccess(CSerialPort &port, Prompter &prompter, SendAndWaitOptions options)
    : m_port(port), m_prompter(prompter), m_options(options)
{
}

int AreaAccess::Send(const CRemoteCommand &command, CRemoteCommand *reply)
{
    return SendAndWaitLoop(m_port, command, m_bCancel, m_options, m_prompter, reply);
}

int AreaAccess::ReadMemory(std::uint32_t address, std::uint32_t count, std::vector<std::uint8_t> &bytes)
{
    auto command = std::make_unique<CRemoteCommand>();
    command->m_cCommand = R_READ_MEMORY;
    command->m_nAddress = address;
    command->m_nDataSize = count;
    // When the frame cannot be built, nothing is sent and SEND_ABORTED comes back, with bytes left
    // unchanged.
    if (!command->BuildFrame(m_prompter))
        return SEND_ABORTED;
    auto reply = std::make_unique<CRemoteCommand>();
    const int result = Send(*command, reply.get());
    if (result == SEND_SUCCESS) {
        // The send-and-wait took only a reply carrying exactly the bytes asked for.
        const auto data = reply->data();
        bytes.assign(data.begin(), data.end());
    }
    return result;
}

int AreaAccess::GetAreaAddress(std::uint8_t areaType, std::uint8_t &status, std::uint32_t &address)
{
    auto command = std::make_unique<CRemoteCommand>();
    command->m_cCommand = R_GET_LIBRARY_ADDRESS;
    command->m_cAreaType = areaType;
    if (!command->BuildFrame(m_prompter))
        return SEND_ABORTED;
    auto reply = std::make_unique<CRemoteCommand>();
    const int result = Send(*command, reply.get());
    if (result == SEND_SUCCESS) {
        status = reply->m_cAreaStatus;
        address = reply->m_nAddress;
    }
    return result;
}

int AreaAccess::Reprogram(std::uint8_t subCommand, std::uint32_t address, std::span<const std::uint8_t> data)
{
    auto command = std::make_unique<CRemoteCommand>();
    command->m_cCommand = R_REPROGRAM;
    command->m_cSubCommand = subCommand;
    command->m_nAddress = address;
    command->m_nDataSize = static_cast<std::uint32_t>(data.size());
    // Data larger than the command's data area aborts before any frame is built or sent.
    if (data.size() > command->dataArea().size())
        return SEND_ABORTED;
    std::copy(data.begin(), data.end(), command->dataArea().begin());
    if (!command->BuildFrame(m_prompter))
        return SEND_ABORTED;
    return Send(*command, nullptr);
}

int AreaAccess::CheckCalibrationTag()
{
    // Routing the check through Send makes the tag check use the same port, options and cancel
    // flag as the other requests.
    return CheckCalibrationTagWith(
        [this](const CRemoteCommand &command, CRemoteCommand *reply) { return Send(command, reply); }, m_prompter);
}
