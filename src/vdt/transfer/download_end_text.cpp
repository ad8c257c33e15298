/*
 * Builds the status text the download window shows once a download has ended, from a
 * DownloadResult alone. A download that was not stopped and is complete gets one line with its
 * count and path. Otherwise the first line names what stopped it, an optional second line names
 * the existing file that was left untouched, and a last line says where the received readings are
 * kept, or why none are.
 */
#include "vdt/transfer/download_end_text.h"

#include "common/text.h"
#include "vdt/transfer/messages.h"

namespace {

// Any stop that is not listed here, None included, falls to the Abort wording.
const char *stopReason(DownloadStop stop)
{
    switch (stop) {
    case DownloadStop::NotReady:
        return msg::kStoppedByNotReady;
    case DownloadStop::CommandFailed:
        return msg::kStoppedByCommandFailed;
    case DownloadStop::Bouncing:
        return msg::kStoppedByBouncing;
    case DownloadStop::AnalyzerLost:
        return msg::kStoppedByLostAnalyzer;
    case DownloadStop::Disk:
        return msg::kStoppedByDisk;
    case DownloadStop::OtherProgram:
        return msg::kStoppedByOtherProgram;
    default:
        return msg::kStoppedByAbort;
    }
}

std::string keptLine(const DownloadResult &result)
{
    // Zero and one reading get their own wording, so 3 readings in run.vdt read "The 3 readings
    // received are kept in run.vdt".
    if (result.written == 0)
        return formatText(msg::kStoppedNoneIn, result.path.c_str());
    if (result.written == 1)
        return formatText(msg::kStoppedKeptOne, result.path.c_str());
    return formatText(msg::kStoppedKeptMany, result.written, result.path.c_str());
}

} // namespace

std::string DownloadEndText(const DownloadResult &result)
{
    const bool stopped = result.stop != DownloadStop::None;
    if (!stopped && result.complete)
        return result.written == 1 ? formatText(msg::kDownloadedOne, result.path.c_str())
                                   : formatText(msg::kDownloadedMany, result.written, result.path.c_str());
    // With no existing file to mention, an unfinished download gets only the not-finished line,
    // with the stop reason above it when there is one.
    if (!result.complete && result.leftAsItWas.empty())
        return stopped ? std::string(stopReason(result.stop)) + "\n" + msg::kDownloadNotFinished
                       : std::string(msg::kDownloadNotFinished);

    std::string text = stopReason(result.stop);
    if (!result.leftAsItWas.empty())
        text += "\n" + formatText(msg::kStoppedLeftAsItWas, result.leftAsItWas.c_str());
    text += "\n";
    // Complete here means stopped yet kept, e.g. Abort, 2 written, leftAsItWas "a.vdt": reason,
    // "a.vdt was left as it was.", then the kept line. A disk stop with 0 written skips the
    // nothing-received line and gives the reason or the not-kept line.
    if (result.complete)
        text += keptLine(result);
    else if (result.written == 0 && result.stop != DownloadStop::Disk)
        text += msg::kStoppedNothingReceived;
    else if (!result.notKeptWhy.empty())
        text += formatText(msg::kStoppedNotKeptWhy, result.notKeptWhy.c_str());
    else
        text += msg::kStoppedNothingKept;
    return text;
}
