#pragma once
// CCommMgr: the library editor's link to the analyzer. It owns the serial port and the
// chosen port and rate, tests the connection, and moves one alloy library between the
// library set and the analyzer's memory (upload: erase, writes, finish; download: tag,
// header, record blocks, pre-4.0 records widened).
//
// The transfers run on whatever thread calls them (the progress window runs them on a
// worker thread): they report progress and status through the view's callbacks, talk to the
// user through the prompter given at construction (which must then be one any thread may
// call), and look at the cancel flag, which another thread may set at any time. Connect,
// Disconnect, the test and the settings belong to the GUI thread and are never called while
// a transfer runs.
//
// Every reply has a deadline. A reply that is late, short, long or malformed never reaches
// the library set: a download builds its library aside and adds it to the set only once
// every block has arrived.

#include "link/serial.h"
#include "vdtl/library_frames.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

class CVDTlAlloyLibrary;
class Profile;
class Prompter;

// What a transfer shows while it runs: the progress bar (range and position) and the
// status line.
struct TransferView {
    std::function<void(int lower, int upper)> setRange;
    std::function<void(int position)> setPosition;
    std::function<void(const std::string &text)> setStatus;
};

class CCommMgr {
public:
    // Reply codes of the three reply readers; the waits' own codes (2, 16, 18, -2) pass
    // through unchanged.
    static constexpr int kReplyOk = 0;
    static constexpr int kReplyFail = 143;       // R_FAIL, or a malformed R_REPROGRAM reply: send again
    static constexpr int kReplyCancelled = 66;
    static constexpr int kReplyOldAnalyzer = -1; // address reply only
    static constexpr int kReplyInvalid = -2;

    // Results of a transfer.
    static constexpr int kTransferDone = 0;
    static constexpr int kTransferNoAnswer = 2;
    static constexpr int kTransferStopped = 66;
    static constexpr int kTransferRefused = 99;
    static constexpr int kTransferFailed = -2;

    // A frame answered with R_FAIL is sent again this many times.
    static constexpr int kResendLimit = 4;

    // Reads the stored port choice ("COM1:" and "115200" without one).
    CCommMgr(Profile &profile, Prompter &prompter);
    ~CCommMgr();
    CCommMgr(const CCommMgr &) = delete;
    CCommMgr &operator=(const CCommMgr &) = delete;

    void SetLibrary(CVDTlAlloyLibrary *library) { m_library = library; }
    CVDTlAlloyLibrary *library() const { return m_library; }

    bool IsOpen() const { return m_serial.IsOpen(); }
    std::string GetPortName() const { return m_portName; }
    std::string GetBaudRate() const { return m_baudRate; }
    // The choice of the settings dialog, or a device named for one run; used at the next
    // Connect. Nothing is stored.
    void SetPortChoice(const std::string &portName, const std::string &baudRate);

    // Opens the port (the port's own box on failure) at the chosen rate.
    bool Connect();
    void Disconnect();
    // Asks the analyzer whether it is ready and says what came back; a closed port is
    // opened for the test and closed again.
    void TestConnection();

    // A transfer that fails because the device went away says so (unless the port already
    // did) and ends with kTransferNoAnswer.
    int UploadLibrary(const TransferView &view);
    int DownloadLibrary(const TransferView &view);

    // The port is open on a device that has failed for good (a hung-up line): the analyzer
    // was lost, whenever that happened.
    bool LineLost() { return IsOpen() && !m_serial.ClearErrors(); }

    void SetCancel(bool cancel) { m_bCancel = cancel; }
    bool IsCancelled() const { return m_bCancel; }

    // --- building blocks ---
    // Each builds its frame with the command's own sequence counter and writes it; the
    // R_REPROGRAM frame stays in the frame buffer for a resend. SendReprogram returns the
    // bytes written.
    std::uint32_t SendReprogram(std::uint8_t subCommand, std::uint32_t address, std::span<const std::uint8_t> data);
    bool SendReadMemory(std::uint32_t count, std::uint32_t address);
    bool SendGetLibraryAddress(std::uint8_t type);
    int ReadReprogramReply();
    // The reply to the read of `count` bytes; on 0 the data lie in receivedData().
    int ReadReply(std::uint32_t count);
    int ReadLibraryAddressReply(std::uint32_t &address);
    // Sends the frame that drew R_FAIL again, up to kResendLimit times while its reply keeps
    // being R_FAIL; the last reply code.
    int ResendOnFail(std::span<const std::uint8_t> frame, const std::function<int()> &readReply);
    // A box with the text, a space and the number.
    void ReportError(const std::string &text, int number);

    std::span<const std::uint8_t> receivedData() const { return {m_receive.data(), m_received}; }
    std::span<const std::uint8_t> lastReprogramFrame() const { return {m_frame.data(), m_frameLength}; }

    CSerial &serial() { return m_serial; }
    // Trace lines for the debug log (version found, malformed replies); none by default.
    std::function<void(const std::string &)> trace;

private:
    enum class Generation { V40, V50 };
    struct AreaPlace {
        Generation generation = Generation::V40;
        std::uint32_t base = 0;
        std::string_view tag;
    };
    int RunUpload(const TransferView &view);
    int RunDownload(const TransferView &view);
    int EndOfTransfer(int result);
    // The address request. Only a 5.0 answer or a 4.0 analyzer gives a place; any other
    // outcome ends the transfer with the code in `result`.
    bool RequestArea(const LibraryArea &area, AreaPlace &place, int &result, const TransferView &view);
    // The reader's code turned into the step's outcome: true to go on; otherwise `result`
    // holds the transfer's result and the status line says why.
    bool TakeReply(int code, std::span<const std::uint8_t> frame, const std::function<int()> &readReply,
                   const std::string &notResponding, const TransferView &view, int &result);
    bool WriteFrame(std::span<const std::uint8_t> frame);
    // Reads until `into` is full or `until` passes; the bytes read.
    std::size_t ReadAll(std::span<std::uint8_t> into, Deadline until, bool &failed);
    // When the whole of a frame of `length` bytes must have arrived once it began.
    Deadline FrameDeadline(std::size_t length);
    // The wait before every reply: 0 with characters waiting, else the wait's code.
    int WaitForReply();
    void Trace(const std::string &line);

    Prompter &m_prompter;
    std::atomic<bool> m_bCancel{false};
    bool m_lossSaid = false;     // the port's box has told of the lost device in this transfer
    CSerial m_serial;
    std::array<std::uint8_t, kFrameBufferSize> m_frame{};
    std::size_t m_frameLength = 0;
    std::array<std::uint8_t, kReadMemoryFrameSize> m_readFrame{};
    std::array<std::uint8_t, kReceiveBufferSize> m_receive{};
    std::size_t m_received = 0;
    std::string m_portName;
    std::string m_baudRate;
    CVDTlAlloyLibrary *m_library = nullptr;

    // Each command has its own sequence counter; a resent frame keeps its old byte.
    std::uint8_t m_statusSequence = 0;
    std::uint8_t m_addressSequence = 1;
    std::uint8_t m_readSequence = 1;
    std::uint8_t m_reprogramSequence = 1;
};
