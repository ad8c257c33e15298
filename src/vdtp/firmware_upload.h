#pragma once
// The firmware upload as a machine driven by replies and time-outs on the event loop: the
// connection check, then the erase frame, the image in blocks of the part's size and the
// finish frame, one frame outstanding at a time. Nothing blocks and nothing pumps events,
// so the window that owns the machine may close at any moment; destroying the machine
// forgets the frame outstanding.
//
// Every frame is built once and sent unchanged until the analyzer acknowledges it:
//   - a reply with a bad checksum, with a status other than R_SUCCESS, or after another
//     frame was built counts as a failed try; the ninth in a row asks "Command Failed 9
//     times..." (Retry counts from 0 again, Cancel ends with 102);
//   - no reply within the time-out asks "Hardware not ready" every time (Retry sends the
//     frame again, Cancel ends with 104); time-outs neither count nor reset the failures.
//     When replies were passed over meanwhile and the analyzer was taken to echo from its
//     answer to the connection check alone, the box also says how to have it heard;
//   - the cancel flag is looked at before every frame is sent, so a cancelled upload never
//     sends the finish frame;
//   - a failed write or read of the device, or an image file that cannot be read to its
//     end, ends the upload at once as failed.
//   - only a reply that can be the frame's own acknowledges it (frame_exchange.h). For an
//     analyzer that does not echo the sequence byte, the line must stay quiet for a whole
//     reply time-out after the finish frame was acknowledged, and a reply that no frame can
//     own ends the upload at once as failed, with a message that says why, rather than have
//     a guess report the part updated.
// The image is checked in full before the erase frame: a refused image sends nothing.

#include "common/file_reader.h"
#include "vdtp/connection_test.h"
#include "vdtp/firmware_image.h"

#include <cstdint>
#include <memory>
#include <string>

class Prompter;
class ReplyTimer;

// What an upload ends with.
inline constexpr int UPLOAD_DONE = 0;
inline constexpr int UPLOAD_NOT_CONNECTED = 102; // connection check failed, cancelled, link failed
inline constexpr int UPLOAD_FILE_FAILED = 103;   // the image file did not open or read
inline constexpr int UPLOAD_TIMEOUT_CANCELLED = 104;
inline constexpr int UPLOAD_REPLIES_UNMATCHED = 105; // a reply that no frame can own
inline constexpr int UPLOAD_BAD_HEADER = kHeaderCheckFailed;

// What the upload dialog shows of a running upload.
class UploadObserver {
public:
    virtual ~UploadObserver() = default;
    // The image is for `part`: its bar runs from 0 to `barMaximum` (image size + 16).
    virtual void partChosen(const FIRMWARE_PART &part, std::uint64_t barMaximum) = 0;
    virtual void partLabelChanged(const FIRMWARE_PART &part, const char *label) = 0;
    virtual void progressed(const FIRMWARE_PART &part, std::uint64_t count) = 0;
    virtual void finished(int result) = 0;
    // Every frame is answered and the line must now stay quiet for waitMs before the part
    // can be called updated: a wait of a whole reply time-out that the user is told of.
    virtual void settling(int waitMs) { (void)waitMs; }
};

class CFirmwareUpload {
public:
    // Failed tries in a row before the user is asked.
    static constexpr int kFailureLimit = 9;
    // The erase frame counts as this many bytes of progress.
    static constexpr std::uint64_t kEraseProgress = 16;

    CFirmwareUpload(CProgrammerPort &link, Prompter &prompter, ReplyTimer &timer, UploadObserver &observer);
    ~CFirmwareUpload();
    CFirmwareUpload(const CFirmwareUpload &) = delete;
    CFirmwareUpload &operator=(const CFirmwareUpload &) = delete;

    // Starts the upload of the image at `path`, waiting up to replyTimeoutMs (1..65535) for
    // each reply.
    void Start(const std::string &path, int replyTimeoutMs);
    // The Cancel button: the upload ends with 102 before it sends its next frame.
    void Cancel() { m_cancelled = true; }

    void OnReplyReady();
    void OnTimeout();
    void OnPortReport();

    bool running() const { return m_stage != Stage::Idle && m_stage != Stage::Done; }
    bool finished() const { return m_stage == Stage::Done; }
    int result() const { return m_result; }
    std::uint64_t progressCount() const { return m_progress; }

private:
    enum class Stage { Idle, Checking, Erasing, Writing, Finishing, Settling, Done };

    void connectionChecked(bool ok);
    bool openImage();
    void sendFrame();
    void nextWrite();
    void replied(const ReplySummary &reply);
    void acknowledged();
    // Asks whether to send again; a question the loss of the analyzer closes answers Cancel.
    PromptAnswer askRetry(const std::string &text, const char *caption);
    void failedTry();
    void timedOut();
    void finishedAndSettled();
    // Ends the upload when a reply came that no frame can own; true then.
    bool endOnUnmatchedReply();
    void end(int result);

    CSerialPort &m_port;
    Prompter &m_prompter;
    UploadObserver &m_observer;
    CConnectionTest m_check;
    CFrameExchange m_exchange;
    std::unique_ptr<CRemoteCommand> m_command;

    Stage m_stage = Stage::Idle;
    int m_result = 0;
    bool m_cancelled = false;
    int m_timeoutMs = 0;
    int m_failures = 0;
    std::uint64_t m_unmatchedBefore = 0;
    std::string m_path;
    FileReader m_file;
    FirmwareImageCheck m_image;
    std::uint32_t m_address = 0;
    std::uint64_t m_remaining = 0;
    std::uint64_t m_progress = 0;
    // Cleared when the machine goes; a prompt's nested event loop may outlive it.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
