/*
 * Carries out the two downloads over the AreaAccess m_Access. Each one runs Start (port open,
 * remote test, hooks.begin), finds a base address, reads and checks the image header, chooses a
 * file name, reads the records, converts them in memory and passes the bytes to WriteTarget.
 * WriteTarget closes the windows showing the target, writes the file, reopens the windows and only
 * then records the path. OnConnect sets m_wReplyTimeout, and each Start copies it into the access
 * options. After Start, every failure returns kUserFilesAborted.
 */
#include "vdt/transfer/user_files_download.h"

#include "common/atomic_file.h"
#include "common/byte_reader.h"
#include "common/paths.h"
#include "common/plain_text.h"
#include "common/prompter.h"
#include "common/text.h"
#include "link/analyzer_memory.h"
#include "link/frame.h"
#include "link/messages.h"
#include "link/serial_port.h"
#include "vdt/config/user_doc.h"
#include "vdt/config/user_validation.h"
#include "vdt/config/users_file.h"
#include "vdt/framework/file_windows.h"
#include "vdt/transfer/messages.h"
#include "vdt/transfer/user_files_images.h"

#include <filesystem>

namespace {

constexpr int kFastBaudRate = 115200;
constexpr std::uint16_t kTimeoutAt115200Ms = 9000;
constexpr std::uint16_t kTimeoutOtherRatesMs = 17000;
// Passed, with checkPortOpen, in the options m_Access uses for every request it sends during a
// download.
constexpr int kDownloadFailureLimit = 5;

SendAndWaitOptions downloadOptions()
{
    SendAndWaitOptions options;
    options.failureLimit = kDownloadFailureLimit;
    options.checkPortOpen = true;
    return options;
}

} // namespace

// The clock defaults to local time; tests replace it to fix the stamp in users files.
CUserFilesDownload::CUserFilesDownload(CSerialPort &port, Prompter &prompter)
    : clock(LocalOleNow), m_Port(port), m_Prompter(prompter), m_Access(port, prompter, downloadOptions())
{
}

bool CUserFilesDownload::OnConnect()
{
    if (!m_Port.isOpen())
        m_Port.Open(m_Prompter);
    // For example, 115200 baud gives 9000 ms and 57600 baud gives 17000 ms; the value is set even
    // when Open failed, and takes effect at the next Start.
    m_wReplyTimeout = m_Port.baudRate() == kFastBaudRate ? kTimeoutAt115200Ms : kTimeoutOtherRatesMs;
    return m_Port.isOpen();
}

void CUserFilesDownload::OnDisconnect()
{
    if (m_Port.isOpen())
        m_Port.Close(m_Prompter);
}

std::optional<int> CUserFilesDownload::Start(const UserFilesDownloadHooks &hooks)
{
    if (!m_Port.isOpen()) {
        // The closed-port result differs from an abort so the dialog can leave its record of an
        // earlier success untouched.
        m_Prompter.ask({PromptIcon::Information, PromptButtons::Ok, msg::kPleaseOpenThePort, msg::kPortClosedCaption});
        return kUserFilesPortClosed;
    }
    // The cancel flag is cleared so a cancel from an earlier download does not stop this one.
    m_Access.m_bCancel = false;
    m_Access.options().timeoutMs = m_wReplyTimeout;
    // A failed test returns before hooks.begin, so the window never disables its controls.
    if (!TestRemoteConnection(m_Port, m_Prompter))
        return kUserFilesAborted;
    if (hooks.begin)
        hooks.begin();
    // No value means carry on; the routines return the value when there is one.
    return std::nullopt;
}

int CUserFilesDownload::Read(std::uint32_t address, std::uint32_t count, std::vector<std::uint8_t> &bytes)
{
    return m_Access.ReadMemory(address, count, bytes);
}

std::string CUserFilesDownload::TargetName(const std::string &imageName, const char *extension,
                                           const char *defaultName)
{
    // An unusable or empty image name does not stop the download: a message names the default and
    // the file gets that name.
    if (auto name = ImageFileName(imageName, extension))
        return *name;
    m_Prompter.show(PromptIcon::None,
                    formatText(imageName.empty() ? msg::kFileStringNull : msg::kImageNameUnusable, defaultName));
    return defaultName;
}

bool CUserFilesDownload::WriteTarget(const std::string &folder, const std::string &name,
                                     const std::vector<std::uint8_t> &bytes, bool ownerOnly)
{
    const std::string target = (std::filesystem::path(folder) / name).string();
    // Answering No about unsaved changes returns before anything is written, and the routine
    // reports an abort.
    FileReplacement replacing(m_pOpenWindows, target);
    if (replacing.modified() &&
        m_Prompter.ask(PromptIcon::Warning, PromptButtons::YesNo,
                       formatText(msg::kOpenFileChangesLost, pathForMessage(target).c_str())) != PromptAnswer::Yes)
        return false;
    replacing.closeWindows();
    std::string error;
    const bool written = writeWholeFile(target, bytes, error, ownerOnly);
    // The windows are reopened even when the write failed, before the error is shown, so they show
    // whatever file is on disk.
    replacing.reopenWindows();
    if (!written) {
        m_Prompter.show(PromptIcon::None,
                        formatText(msg::kUnableToOpenFile, pathForMessage(target).c_str()) + "\n" + error);
        return false;
    }
    // The path changes only on success, so a failed download keeps the previous one.
    m_strPath = target;
    return true;
}

int CUserFilesDownload::DownloadDataFields(const std::string &folder, const UserFilesDownloadHooks &hooks)
{
    if (const auto stopped = Start(hooks))
        return *stopped;

    // A calibration tag of 0 keeps the fixed older-layout address, 1 asks the analyzer for the
    // area, and a negative tag aborts.
    std::uint32_t base = kOlderLayoutDataFieldsAddress;
    const int tag = m_Access.CheckCalibrationTag();
    if (tag < 0)
        return kUserFilesAborted;
    if (tag == 1) {
        std::uint8_t status = 0;
        std::uint32_t address = 0;
        if (m_Access.GetAreaAddress(AREA_DATA_FIELDS, status, address) != SEND_SUCCESS)
            return kUserFilesAborted;
        // The reported address is used unless the area is reported absent with a non-zero address.
        // For example, present at 0x1000 reads at 0x1000, absent with 0 reads at 0, and absent
        // with 0x2000 reads at the older-layout address.
        base = status != kAreaPresent && address != 0 ? kOlderLayoutDataFieldsAddress : address;
    }

    std::vector<std::uint8_t> header;
    if (Read(base, DATA_FIELD_IMAGE_HEADER_SIZE, header) != SEND_SUCCESS)
        return kUserFilesAborted;
    // A fixed-extent view of the header for the image readers and the converter.
    const std::span<const std::uint8_t, DATA_FIELD_IMAGE_HEADER_SIZE> head(header.data(), DATA_FIELD_IMAGE_HEADER_SIZE);
    const DataFieldImageHead image = ReadDataFieldImageHead(head);
    if (image.tag != kDataFieldsTag) {
        m_Prompter.show(PromptIcon::None, msg::kNotProgrammedForVdf);
        return kUserFilesAborted;
    }
    // The name is chosen before the size check, so its message can come before a too-large
    // refusal.
    const std::string name = TargetName(image.name, ".vdf", msg::kDefaultVdfName);
    if (image.recordsSize > kMaxDataSize) {
        m_Prompter.show(PromptIcon::None, formatText(msg::kImageTooLarge, image.recordsSize));
        return kUserFilesAborted;
    }
    // The range is the records size alone, so the bar goes from empty to full after the single
    // records read.
    if (hooks.setRange)
        hooks.setRange(static_cast<int>(image.recordsSize));

    std::vector<std::uint8_t> records;
    // recordsOffset comes from the header and counts from the image's base.
    if (Read(base + image.recordsOffset, image.recordsSize, records) != SEND_SUCCESS)
        return kUserFilesAborted;
    if (hooks.setPosition)
        hooks.setPosition(static_cast<int>(image.recordsSize));
    const auto file = ConvertDataFieldImage(head, records);
    if (!file) {
        m_Prompter.show(PromptIcon::None, msg::kImageDamaged);
        return kUserFilesAborted;
    }
    // The data-field file is written without the owner-only restriction.
    return WriteTarget(folder, name, *file, false) ? kUserFilesDownloaded : kUserFilesAborted;
}

int CUserFilesDownload::DownloadUsers(const std::string &folder, const UserFilesDownloadHooks &hooks)
{
    if (const auto stopped = Start(hooks))
        return *stopped;

    const int tag = m_Access.CheckCalibrationTag();
    if (tag < 0)
        return kUserFilesAborted;
    // A tag of 0 means the older layout, which has no users area, so it is refused here.
    if (tag == 0) {
        m_Prompter.show(PromptIcon::None, msg::kAnalyzerNotCompatible);
        return kUserFilesAborted;
    }
    std::uint8_t status = 0;
    std::uint32_t base = 0;
    if (m_Access.GetAreaAddress(AREA_USERS, status, base) != SEND_SUCCESS)
        return kUserFilesAborted;
    // An analyzer without a users area: the read below finds no image there.
    if (status != kAreaPresent)
        base = 0;

    std::vector<std::uint8_t> header;
    if (Read(base, USERS_IMAGE_HEADER_SIZE, header) != SEND_SUCCESS)
        return kUserFilesAborted;
    const std::span<const std::uint8_t, USERS_IMAGE_HEADER_SIZE> head(header.data(), USERS_IMAGE_HEADER_SIZE);
    const UsersImageHead image = ReadUsersImageHead(head);
    if (image.tag != kUsersTag) {
        m_Prompter.show(PromptIcon::None, msg::kNotProgrammedForVdu);
        return kUserFilesAborted;
    }
    // A key the file-key dialog does not take would lock the file for good, and one the
    // file cannot hold (too long, or with the scrambling byte) would open it with another
    // key than the analyzer's: such an image is refused before the password is asked for.
    if (!image.key.empty() && !IsUsableFileKey(image.key)) {
        m_Prompter.show(PromptIcon::None, msg::kImageKeyUnstorable);
        return kUserFilesAborted;
    }
    const std::string name = TargetName(image.name, ".vdu", msg::kDefaultVduName);
    // The password is asked for only when the image holds a key; a missing hook or Cancel both
    // abort without a message.
    if (!image.key.empty()) {
        const auto typed = hooks.askPassword ? hooks.askPassword() : std::nullopt;
        if (!typed)
            return kUserFilesAborted;
        if (!EqualKeys(*typed, image.key)) {
            m_Prompter.show(PromptIcon::None, msg::kPasswordIncorrect);
            return kUserFilesAborted;
        }
    }
    const std::uint32_t recordsSize = static_cast<std::uint32_t>(VDU_USER_RECORD_SIZE * image.userCount);
    if (recordsSize > kMaxDataSize) {
        m_Prompter.show(PromptIcon::None, formatText(msg::kImageTooLarge, recordsSize));
        return kUserFilesAborted;
    }
    // The range counts the header, which is already read, so the bar starts part-way. For example,
    // a 64-byte header with 300 bytes of records gives a range of 364, position 64, then 364.
    if (hooks.setRange)
        hooks.setRange(static_cast<int>(USERS_IMAGE_HEADER_SIZE + recordsSize));
    if (hooks.setPosition)
        hooks.setPosition(static_cast<int>(USERS_IMAGE_HEADER_SIZE));

    std::vector<std::uint8_t> records;
    if (Read(base + static_cast<std::uint32_t>(USERS_IMAGE_HEADER_SIZE), recordsSize, records) != SEND_SUCCESS)
        return kUserFilesAborted;
    if (hooks.setPosition)
        hooks.setPosition(static_cast<int>(USERS_IMAGE_HEADER_SIZE + recordsSize));
    // The users file is stamped with clock() and written readable by its owner only.
    return WriteTarget(folder, name, ConvertUsersImage(head, records, clock()), true) ? kUserFilesDownloaded
                                                                                     : kUserFilesAborted;
}
