/*
 * Builds request frames and parses replies for CRemoteCommand records around one shared 8-bit
 * sequence counter. BuildFrame clears the frame buffer, advances the counter, writes the command's
 * body from byte 6 and lets sealFrame complete the frame. parseReply copies the received bytes
 * into a record's frame buffer, checks them with decodeFrame and fills the reply fields by command
 * code. summarizeReply copies the fields a sender judges a reply by. Every BuildFrame call that
 * passes the data-size check advances the counter, including one for a code that builds no frame.
 */
#include "link/remote_command.h"

#include "common/byte_reader.h"
#include "common/prompter.h"
#include "common/text.h"
#include "link/analyzer_memory.h"
#include "link/messages.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

// Frames are built on the GUI thread only; the atomic keeps the simulator's and the tests'
// threads honest all the same.
std::atomic<std::uint8_t> g_sequence{0};

// Writes low byte first: 0x00F60000 goes out as 00 00 F6 00.
void putU32(std::span<std::uint8_t> frame, std::size_t offset, std::uint32_t value)
{
    frame[offset] = static_cast<std::uint8_t>(value);
    frame[offset + 1] = static_cast<std::uint8_t>(value >> 8);
    frame[offset + 2] = static_cast<std::uint8_t>(value >> 16);
    frame[offset + 3] = static_cast<std::uint8_t>(value >> 24);
}

// Codes for which the main program knows a command but never builds a frame: the record is
// handed on with nothing in it.
bool buildsNothing(std::uint8_t code)
{
    // These codes reach BuildFrame's default case and return 1 with an empty frame but without the
    // unrecognized-command warning.
    return code == R_WRITE_REGISTERS || code == R_TOUCH_SCREEN || code == R_BUTTONS
        || code == R_WRITE_STRUCTURE;
}

} // namespace

std::uint8_t currentSequence()
{
    return g_sequence.load();
}

void setSequenceCounter(std::uint8_t value)
{
    g_sequence.store(value);
}

// Both buffers get their full size here once; the rest of the code indexes them without resizing.
CRemoteCommand::CRemoteCommand() : m_Data(kMaxDataSize, 0), m_Frame(kMaxFrameLength, 0) {}

std::span<const std::uint8_t> CRemoteCommand::frame() const
{
    // Clamped so that a length larger than the buffer yields only the buffer.
    return std::span<const std::uint8_t>(m_Frame).first(std::min<std::size_t>(m_nFrameLength, m_Frame.size()));
}

std::span<const std::uint8_t> CRemoteCommand::data() const
{
    return std::span<const std::uint8_t>(m_Data).first(std::min<std::size_t>(m_nDataSize, m_Data.size()));
}

std::span<const std::uint8_t> CRemoteCommand::payload() const
{
    // An offset of 0 means parseReply kept no payload.
    if (m_nPayloadOffset == 0 || m_nPayloadOffset > m_Frame.size())
        return {};
    return std::span<const std::uint8_t>(m_Frame).subspan(
        m_nPayloadOffset, std::min(m_nPayloadSize, m_Frame.size() - m_nPayloadOffset));
}

int CRemoteCommand::ComputeChecksum() const
{
    return frameChecksum(frame());
}

int CRemoteCommand::BuildFrame(Prompter &prompter)
{
    // Clearing first means a refused or frameless build leaves m_nFrameLength at 0.
    std::fill(m_Frame.begin(), m_Frame.end(), 0);
    m_nFrameLength = 0;
    // Checked before the counter moves, so a refused frame uses up no sequence number.
    if (m_nDataSize > kMaxDataSize) {
        prompter.show(PromptIcon::Warning, formatText(msg::kDataSizeNotAllowed, static_cast<int>(kMaxDataSize),
                                                      static_cast<int>(m_nDataSize)));
        return 0;
    }
    // The 8-bit counter wraps: 255 is followed by 0.
    const std::uint8_t sequence = static_cast<std::uint8_t>(g_sequence.load() + 1);
    g_sequence.store(sequence);

    std::span<std::uint8_t> out(m_Frame);
    std::size_t bodySize = 0;
    // Each body starts at byte 6. Example for R_WRITE_MEMORY with 16 data bytes: address at 6-9,
    // size at 10-13, data at 14-29, body size 24.
    switch (m_cCommand) {
    case R_WRITE_MEMORY:
        putU32(out, 6, m_nAddress);
        putU32(out, 10, m_nDataSize);
        std::memcpy(out.data() + 14, m_Data.data(), m_nDataSize);
        bodySize = 8 + m_nDataSize;
        break;
    case R_READ_MEMORY:
        putU32(out, 6, m_nAddress);
        putU32(out, 10, m_nDataSize);
        bodySize = 8;
        break;
    case R_ERASE_BLOCK:
        // Only the low byte of m_nArgument is sent.
        out[6] = static_cast<std::uint8_t>(m_nArgument);
        bodySize = 1;
        break;
    case R_READ_STRUCTURE:
        putU32(out, 6, m_nArgument);
        bodySize = 4;
        break;
    case R_REPROGRAM:
        // Sub-command at byte 6, address at 7-10, data from 11, so the body is 5 bytes plus the
        // data.
        out[6] = m_cSubCommand;
        putU32(out, 7, m_nAddress);
        std::memcpy(out.data() + 11, m_Data.data(), m_nDataSize);
        bodySize = 5 + m_nDataSize;
        break;
    case R_READ_USERMODE:
        out[6] = m_cUserModeId;
        bodySize = 1;
        break;
    case R_GET_LIBRARY_ADDRESS:
        out[6] = m_cAreaType;
        bodySize = 1;
        break;
    // These commands have no body; bodySize stays 0.
    case R_STRUCT_MEMORY:
    case R_CONNECTION_STATUS:
    case R_COMMAND_A5:
    case R_STOP_MEASUREMENT:
    case R_READING_LIST:
        break;
    default:
        // The counter has already moved here, yet m_nFrameLength stays 0.
        if (!buildsNothing(m_cCommand))
            prompter.show(PromptIcon::Warning, msg::kUnrecognizedCommand);
        return 1;
    }
    // sealFrame's result is stored as the total frame length that frame() returns.
    m_nFrameLength = static_cast<std::uint32_t>(sealFrame(out, m_cCommand, sequence, bodySize));
    return 1;
}

ReplyKind parseReply(std::span<const std::uint8_t> received, CRemoteCommand &reply)
{
    // A reply longer than the frame buffer is cut to it; the length check below then treats it as
    // a bad checksum.
    const std::size_t size = std::min(received.size(), reply.m_Frame.size());
    std::memcpy(reply.m_Frame.data(), received.data(), size);
    const std::span<const std::uint8_t> frame(reply.m_Frame.data(), size);

    reply.m_nFrameLength = static_cast<std::uint32_t>(size);
    reply.m_bReplyIntact = true;
    // Each header field is read only if the reply reaches it; otherwise it is 0.
    reply.m_cStatus = size > kReplyStatusOffset ? frame[kReplyStatusOffset] : 0;
    reply.m_cEcho = size > 0 ? frame[0] : 0;
    reply.m_cSequence = size > kFrameSequenceOffset ? frame[kFrameSequenceOffset] : 0;
    reply.m_wReceivedChecksum =
        size >= kFrameTrailerSize ? static_cast<std::uint16_t>(frame[size - 3] | (frame[size - 2] << 8)) : 0;

    const DecodedFrame decoded = decodeFrame(frame, kMinReplyLength);
    // A frame whose length field and received size disagree was cut short (or ran on): its
    // last bytes are not its checksum and end byte.
    if ((decoded.check != FrameCheck::Ok && decoded.check != FrameCheck::BadChecksum) || decoded.length != size) {
        reply.m_bChecksumGood = false;
        return ReplyKind::Known;
    }
    // A frame with a bad checksum still gets its fields parsed below; only m_bChecksumGood tells
    // it apart.
    reply.m_bChecksumGood = decoded.check == FrameCheck::Ok;
    // For a status other than R_SUCCESS, m_cCommand keeps whatever it held before.
    if (reply.m_cStatus != R_SUCCESS)
        return ReplyKind::Known;

    reply.m_cCommand = decoded.command;
    // The reply's own bytes after the status, up to the checksum.
    ByteReader r(decoded.body.subspan(1));
    switch (decoded.command) {
    case R_READ_MEMORY:
    case R_READ_USERMODE: {
        // R_READ_USERMODE replies carry one byte before the address, skipped.
        if (decoded.command == R_READ_USERMODE)
            r.skip(1);
        const std::uint32_t address = r.u32();
        const std::uint32_t count = r.u32();
        // The count must fit both the data area and the received bytes. Example: count 600 with
        // 500 bytes remaining marks the reply not intact and copies nothing.
        if (!r.ok() || count > kMaxDataSize || count > r.remaining()) {
            reply.m_bReplyIntact = false;
            break;
        }
        reply.m_nAddress = address;
        reply.m_nDataSize = count;
        const auto bytes = r.bytes(count);
        std::memcpy(reply.m_Data.data(), bytes.data(), bytes.size());
        break;
    }
    case R_STRUCT_MEMORY:
    case R_READ_STRUCTURE:
    case R_READING_LIST:
        reply.m_nPayloadOffset = kReplyPayloadOffset;
        // The payload stays in the frame buffer: everything after the payload offset except the
        // trailer.
        reply.m_nPayloadSize = size - kReplyPayloadOffset - kFrameTrailerSize;
        break;
    case R_CONNECTION_STATUS: {
        const std::uint32_t status = r.u32();
        if (r.ok())
            reply.m_nDeviceStatus = status;
        else
            reply.m_bReplyIntact = false;
        break;
    }
    case R_GET_LIBRARY_ADDRESS: {
        const std::uint8_t areaStatus = r.u8();
        const std::uint32_t address = r.u32();
        if (r.ok()) {
            reply.m_cAreaStatus = areaStatus;
            reply.m_nAddress = address;
        } else {
            // A short reply is not marked broken here: the area status becomes kAreaNotReported
            // and the address 0.
            reply.m_cAreaStatus = kAreaNotReported;
            reply.m_nAddress = 0;
        }
        break;
    }
    case R_BEGIN_COMMANDS:
    case R_WRITE_MEMORY:
    case R_ERASE_FLASH:
    case R_ERASE_BLOCK:
    case R_LOCK_FLASH:
    case R_TOUCH_SCREEN:
    case R_BUTTONS:
    case R_WRITE_STRUCTURE:
    case R_REPROGRAM:
    case R_COMMAND_A5:
    case R_STOP_MEASUREMENT:
    case R_REMOTE_CONTROL:
        break;
    default:
        // An R_SUCCESS reply with a code the program does not expect.
        return ReplyKind::UnknownCommand;
    }
    return ReplyKind::Known;
}

ReplySummary summarizeReply(const CRemoteCommand &reply)
{
    ReplySummary summary;
    summary.checksumGood = reply.m_bChecksumGood;
    summary.intact = reply.m_bReplyIntact;
    summary.status = reply.m_cStatus;
    summary.command = reply.m_cCommand;
    summary.echo = reply.m_cEcho;
    summary.sequence = reply.m_cSequence;
    summary.dataSize = reply.m_nDataSize;
    summary.deviceStatus = reply.m_nDeviceStatus;
    return summary;
}
