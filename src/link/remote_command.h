#pragma once
// One command to the analyzer: its parameters, its data area and its frame buffer, and after
// a reply the reply's parsed fields. Callers fill m_cCommand and the parameters, call
// BuildFrame, and hand the record to the serial port or a send-and-wait.

#include "link/frame.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class Prompter;
class CRemoteCommand;

enum class ReplyKind {
    Known,          // a code the main program expects (or a reply that is not R_SUCCESS)
    UnknownCommand, // an R_SUCCESS reply with a code the main program does not expect
};

// Takes the received bytes of one reply into `reply` (its frame buffer holds a copy) and
// fills its reply fields. A reply shorter than kMinReplyLength, cut short of its length field
// or without the end byte counts as one with a bad checksum. Only an R_SUCCESS reply sets
// m_cCommand and its command's fields; the payload of one whose checksum did not match is
// still taken (the send-and-wait sends again, so nobody uses it).
ReplyKind parseReply(std::span<const std::uint8_t> received, CRemoteCommand &reply);

// The one sequence counter of the program. Every frame built takes the next value; a
// send-and-wait compares it before and after its wait to notice that another frame was built
// in the meantime.
std::uint8_t currentSequence();
void setSequenceCounter(std::uint8_t value);

class CRemoteCommand {
public:
    CRemoteCommand();
    virtual ~CRemoteCommand() = default;
    CRemoteCommand(const CRemoteCommand &) = default;
    CRemoteCommand &operator=(const CRemoteCommand &) = default;

    // Builds m_Frame from m_cCommand and the parameter fields. Returns 0, after a message,
    // when the data size is over the limit (the counter is not advanced); 1 otherwise, also
    // for a code without a frame (nothing is built then and m_nFrameLength is 0).
    int BuildFrame(Prompter &prompter);
    // Checksum of the record's own frame buffer over its frame length.
    int ComputeChecksum() const;

    std::span<const std::uint8_t> frame() const;
    // The bytes of the data area that m_nDataSize names.
    std::span<const std::uint8_t> data() const;
    std::span<std::uint8_t> dataArea() { return m_Data; }
    // The payload kept in place for R_STRUCT_MEMORY, R_READ_STRUCTURE and R_READING_LIST
    // replies; empty for any other reply.
    std::span<const std::uint8_t> payload() const;

    // Fields of a request and of the reply parsed into the record.
    std::uint8_t m_cAreaStatus = 0;       // reply byte 7 of R_GET_LIBRARY_ADDRESS
    std::uint8_t m_cAreaType = 0;         // request byte 6 of R_GET_LIBRARY_ADDRESS
    std::uint8_t m_cUserModeId = 0;       // request byte 6 of R_READ_USERMODE
    std::uint8_t m_cSubCommand = 0;       // request byte 6 of R_REPROGRAM
    std::uint32_t m_nDeviceStatus = 0;    // reply bytes 7-10 of R_CONNECTION_STATUS; 0 = ready
    bool m_bChecksumGood = false;         // also false for a reply cut short or without end byte
    std::uint16_t m_wReceivedChecksum = 0;
    std::uint8_t m_cStatus = 0;           // reply byte 6
    std::uint8_t m_cEcho = 0;             // reply byte 0 as received, whatever the status
    std::uint8_t m_cSequence = 0;         // reply byte 5: the sequence byte it answers
    std::uint32_t m_nFrameLength = 0;     // of the frame built, or of the reply received
    std::size_t m_nPayloadOffset = 0;     // into m_Frame; 0 = no payload kept
    std::size_t m_nPayloadSize = 0;
    // False when an R_SUCCESS reply's counts or fields do not fit its frame or the data area;
    // nothing is copied then and the reply counts as failed.
    bool m_bReplyIntact = true;
    std::uint32_t m_nArgument = 0;        // reading identifier; low byte = erase block
    std::uint32_t m_nDataSize = 0;        // data bytes to send, or received
    std::uint32_t m_nAddress = 0;         // request address, or the address of a reply
    std::uint8_t m_cCommand = 0;

private:
    friend ReplyKind parseReply(std::span<const std::uint8_t>, CRemoteCommand &);
    // Both are allocated once with the record and never resized, so a record reused for
    // every reading of a download allocates nothing per frame.
    std::vector<std::uint8_t> m_Data;  // kMaxDataSize bytes
    std::vector<std::uint8_t> m_Frame; // kMaxFrameLength bytes
};

// The reply fields a sender judges a reply by, without the record's buffers.
struct ReplySummary {
    bool checksumGood = false;
    bool intact = true;
    std::uint8_t status = 0;
    std::uint8_t command = 0;   // set by R_SUCCESS replies only
    std::uint8_t echo = 0;      // byte 0 of every reply
    std::uint8_t sequence = 0;  // byte 5 of every reply
    std::uint32_t dataSize = 0;
    std::uint32_t deviceStatus = 0;
};
ReplySummary summarizeReply(const CRemoteCommand &reply);
