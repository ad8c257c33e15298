/*
 * Moves the selected user mode between the dialog's state and the analyzer over the serial port.
 * Sending verifies every row and finds the area's address, fixed on older layouts and asked for
 * otherwise. It then issues three reprogram commands in order: erase with the head, write the
 * equation body just past the head, and finish. Reading asks for the image, empties the rows, and
 * parses the head and up to 16 equations back into the name, version, source, base mode and rows.
 * Resetting erases the area with a head that holds no name and no equations.
 */
#include "vdt/calib/user_mode_transfer.h"

#include "common/byte_reader.h"
#include "common/byte_writer.h"
#include "common/prompter.h"
#include "common/text.h"
#include "link/command_codes.h"
#include "link/messages.h"
#include "link/remote_command.h"
#include "link/send_and_wait.h"
#include "link/serial_port.h"
#include "readings/mode_names.h"
#include "vdt/calib/equation_parser.h"
#include "vdt/calib/messages.h"
#include "vdt/calib/user_mode_config.h"

#include <algorithm>
#include <memory>

namespace {

constexpr int kFailureLimit = 5;
constexpr int kFastBaudRate = 115200;
constexpr int kTransmissionSteps = 3; // erase, write, finish

} // namespace

CUserModeTransfer::CUserModeTransfer(CUserModeConfig &config, CSerialPort &port, Prompter &prompter)
    : m_Config(config), m_Port(port), m_Prompter(prompter)
{
    SetReplyTimeout();
}

bool CUserModeTransfer::IsPortOpen() const
{
    return m_Port.isOpen();
}

void CUserModeTransfer::SetReplyTimeout()
{
    // Recomputed after every connect, because the timeout depends on the port's current baud rate.
    m_nReplyTimeout = m_Port.baudRate() == kFastBaudRate ? kTimeoutAt115200Ms : kTimeoutOtherRatesMs;
}

bool CUserModeTransfer::OnConnect()
{
    if (m_Port.isOpen())
        m_Prompter.ask({PromptIcon::Warning, PromptButtons::Ok, msg::kPortAlreadyOpened, msg::kPortWarningCaption});
    else
        m_Port.Open(m_Prompter);
    SetReplyTimeout();
    return m_Port.isOpen();
}

bool CUserModeTransfer::OnDisconnect()
{
    if (m_Port.isOpen())
        m_Port.Close(m_Prompter);
    return !m_Port.isOpen();
}

int CUserModeTransfer::SendAndWait(const CRemoteCommand &command, CRemoteCommand *reply)
{
    // The dialog's own loop: every status but R_SUCCESS counts as a failed try, and the
    // callers have checked the port already.
    SendAndWaitOptions options;
    options.timeoutMs = m_nReplyTimeout;
    options.failureLimit = kFailureLimit;
    options.checkPortOpen = false;
    options.bouncingCountsAsFailure = true;
    // Nothing here ever sets this flag.
    std::atomic<bool> cancel{false};
    return SendAndWaitLoop(m_Port, command, cancel, options, m_Prompter, reply);
}

void CUserModeTransfer::EnableButtons(bool enabled)
{
    if (m_Transmission.enableButtons)
        m_Transmission.enableButtons(enabled);
}

const USER_MODE_AREA &CUserModeTransfer::SelectedArea() const
{
    // The Mode list stores each mode's id; an id with no area falls back to the area of
    // USER_MODE1.
    const USER_MODE_AREA *area = userModeArea(m_Config.m_Modes.data(USER_MODE1));
    return area ? *area : *userModeArea(USER_MODE1);
}

std::optional<std::uint32_t> CUserModeTransfer::FindAreaAddress(const USER_MODE_AREA &area)
{
    // A tag read that broke off (Cancel at a time-out or after failures, the port lost) ends
    // here: asking for the address next would only add a false reason to the boxes shown.
    int sent = SEND_SUCCESS;
    // The lambda records the status of the last tag command sent, which tells a broken-off query
    // apart from a normal answer.
    const int layout = CheckCalibrationTagWith(
        [&](const CRemoteCommand &command, CRemoteCommand *reply) {
            sent = SendRemoteCommand(m_Port, command, m_Prompter, reply);
            return sent;
        },
        m_Prompter);
    if (sent != SEND_SUCCESS)
        return std::nullopt;
    // Layout 0 takes the area's fixed older-layout address; any other answer asks the analyzer for
    // it.
    if (layout == 0)
        return area.olderLayoutAddress;
    return GetLibraryAddress(m_Port, area.areaType, m_Prompter);
}

USER_MODE_HEAD CUserModeTransfer::BuildHead(const USER_MODE_AREA &area, std::uint32_t address) const
{
    USER_MODE_HEAD head;
    head.tag = area.tag;
    // Version and name are cut to what the dialog's edits take; the equation count is the one the
    // last verification left in the buffer.
    head.version = m_Config.m_strVersion.substr(0, kUserModeVersionMax);
    head.address = address;
    head.modeId = area.modeId;
    head.baseModeId = static_cast<std::uint8_t>(m_Config.BaseModeId());
    head.equationCount = m_Config.m_Buffer.m_cEquationCount;
    head.name = m_Config.m_strName.substr(0, kUserModeNameMax);
    // The selected source's bit, truncated to one byte.
    head.source = static_cast<std::uint8_t>(m_Config.m_Sources.data(-1));
    return head;
}

int CUserModeTransfer::SendReprogram(std::uint8_t subCommand, std::uint32_t address,
                                     std::span<const std::uint8_t> data)
{
    auto command = std::make_unique<CRemoteCommand>();
    command->m_cCommand = R_REPROGRAM;
    command->m_cSubCommand = subCommand;
    command->m_nAddress = address;
    command->m_nDataSize = static_cast<std::uint32_t>(data.size());
    // The bytes and their count go into the command before the frame is built; a frame that cannot
    // be built is not sent.
    std::copy(data.begin(), data.end(), command->dataArea().begin());
    if (!command->BuildFrame(m_Prompter))
        return kTransferAborted;
    return SendAndWait(*command);
}

void CUserModeTransfer::OnSendToAnalyzer()
{
    // The bar starts before any check, so the window shows it even when sending stops at a
    // message.
    if (m_Transmission.begin)
        m_Transmission.begin(kTransmissionSteps);
    if (!m_Port.isOpen()) {
        m_Prompter.ask({PromptIcon::Information, PromptButtons::Ok, msg::kPleaseOpenThePort, msg::kPortClosedCaption});
        return;
    }
    if (m_Config.m_ElementList.empty()) {
        m_Prompter.show(PromptIcon::Warning, msg::kElementListEmpty);
        return;
    }
    // Verification rebuilds the buffer, so the body sent is the one just checked.
    if (m_Config.VerifyAll() != kCheckPassed) {
        m_Prompter.show(PromptIcon::Warning, msg::kSyntaxErrorsSend);
        return;
    }
    EnableButtons(false);
    SendToAnalyzer();
    // The transfer's result is not used here; the buttons come back either way.
    EnableButtons(true);
}

int CUserModeTransfer::SendToAnalyzer()
{
    if (m_Config.m_strName.empty()) {
        m_Prompter.show(PromptIcon::Warning, msg::kEnterName);
        return kTransferFailed;
    }
    const USER_MODE_AREA &area = SelectedArea();
    const std::optional<std::uint32_t> found = FindAreaAddress(area);
    if (!found)
        return kTransferFailed;
    const std::uint32_t address = *found;
    // An address of 0 is refused before anything is erased.
    if (address == 0) {
        m_Prompter.show(PromptIcon::Warning, msg::kUnexpectedAddress);
        return kTransferFailed;
    }
    // Restarts the bar at 0 for the three reprogram steps.
    if (m_Transmission.begin)
        m_Transmission.begin(kTransmissionSteps);

    ByteWriter head(USER_MODE_HEAD_SIZE);
    writeUserModeHead(head, BuildHead(area, address));
    // Order matters: the erase step carries the head and address 0, the write puts the body right
    // after the head, and finish names the area's address. Example: an area at address A gets its
    // first equation at A + 48.
    const struct {
        std::uint8_t subCommand;
        std::uint32_t address;
        std::span<const std::uint8_t> data;
    } steps[] = {
        {R_REPROGRAM_ERASE, 0, head.bytes()},
        {R_REPROGRAM_WRITE, address + static_cast<std::uint32_t>(USER_MODE_HEAD_SIZE), m_Config.m_Buffer.body()},
        {R_REPROGRAM_FINISH, address, {}},
    };
    for (const auto &step : steps) {
        // Stops at the first step that fails, so finish is never sent after a failed erase or
        // write.
        if (const int result = SendReprogram(step.subCommand, step.address, step.data); result != SEND_SUCCESS)
            return result;
        if (m_Transmission.step)
            m_Transmission.step();
    }
    return kTransferDone;
}

void CUserModeTransfer::OnGetFromAnalyzer()
{
    if (!m_Port.isOpen()) {
        m_Prompter.ask({PromptIcon::Information, PromptButtons::Ok, msg::kPleaseOpenThePort, msg::kPortClosedCaption});
        return;
    }
    EnableButtons(false);
    switch (ReadFromAnalyzer()) {
    case kUserModeEmpty:
        m_Prompter.show(PromptIcon::Information, msg::kNotYetProgrammed);
        break;
    case kNoEquations:
        m_Prompter.show(PromptIcon::Information, msg::kZeroEquations);
        break;
    default:
        break;
    }
    EnableButtons(true);
}

int CUserModeTransfer::ReadFromAnalyzer()
{
    // Asks by the selected area's mode id. The rows are emptied only once a reply has come, so a
    // failed read leaves them as they were.
    auto command = std::make_unique<CRemoteCommand>();
    command->m_cCommand = R_READ_USERMODE;
    command->m_cUserModeId = SelectedArea().modeId;
    auto reply = std::make_unique<CRemoteCommand>();
    if (!command->BuildFrame(m_Prompter) || SendAndWait(*command, reply.get()) != SEND_SUCCESS)
        return kTransferAborted;
    m_Config.OnClear();
    return TakeUserModeImage(reply->data());
}

int CUserModeTransfer::TakeUserModeImage(std::span<const std::uint8_t> image)
{
    // Everything below is read within the bytes that came.
    if (image.empty())
        return kUserModeEmpty;
    ByteReader r(image);
    const USER_MODE_HEAD head = readUserModeHead(r);
    // A reply shorter than the 48-byte head fails here, before any field is used.
    if (!r.ok()) {
        m_Prompter.show(PromptIcon::Warning, msg::kUnexpectedEquationLength);
        return kTransferFailed;
    }
    // The count and tag checks come before the dialog's state is touched.
    if (head.equationCount > kMaxImageEquations) {
        m_Prompter.show(PromptIcon::Warning, formatText(msg::kUnexpectedEquationCount, int(head.equationCount)));
        return kTransferFailed;
    }
    if (!isUserModeTag(head.tag)) {
        m_Prompter.show(PromptIcon::Warning, msg::kUserModeNotProgrammed);
        return kTransferFailed;
    }

    // The name and version come first, so that any message below is shown beside them.
    m_Config.m_strName = head.name.substr(0, kUserModeNameMax);
    m_Config.m_strVersion = head.version;
    // A user mode without equations leaves the lists as they are: the head Reset Mode
    // writes names neither a source nor a base mode, and taking its zeros would add a
    // source "NOSOURCE" that the next Save writes into the equation file.
    if (head.equationCount == 0)
        return kNoEquations;

    CModeNames names;
    std::string sourceName;
    names.GetSourceName(head.source, sourceName);
    // The head's source is found by name in the Sources list, added to it and to every row list
    // when missing, and then selected.
    int source = m_Config.m_Sources.findExact(sourceName);
    if (source < 0)
        source = m_Config.AddSourceEverywhere(sourceName, head.source);
    m_Config.m_Sources.select(source);

    // The base-mode list is rebuilt for the new source before the base mode is looked up, since
    // alloy modes are listed only for their source.
    m_Config.RebuildBaseModeList();
    std::string baseMode;
    names.GetModeName(head.baseModeId, baseMode, m_Prompter);
    // When the base mode is not in the list, a warning names it, and the rebuild below keeps
    // whatever is selected.
    if (!m_Config.m_BaseModes.selectPrefix(baseMode))
        m_Prompter.show(PromptIcon::Warning, formatText(msg::kBaseModeNotAllowed, baseMode.c_str()));
    m_Config.OnBaseModeChanged();

    // Example: 20 equations in the head fill 16 rows, the other 4 are not read, and the message
    // below names 20 and 4.
    const int shown = std::min<int>(head.equationCount, kEquationRows);
    const CEquationParser parser;
    for (int e = 0; e < shown; ++e) {
        USER_MODE_EQUATION equation;
        equation.source = r.u8();
        r.skip(1);
        equation.element = r.u8();
        r.skip(1);
        equation.symbol = r.fixedText(kUserModeSymbolField);
        const std::uint16_t length = r.u16();
        // The length is checked against the postfix limit and the bytes left before the postfix is
        // read, so a short or corrupt reply stops at a warning.
        if (!r.ok() || length > kMaxPostfixLength || length > r.remaining()) {
            m_Prompter.show(PromptIcon::Warning, msg::kUnexpectedEquationLength);
            return kTransferFailed;
        }
        const auto postfix = r.bytes(length);
        equation.postfix.assign(postfix.begin(), postfix.end());

        EquationRow &row = m_Config.m_Rows[std::size_t(e)];
        // The row shows the symbol and the infix form of the stored postfix; setText also marks
        // its colours stale.
        row.setText(equation.symbol + " = " + parser.ToInfix(equation.postfix, length));
        std::string rowSource;
        names.GetSourceName(equation.source, rowSource);
        // A source missing from this row's list is added to this row only, which is why a row list
        // can differ from the Sources list.
        int index = row.sources.findExact(rowSource);
        if (index < 0)
            index = row.sources.add(rowSource, equation.source);
        row.sources.select(index);
    }
    if (head.equationCount > kEquationRows)
        m_Prompter.show(PromptIcon::Information, formatText(msg::kEquationsLeftOut, int(head.equationCount),
                                                            int(head.equationCount) - kEquationRows));
    return kTransferDone;
}

void CUserModeTransfer::OnResetMode()
{
    // A failed connection test returns before the buttons are disabled.
    if (!TestRemoteConnection(m_Port, m_Prompter))
        return;
    EnableButtons(false);
    const USER_MODE_AREA &area = SelectedArea();
    const std::optional<std::uint32_t> address = FindAreaAddress(area);
    // A query broken off has said why in its boxes.
    if (address && *address == 0) {
        m_Prompter.show(PromptIcon::Warning, msg::kUnexpectedAddress);
    } else if (address) {
        // Only tag, address and mode id are set; name, version, base mode, source and equation
        // count stay empty or zero, so the area reads back as a user mode without equations.
        USER_MODE_HEAD head;
        head.tag = area.tag;
        head.address = *address;
        head.modeId = area.modeId;
        ByteWriter bytes(USER_MODE_HEAD_SIZE);
        writeUserModeHead(bytes, head);
        // Only the erase step is sent, and its result is not used.
        SendReprogram(R_REPROGRAM_ERASE, 0, bytes.bytes());
    }
    EnableButtons(true);
}
