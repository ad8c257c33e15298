/*
 * Drives one firmware upload as a stage machine: a silent connection check, then the erase frame,
 * one write frame per block of the part's size, and the finish frame. Each frame goes through
 * CFrameExchange, and the next stage is entered only on an acknowledged reply. While the stage is
 * Checking, every event goes to the CConnectionTest; after that, the events go to the exchange.
 * Failed tries and timeouts ask the user whether to retry. end stops the check, the exchange and
 * the file, then reports to the observer. m_alive lets code still inside a modal question see that
 * the object was destroyed.
 */
#include "vdtp/firmware_upload.h"

#include "common/prompter.h"
#include "common/text.h"
#include "link/messages.h"
#include "vdtp/firmware_frames.h"
#include "vdtp/messages.h"
#include "vdtp/programmer_port.h"

#include <algorithm>
#include <array>

CFirmwareUpload::CFirmwareUpload(CProgrammerPort &link, Prompter &prompter, ReplyTimer &timer,
                                 UploadObserver &observer)
    : m_port(link.port()), m_prompter(prompter), m_observer(observer), m_check(link, prompter, timer),
      m_exchange(link, timer), m_command(std::make_unique<CRemoteCommand>())
{
}

CFirmwareUpload::~CFirmwareUpload()
{
    *m_alive = false;
    m_check.Abandon();
    m_exchange.stop();
}

void CFirmwareUpload::Start(const std::string &path, int replyTimeoutMs)
{
    m_path = path;
    // The value is clamped to 1 to 65535 ms, so 0 becomes 1 and 70000 becomes 65535.
    m_timeoutMs = std::clamp(replyTimeoutMs, 1, 65535);
    m_stage = Stage::Checking;
    // The callback captures this; both the destructor and end abandon the check, so the callback
    // cannot reach a destroyed upload.
    m_check.Start(CConnectionTest::Mode::Check, [this](bool ok) { connectionChecked(ok); });
}

void CFirmwareUpload::connectionChecked(bool ok)
{
    if (!ok) {
        end(UPLOAD_NOT_CONNECTED);
        return;
    }
    if (!openImage())
        return;
    const FIRMWARE_PART &part = *m_image.part;
    // The bar's total is the image bytes plus the erase's share: a 1000-byte image gives 1000 +
    // kEraseProgress.
    m_observer.partChosen(part, m_image.imageSize + kEraseProgress);
    m_observer.partLabelChanged(part, part.startLabel);
    buildEraseFrame(*m_command, m_image.header, m_prompter);
    // This is the baseline count: any unmatched reply counted from now on ends the upload (see
    // endOnUnmatchedReply).
    m_unmatchedBefore = m_exchange.unmatchedReplies();
    // The erase's share is counted before its reply.
    m_progress = kEraseProgress;
    m_observer.progressed(part, m_progress);
    m_stage = Stage::Erasing;
    m_failures = 0;
    sendFrame();
}

bool CFirmwareUpload::openImage()
{
    std::string error;
    if (!m_file.open(m_path, error)) {
        m_prompter.show(PromptIcon::Error, msg::kErrorOpeningFile);
        end(UPLOAD_FILE_FAILED);
        return false;
    }
    std::array<std::uint8_t, TVL_HEADER_SIZE> header{};
    const std::size_t got = m_file.read(header);
    // A short read passes fewer than 34 bytes, which checkFirmwareImage reports as
    // TooShortForHeader.
    m_image = checkFirmwareImage(std::span(header).first(got), m_file.size());
    if (m_image.problem != ImageProblem::None) {
        m_prompter.show(PromptIcon::Error, imageProblemText(m_image));
        end(UPLOAD_BAD_HEADER);
        return false;
    }
    m_address = m_image.header.start;
    m_remaining = m_image.imageSize;
    return true;
}

void CFirmwareUpload::sendFrame()
{
    if (m_cancelled) {
        end(UPLOAD_NOT_CONNECTED);
        return;
    }
    // Nothing sent on a closed port can be answered.
    if (!m_port.isOpen()) {
        end(UPLOAD_NOT_CONNECTED);
        return;
    }
    m_exchange.send(*m_command, m_timeoutMs, m_prompter);
    // The unmatched count is checked after each send, as well as after each event.
    endOnUnmatchedReply();
}

void CFirmwareUpload::nextWrite()
{
    const FIRMWARE_PART &part = *m_image.part;
    // The block is the rest of the image or the part's block size, whichever is smaller: 50000
    // bytes left for SH4 send 34000, then 16000.
    const auto block = static_cast<std::uint32_t>(std::min<std::uint64_t>(m_remaining, part.blockSize));
    // The image is read as it is sent, never held whole; a file that shrank since it was
    // checked must not send a block it does not hold.
    if (!m_file.readExact(m_command->dataArea().first(block))) {
        m_prompter.show(PromptIcon::Error, msg::kErrorReadingImage);
        end(UPLOAD_FILE_FAILED);
        return;
    }
    // Progress counts a block when it is read and its frame is built, before its acknowledgement.
    m_progress += block;
    m_observer.progressed(part, m_progress);
    buildWriteFrame(*m_command, m_address, block, m_prompter);
    m_address += block;
    m_remaining -= block;
    // Failed tries are counted per frame, so each new frame starts at zero.
    m_failures = 0;
    sendFrame();
}

void CFirmwareUpload::OnReplyReady()
{
    if (m_stage == Stage::Checking) {
        m_check.OnReplyReady();
        return;
    }
    if (!running())
        return;
    ReplySummary reply;
    const auto event = m_exchange.onReplyReady(reply);
    // An unmatched reply ends the upload even when the event is a Reply.
    if (endOnUnmatchedReply() || event != CFrameExchange::Event::Reply)
        return;
    replied(reply);
}

void CFirmwareUpload::replied(const ReplySummary &reply)
{
    // A bad checksum, a moved counter or any status but R_SUCCESS counts as a failed try; the same
    // frame is then sent again.
    if (!reply.checksumGood || m_exchange.counterMoved() || reply.status != R_SUCCESS)
        failedTry();
    else
        acknowledged();
}

void CFirmwareUpload::OnTimeout()
{
    if (m_stage == Stage::Checking) {
        m_check.OnTimeout();
        return;
    }
    if (!running())
        return;
    ReplySummary reply;
    const auto event = m_exchange.onTimeout(&reply);
    // The order matters: a lost link ends the upload before anything else is looked at, and a
    // quiet line finishes the upload only while Settling; in any other stage it resends.
    if (event == CFrameExchange::Event::LinkFailed)
        end(UPLOAD_NOT_CONNECTED);
    else if (endOnUnmatchedReply())
        return;
    else if (event == CFrameExchange::Event::Reply)
        replied(reply);
    else if (event == CFrameExchange::Event::TimedOut)
        timedOut();
    else if (event == CFrameExchange::Event::LineQuiet && m_stage == Stage::Settling)
        finishedAndSettled();
    else if (event == CFrameExchange::Event::LineQuiet || event == CFrameExchange::Event::SendAgain)
        sendFrame();
}

void CFirmwareUpload::OnPortReport()
{
    if (m_stage == Stage::Checking) {
        m_check.OnPortReport();
        return;
    }
    // Port reports matter here only when they say the link failed.
    if (running() && m_exchange.onPortReport() == CFrameExchange::Event::LinkFailed)
        end(UPLOAD_NOT_CONNECTED);
}

void CFirmwareUpload::acknowledged()
{
    const FIRMWARE_PART &part = *m_image.part;
    switch (m_stage) {
    case Stage::Erasing:
        if (part.erasedLabel)
            m_observer.partLabelChanged(part, part.erasedLabel);
        // end >= start makes the image at least one byte, so the first write always has a block.
        m_stage = Stage::Writing;
        nextWrite();
        break;
    case Stage::Writing:
        if (m_remaining > 0) {
            nextWrite();
            break;
        }
        buildFinishFrame(*m_command, m_image.header.finish, m_prompter);
        m_stage = Stage::Finishing;
        m_failures = 0;
        sendFrame();
        break;
    case Stage::Finishing:
        // When settle returns true, the upload waits in Settling for LineQuiet before it finishes;
        // when it returns false, it finishes at once.
        if (m_exchange.settle(m_timeoutMs)) {
            m_stage = Stage::Settling;
            m_observer.settling(m_timeoutMs);
        } else
            finishedAndSettled();
        break;
    default:
        break;
    }
}

void CFirmwareUpload::finishedAndSettled()
{
    const FIRMWARE_PART &part = *m_image.part;
    // The total differs when fewer bytes were counted than the header names; a warning is shown,
    // yet the result is still UPLOAD_DONE.
    if (m_progress == m_image.imageSize + kEraseProgress)
        m_observer.partLabelChanged(part, part.successLabel);
    else
        m_prompter.show(PromptIcon::Warning, msg::kBytesMissing);
    end(UPLOAD_DONE);
}

bool CFirmwareUpload::endOnUnmatchedReply()
{
    // Counts are compared only while frames of this upload are running, never during the
    // connection check.
    if (!running() || m_stage == Stage::Checking || m_exchange.unmatchedReplies() == m_unmatchedBefore)
        return false;
    // Ended before the message: replies that come while it is shown find the upload over.
    end(UPLOAD_REPLIES_UNMATCHED);
    m_prompter.show(PromptIcon::Error, msg::kRepliesUnmatched);
    return true;
}

PromptAnswer CFirmwareUpload::askRetry(const std::string &text, const char *caption)
{
    // The port's report of the analyzer gone closes the question as Cancel and ends the
    // upload before the loss is told: the loss is the last word, and the caller sees the
    // upload over.
    Prompt prompt{PromptIcon::Question, PromptButtons::RetryCancel, text, caption};
    prompt.closer = &m_port.exchangeQuestion();
    return m_prompter.ask(prompt);
}

void CFirmwareUpload::failedTry()
{
    // Below kFailureLimit consecutive failures the frame is resent silently; at the limit the user
    // is asked and the count starts over.
    if (++m_failures >= kFailureLimit) {
        if (m_cancelled) {
            end(UPLOAD_NOT_CONNECTED);
            return;
        }
        m_failures = 0;
        // The shared flag is copied before the modal question, because the upload may be destroyed
        // or ended while it is shown.
        const auto alive = m_alive;
        const auto answer = askRetry(formatText(msg::kCommandFailedTimes, kFailureLimit), msg::kCommandFailedCaption);
        if (!*alive || !running())
            return;
        if (answer != PromptAnswer::Retry) {
            m_cancelled = true;
            end(UPLOAD_NOT_CONNECTED);
            return;
        }
    }
    sendFrame();
}

void CFirmwareUpload::timedOut()
{
    if (m_cancelled) {
        end(UPLOAD_NOT_CONNECTED);
        return;
    }
    const auto alive = m_alive;
    // The text depends on whether the exchange says its view of the echo may be mistaken.
    const char *text =
        m_exchange.echoMayBeMistaken() ? msg::kHardwareNotReadyRepliesUnheard : msg::kHardwareNotReadyRetry;
    const auto answer = askRetry(text, msg::kProgramCaption);
    if (!*alive || !running())
        return;
    if (answer != PromptAnswer::Retry) {
        m_cancelled = true;
        end(UPLOAD_TIMEOUT_CANCELLED);
        return;
    }
    sendFrame();
}

void CFirmwareUpload::end(int result)
{
    m_check.Abandon();
    m_exchange.stop();
    m_file.close();
    // A part whose upload began says in its row that it was not updated: the row would
    // otherwise still read as working, beside a bar that may stand full.
    const bool partBegun = m_stage != Stage::Idle && m_stage != Stage::Checking && m_stage != Stage::Done;
    if (result != UPLOAD_DONE && partBegun && m_image.part)
        m_observer.partLabelChanged(*m_image.part, m_image.part->failedLabel);
    // The stage becomes Done before the observer is told.
    m_stage = Stage::Done;
    m_result = result;
    m_observer.finished(result);
}
