// The library transfers of CCommMgr: upload of the current library into the analyzer and
// download of the analyzer's library of the set's kind.

#include "common/byte_reader.h"
#include "common/byte_writer.h"
#include "common/prompter.h"
#include "common/text.h"
#include "link/command_codes.h"
#include "vdtl/alloy_library.h"
#include "vdtl/comm_mgr.h"
#include "vdtl/library_file.h"
#include "vdtl/messages.h"

#include <algorithm>

namespace {
// Each callback of the view is optional; a view with none set runs the transfer without showing
// progress or status.
void showRange(const TransferView &view, int lower, int upper)
{
    if (view.setRange)
        view.setRange(lower, upper);
}

void showPosition(const TransferView &view, int position)
{
    if (view.setPosition)
        view.setPosition(position);
}

void showStatus(const TransferView &view, const std::string &text)
{
    if (view.setStatus)
        view.setStatus(text);
}

template <std::size_t N>
void setTagLetters(std::array<char, N> &field, std::string_view letters)
{
    // Copies the letters and pads with NUL; letters past N are dropped.
    for (std::size_t i = 0; i < N; ++i)
        field[i] = i < letters.size() ? letters[i] : '\0';
}

// The records [first, first + count) of a library as they lie in its file.
std::vector<std::uint8_t> recordBlock(const AlloyLibraryEntry &lib, int first, int count)
{
    ByteWriter w;
    // The caller keeps first + count within the library's vector of its kind; super-alloy
    // libraries give 152 bytes per record, the others 216.
    for (int i = first; i < first + count; ++i) {
        if (lib.kind == LibraryKind::SuperAlloy)
            writeSuperAlloyRecord(w, lib.superAlloys[static_cast<std::size_t>(i)]);
        else
            writeAlloyRecord(w, lib.alloys[static_cast<std::size_t>(i)]);
    }
    return w.take();
}
} // namespace

// On success, place holds the generation, the base address and the tag expected there; result is
// set only on failure.
bool CCommMgr::RequestArea(const LibraryArea &area, AreaPlace &place, int &result, const TransferView &view)
{
    if (!SendGetLibraryAddress(area.type)) {
        showStatus(view, msg::kAbortingDownload);
        result = kTransferFailed;
        return false;
    }
    std::uint32_t base = 0;
    const int code = ReadLibraryAddressReply(base);
    // Each case either fills place and returns true, or sets result and returns false; a fail
    // reply is not retried here.
    switch (code) {
    case kReplyOk:
        place = {Generation::V50, base, area.tag50};
        Trace(msg::kTraceVersion50);
        return true;
    case kReplyOldAnalyzer:
    case kReplyInvalid:
        // A 4.0 analyzer does not know the request: its libraries lie at fixed places.
        place = {Generation::V40, area.fixedBase, area.tag40};
        Trace(msg::kTraceVersion40);
        return true;
    case kReplyFail:
        // No place is known: nothing is written to a guessed address.
        showStatus(view, msg::kReceivedFail);
        result = kTransferFailed;
        return false;
    // No status is shown for this case; the caller only gets kTransferNoAnswer.
    case CSerial::kWaitNoAnswer:
        result = kTransferNoAnswer;
        return false;
    default:
        showStatus(view, msg::kAbortingDownload);
        result = kTransferFailed;
        return false;
    }
}

bool CCommMgr::TakeReply(int code, std::span<const std::uint8_t> frame, const std::function<int()> &readReply,
                         const std::string &notResponding, const TransferView &view, int &result)
{
    // A fail reply hands the same frame and reply reader to ResendOnFail; the transfer fails only
    // if that still ends in a fail.
    if (code == kReplyFail) {
        code = ResendOnFail(frame, readReply);
        if (code == kReplyFail) {
            showStatus(view, msg::kReceivedFail);
            result = kTransferFailed;
            return false;
        }
    }
    // Only kReplyOk lets the transfer go on; every other code sets result and returns false.
    switch (code) {
    case kReplyOk:
        return true;
    case kReplyCancelled:
        result = kTransferStopped;
        return false;
    case CSerial::kWaitNoAnswer:
        showStatus(view, notResponding);
        result = kTransferNoAnswer;
        return false;
    default:
        showStatus(view, msg::kAbortingDownload);
        result = kTransferFailed;
        return false;
    }
}

int CCommMgr::UploadLibrary(const TransferView &view)
{
    // m_lossSaid is cleared before each run because EndOfTransfer checks it before warning.
    m_lossSaid = false;
    return EndOfTransfer(RunUpload(view));
}

int CCommMgr::DownloadLibrary(const TransferView &view)
{
    m_lossSaid = false;
    return EndOfTransfer(RunDownload(view));
}

// A transfer that failed because the analyzer went away (unplugged, switched off) ends as
// one the analyzer stopped answering: the progress window then says that the port must be
// connected again and closes it, so the tool bar shows the link as it is. Left open, the
// port would fail every later transfer at once with nothing said of why.
int CCommMgr::EndOfTransfer(int result)
{
    // Only a failure with the line lost becomes a no-answer result; every other result passes
    // through unchanged.
    if (result != kTransferFailed || !LineLost())
        return result;
    if (!m_lossSaid)
        m_prompter.show(PromptIcon::Warning, msg::kAnalyzerLost);
    return kTransferNoAnswer;
}

int CCommMgr::RunUpload(const TransferView &view)
{
    // The port and the library are checked before any byte is sent, so a refused transfer leaves
    // the analyzer untouched.
    if (!IsOpen()) {
        m_prompter.show(PromptIcon::Warning, msg::kConnectSerialPort);
        return kTransferRefused;
    }
    if (!m_library) {
        m_prompter.show(PromptIcon::Warning, formatText(msg::kLibraryNotLoadedN, 1));
        return kTransferRefused;
    }
    CVDTlAlloyLibrary &set = *m_library;
    const LibraryArea area = libraryAreaOf(set.GetKind());
    // Nothing left over from an earlier exchange may pass for a reply of this one.
    m_serial.ClearAndPurge();
    AreaPlace place;
    int result = kTransferDone;
    // The area request comes before the loaded-library check, so the analyzer is queried even when
    // that check then refuses.
    if (!RequestArea(area, place, result, view))
        return result;
    AlloyLibraryEntry *lib = set.Current();
    if (!set.IsLibraryLoaded() || !lib) {
        m_prompter.show(PromptIcon::Warning, formatText(msg::kLibraryNotLoadedN, 2));
        return kTransferRefused;
    }

    const int count = lib->alloyCount();
    const int size = set.GetRecordSize();
    const bool super = lib->kind == LibraryKind::SuperAlloy;
    // The extra 10 stands for the erase step: 50 records of 216 bytes give a range of 0 to 10810.
    showRange(view, 0, count * size + 10);

    // The analyzer takes the header with every element slot and the number of records
    // sent, and the tag of its own generation; the library keeps both afterwards.
    lib->header.elementCount = static_cast<std::int16_t>(kElementSlots);
    lib->header.alloyCount = static_cast<std::int16_t>(count);
    // The letters are replaced with those of the analyzer's generation, e.g. "XDRG" for a normal
    // library on a 5.0 analyzer.
    setTagLetters(lib->tag.tag, place.tag);

    const auto readReprogram = [this] { return ReadReprogramReply(); };
    // The erase carries the tag and header just updated, so the analyzer learns how many records
    // follow.
    const auto erase = eraseDataOf(lib->tag, lib->header);
    if (SendReprogram(R_REPROGRAM_ERASE, 0, erase) == 0) {
        showStatus(view, msg::kAbortingDownload);
        return kTransferFailed;
    }
    int position = 10;
    showPosition(view, position);
    // lastReprogramFrame gives TakeReply the exact frame to resend on a fail reply.
    if (!TakeReply(ReadReprogramReply(), lastReprogramFrame(), readReprogram, msg::kNotResponding1, view, result))
        return result;

    // Records start recordOffset past the base: 0xCE after the header, or 0xD0 for super-alloy
    // areas.
    std::uint32_t address = place.base + area.recordOffset;
    // A normal block of 23 × 216 = 4968 bytes makes a 4982-byte frame, and a super block of 32 ×
    // 152 = 4864 bytes a 4878-byte one; both fit the 5080-byte frame buffer.
    const int blockRecords = super ? kSuperWriteBlockRecords : kWriteBlockRecords;
    const std::string notResponding2 = formatText(msg::kNotRespondingN, 2);
    for (int i = 0; i < count; i += blockRecords) {
        // 50 records go out as blocks of 23, 23 and 4.
        const int k = std::min(count - i, blockRecords);
        const auto block = recordBlock(*lib, i, k);
        // Cancel is checked before each send and again before its reply is read.
        if (m_bCancel)
            return kTransferStopped;
        if (SendReprogram(R_REPROGRAM_WRITE, address, block) == 0) {
            showStatus(view, msg::kAbortingDownload);
            return kTransferFailed;
        }
        position += k * size;
        showPosition(view, position);
        if (m_bCancel)
            return kTransferStopped;
        if (!TakeReply(ReadReprogramReply(), lastReprogramFrame(), readReprogram, notResponding2, view, result))
            return result;
        // The address moves on only after the analyzer has accepted the block.
        address += static_cast<std::uint32_t>(k * size);
    }

    // The finish sub-command carries no data.
    if (SendReprogram(R_REPROGRAM_FINISH, 0, {}) == 0) {
        showStatus(view, msg::kAbortingDownload);
        return kTransferFailed;
    }
    if (!TakeReply(ReadReprogramReply(), lastReprogramFrame(), readReprogram, formatText(msg::kNotRespondingN, 3),
                   view, result))
        return result;
    showStatus(view, msg::kProgrammedSuccessfully);
    return kTransferDone;
}

int CCommMgr::RunDownload(const TransferView &view)
{
    if (!m_library) {
        m_prompter.show(PromptIcon::Warning, formatText(msg::kLibraryNotLoadedN, 3));
        return kTransferRefused;
    }
    if (!IsOpen()) {
        m_prompter.show(PromptIcon::Warning, msg::kConnectSerialPort);
        return kTransferRefused;
    }
    CVDTlAlloyLibrary &set = *m_library;
    const LibraryKind kind = set.GetKind();
    const LibraryArea area = libraryAreaOf(kind);
    m_serial.ClearAndPurge();
    AreaPlace place;
    int result = kTransferDone;
    if (!RequestArea(area, place, result, view))
        return result;

    // Reads `count` bytes at `address` into the receive buffer, with resends.
    auto readMemory = [&](std::uint32_t count, std::uint32_t address, int step) {
        // Cancel is checked before every read, so a download can stop between blocks.
        if (m_bCancel) {
            result = kTransferStopped;
            return false;
        }
        if (!SendReadMemory(count, address)) {
            showStatus(view, msg::kAbortingDownload);
            result = kTransferFailed;
            return false;
        }
        // This is a copy of the request as sent, which TakeReply uses for a resend. Steps 4, 5 and
        // 6 tell the tag, header and record reads apart in the not-responding message.
        const std::array<std::uint8_t, kReadMemoryFrameSize> request = m_readFrame;
        return TakeReply(ReadReply(count), request, [this, count] { return ReadReply(count); },
                         formatText(msg::kNotRespondingN, step), view, result);
    };

    // The 10-byte tag at the base is read first and decides which layout follows.
    if (!readMemory(LIBRARY_TAG_SIZE, place.base, 4))
        return result;
    LIBRARY_TAG tag;
    {
        ByteReader r(receivedData());
        tag = readLibraryTag(r);
    }
    const std::string tagName = tagText(tag);
    // A "VDRG" tag is accepted only for a normal library; it marks a pre-4.0 library with no
    // header.
    const bool old = kind == LibraryKind::Normal && tagName == kTagOldNormal;
    if (tagName != place.tag && !old) {
        showStatus(view, msg::kNoLibraryOfThisType);
        return kTransferFailed;
    }

    LIBRARY_HEADER header;
    int count = 0;
    int recordSize = 0;
    std::uint32_t address = 0;
    if (old) {
        // The old library becomes a 4.0 normal one: tag "WDRG" with version "4.00", the working
        // header in place of a read header, and 112-byte records taken from 0x10000A.
        tag = makeTag(kTagNormal, kVersionText400, tag.alloyCount);
        header = set.WorkingHeader();
        count = tag.alloyCount;
        recordSize = static_cast<int>(OLD_ALLOY_RECORD_SIZE);
        address = kOldRecordsAddress;
    } else {
        if (!readMemory(LIBRARY_HEADER_SIZE, place.base + kLibraryHeaderOffset, 5))
            return result;
        ByteReader r(receivedData());
        header = readLibraryHeader(r);
        count = header.alloyCount;
        recordSize = static_cast<int>(kind == LibraryKind::SuperAlloy ? SUPER_ALLOY_RECORD_SIZE : ALLOY_RECORD_SIZE);
        address = place.base + area.recordOffset;
    }
    // The header keeps the count in 16 signed bits; a count it cannot hold is no library.
    if (count < 0 || count > 0x7FFF) {
        showStatus(view, msg::kAbortingDownload);
        return kTransferFailed;
    }
    header.alloyCount = static_cast<std::int16_t>(count);
    showRange(view, 0, count * recordSize);

    // The library is gathered aside and joins the set only once every record has come.
    AlloyLibraryEntry entry;
    entry.kind = kind;
    entry.tag = tag;
    entry.header = header;
    entry.modified = true;
    // The library name in the header, read up to its NUL and converted from code page 1252,
    // becomes the entry's path.
    entry.path = cp1252ToUtf8(fixedFieldText(header.name));
    // 44 old records of 112 bytes (4928) and 23 records of 216 bytes (4968) each fit the 4980-byte
    // receive buffer.
    const int blockRecords = old ? kOldReadBlockRecords : kReadBlockRecords;
    int position = 0;
    // A count of 0 skips the loop and still adds an empty library.
    for (int i = 0; i < count; i += blockRecords) {
        const int k = std::min(count - i, blockRecords);
        const auto bytes = static_cast<std::uint32_t>(k * recordSize);
        if (!readMemory(bytes, address, 6))
            return result;
        ByteReader r(receivedData());
        for (int j = 0; j < k; ++j) {
            if (kind == LibraryKind::SuperAlloy)
                entry.superAlloys.push_back(readSuperAlloyRecord(r));
            else if (old)
                entry.alloys.push_back(ConvertOldRecord(readOldAlloyRecord(r)));
            else
                entry.alloys.push_back(readAlloyRecord(r));
        }
        address += bytes;
        position += static_cast<int>(bytes);
        showPosition(view, position);
    }
    // The tag carries the count that was actually read, also for a library taken from an old tag.
    entry.tag.alloyCount = static_cast<std::uint16_t>(count);

    // The set's working header is replaced by the one read; for an old library it is already the
    // working header.
    set.WorkingHeader() = header;
    set.AppendLibrary(std::move(entry));
    showStatus(view, msg::kDownloadedSuccessfully);
    return kTransferDone;
}
