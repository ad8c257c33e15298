/*
 * Uploads a data-field or users document through AreaAccess. Each routine checks the document
 * against the analyzer's limits and finds the image's base address. It then programs the image in
 * three kinds of step: an erase carrying the header, writes for the rest, and a finish at the
 * base. Program is the only path to the port, and it advances the byte position that the progress
 * hooks report against the range set before the first write. The access object carries the timeout
 * and failure options from uploadOptions, and its cancel flag is cleared at the start of each
 * upload.
 */
#include "vdt/transfer/user_files_upload.h"

#include "common/plain_text.h"
#include "common/prompter.h"
#include "common/text.h"
#include "link/analyzer_memory.h"
#include "link/serial_port.h"
#include "vdt/config/user_doc.h"
#include "vdt/config/vdf_doc.h"
#include "vdt/transfer/messages.h"
#include "vdt/transfer/user_files_images.h"

namespace {

// Milliseconds each reply is waited for.
constexpr int kUploadReplyTimeoutMs = 5000;

// Every reply that is not R_SUCCESS counts as a failed try, and the Upload button has
// looked at the port already.
SendAndWaitOptions uploadOptions()
{
    SendAndWaitOptions options;
    options.timeoutMs = kUploadReplyTimeoutMs;
    options.failureLimit = 5;
    options.checkPortOpen = false;
    options.bouncingCountsAsFailure = true;
    return options;
}

void setRange(const UploadHooks &hooks, std::size_t maximum)
{
    // Both hooks are optional; an empty one is skipped.
    if (hooks.setRange)
        hooks.setRange(static_cast<int>(maximum));
}

} // namespace

// m_Access is declared after m_Port and m_Prompter, so both references are bound before it is
// built from them.
CUserFilesUpload::CUserFilesUpload(CSerialPort &port, Prompter &prompter)
    : m_Port(port), m_Prompter(prompter), m_Access(port, prompter, uploadOptions())
{
}

bool CUserFilesUpload::OnConnect()
{
    // Returns the port's state after the attempt, so a failed Open reads as false.
    if (!m_Port.isOpen())
        m_Port.Open(m_Prompter);
    return m_Port.isOpen();
}

void CUserFilesUpload::OnDisconnect()
{
    if (m_Port.isOpen())
        m_Port.Close(m_Prompter);
}

int CUserFilesUpload::Program(std::uint32_t address, std::span<const std::uint8_t> data, int &position,
                              const UploadHooks &hooks, std::uint8_t subCommand)
{
    // Any result other than SEND_SUCCESS becomes kUploadFailed (0), which callers test with
    // !Program.
    if (m_Access.Reprogram(subCommand, address, data) != SEND_SUCCESS)
        return kUploadFailed;
    // The position counts bytes sent, so a finish with empty data reports without moving it.
    position += static_cast<int>(data.size());
    if (hooks.setPosition)
        hooks.setPosition(position);
    return kUploadDone;
}

int CUserFilesUpload::UploadDataFields(CDocument *document, const UploadHooks &hooks)
{
    if (!document)
        return kUploadFailed;
    auto *vdf = dynamic_cast<CVDFDoc *>(document);
    if (!vdf) {
        m_Prompter.show(PromptIcon::None, msg::kNotRightDocument);
        return kUploadFailed;
    }
    const VdfModeList &modes = vdf->modes();
    // Every limit is checked here, before anything reaches the analyzer, so a refused document
    // leaves the analyzer's memory untouched.
    if (auto problem = DataFieldUploadProblem(modes)) {
        m_Prompter.show(PromptIcon::None, *problem);
        return kUploadFailed;
    }
    m_Access.m_bCancel = false;

    // Unless the tag check answers 1, the image goes to the older fixed address.
    std::uint32_t base = kOlderLayoutDataFieldsAddress;
    const int tag = m_Access.CheckCalibrationTag();
    // A negative tag result ends as aborted (201), not as failed.
    if (tag < 0)
        return kUploadAbortedResult;
    if (tag == 1) {
        std::uint8_t status = 0;
        std::uint32_t address = 0;
        if (m_Access.GetAreaAddress(AREA_DATA_FIELDS, status, address) != SEND_SUCCESS)
            return kUploadFailed;
        // An analyzer that reports neither the area nor an address of it has nowhere to
        // put the image: an erase at address 0 is never sent.
        if (status != kAreaPresent && address == 0) {
            m_Prompter.show(PromptIcon::None, msg::kAnalyzerNotCompatible);
            return kUploadFailed;
        }
        // A reported address without the area present still falls back to the older address. Only
        // kAreaPresent makes the reported one count.
        base = status != kAreaPresent ? kOlderLayoutDataFieldsAddress : address;
    }

    const std::size_t n = modes.size();
    // Records start after the 100-byte header and 8 bytes per mode, at base + 124 for 3 modes.
    const std::uint32_t recordsAddress = base + static_cast<std::uint32_t>(DATA_FIELD_IMAGE_HEADER_SIZE + MODE_TABLE_ENTRY_SIZE * n);
    std::size_t recordsSize = 0;
    for (const auto &mode : modes)
        recordsSize += GetModeImageSize(*mode);
    // The range equals the bytes Program will count, so a completed upload ends with the position
    // at the maximum.
    setRange(hooks, DATA_FIELD_IMAGE_HEADER_SIZE + MODE_TABLE_ENTRY_SIZE * n + recordsSize);

    int position = 0;
    const auto header =
        BuildDataFieldImageHeader(n, static_cast<std::uint32_t>(recordsSize), vdf->GetTitleText());
    // The erase step carries the header, so erasing and writing the header are one exchange.
    if (!Program(base, header, position, hooks, R_REPROGRAM_ERASE))
        return kUploadFailed;
    if (!Program(base + static_cast<std::uint32_t>(DATA_FIELD_IMAGE_HEADER_SIZE), BuildModeTable(modes, recordsAddress),
                 position, hooks, R_REPROGRAM_WRITE))
        return kUploadFailed;

    // Records go in blocks of at most 10000 bytes, one after another without gaps; a mode
    // larger than a block is split between its field records.
    std::uint32_t address = recordsAddress;
    std::vector<std::uint8_t> pending;
    // Writes the pending bytes at the running address and moves the address on, so the blocks lie
    // back to back.
    auto flush = [&] {
        if (!Program(address, pending, position, hooks, R_REPROGRAM_WRITE))
            return false;
        address += static_cast<std::uint32_t>(pending.size());
        pending.clear();
        return true;
    };
    auto append = [&](const std::vector<std::uint8_t> &bytes) { pending.insert(pending.end(), bytes.begin(), bytes.end()); };
    for (const auto &mode : modes) {
        const std::size_t size = GetModeImageSize(*mode);
        // A mode that fits in a block is kept whole. With 9000 bytes pending and a 2000-byte mode,
        // the 9000 go first and the mode starts a new block.
        if (pending.size() + size > kMaxImageWrite && !pending.empty() && !flush())
            return kUploadFailed;
        append(BuildModeRecordHead(*mode));
        for (const auto &field : mode->fields) {
            const auto record = BuildFieldRecord(*field);
            // Only modes larger than a block are split, before a field that would overflow. A
            // 36-byte head followed by a 9998-byte field sends the head alone.
            if (size > kMaxImageWrite && pending.size() + record.size() > kMaxImageWrite && !flush())
                return kUploadFailed;
            append(record);
        }
    }
    // The last block is sent here, so no record bytes stay unsent.
    if (!flush())
        return kUploadFailed;
    // The finish is addressed to the image's base.
    if (!Program(base, {}, position, hooks, R_REPROGRAM_FINISH))
        return kUploadFailed;
    return kUploadDone;
}

int CUserFilesUpload::UploadUsers(CDocument *document, const UploadHooks &hooks)
{
    if (!document)
        return kUploadFailed;
    auto *users = dynamic_cast<CUserDoc *>(document);
    if (!users) {
        m_Prompter.show(PromptIcon::None, msg::kNotRightView);
        return kUploadFailed;
    }
    const std::size_t n = users->users().size();
    // Checked before any exchange with the analyzer.
    if (n > static_cast<std::size_t>(kMaxUsers)) {
        m_Prompter.show(PromptIcon::None, formatText(msg::kTooManyUsers, static_cast<int>(n), kMaxUsers));
        return kUploadFailed;
    }
    m_Access.m_bCancel = false;

    const int tag = m_Access.CheckCalibrationTag();
    // Here a negative tag result is reported as failed, not as aborted.
    if (tag < 0)
        return kUploadFailed;
    std::uint8_t status = 0;
    std::uint32_t base = 0;
    if (tag == 1 && m_Access.GetAreaAddress(AREA_USERS, status, base) != SEND_SUCCESS)
        return kUploadFailed;
    // Users need an analyzer that answers the tag check with 1 and reports the area present. There
    // is no fallback address.
    if (tag == 0 || status != kAreaPresent) {
        m_Prompter.show(PromptIcon::None, msg::kAnalyzerNotCompatible);
        return kUploadFailed;
    }

    std::vector<std::uint8_t> current;
    // The current header is read before the erase, so the key check sees what the analyzer holds
    // now.
    if (m_Access.ReadMemory(base, USERS_IMAGE_HEADER_SIZE, current) != SEND_SUCCESS)
        return kUploadFailed;
    // An area whose header lacks the users tag, such as one never written, takes any key.
    const UsersImageHead image =
        ReadUsersImageHead(std::span<const std::uint8_t, USERS_IMAGE_HEADER_SIZE>(current.data(), USERS_IMAGE_HEADER_SIZE));
    // Only the holder of the image's key may replace it.
    if (image.tag == kUsersTag && !EqualKeys(image.key, users->header().key())) {
        m_Prompter.show(PromptIcon::None, msg::kKeyMismatch);
        return kUploadFailed;
    }

    // The range is the header plus one record per user, matching the two writes.
    setRange(hooks, USERS_IMAGE_HEADER_SIZE + VDU_USER_RECORD_SIZE * n);
    int position = 0;
    if (!Program(base, BuildUsersImageHeader(users->header(), users->GetTitleText(), n), position, hooks,
                 R_REPROGRAM_ERASE))
        return kUploadFailed;
    if (!Program(base + static_cast<std::uint32_t>(USERS_IMAGE_HEADER_SIZE), BuildUsersImageRecords(users->users()),
                 position, hooks, R_REPROGRAM_WRITE))
        return kUploadFailed;
    if (!Program(base, {}, position, hooks, R_REPROGRAM_FINISH))
        return kUploadFailed;
    return kUploadDone;
}
