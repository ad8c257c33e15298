/*
 * Reads the analyzer's calibration-table area over the serial link into a fixed-size image, and
 * answers table lookups from that copy. QueryFromAnalyzer reads the header and then the entry
 * list, rewrites each list entry to point at its packed place in the image, reads the data in
 * blocks into a scratch buffer and adopts header and image only once every block has arrived.
 * RebuildPointers then derives m_Entries and m_bPresent through LayOut, and it must run again
 * after any other change to header or image. GetTable, GetInfoBlock and the element lookups read
 * only m_Entries and m_Image.
 */
#include "vdt/calib/cal_table_image.h"

#include "common/byte_reader.h"
#include "common/byte_writer.h"
#include "common/prompter.h"
#include "common/text.h"
#include "link/analyzer_memory.h"
#include "link/command_codes.h"
#include "link/frame.h"
#include "link/remote_command.h"
#include "link/send_and_wait.h"
#include "link/serial_port.h"
#include "readings/mode_names.h"
#include "vdt/calib/calibration_dll.h"
#include "vdt/calib/messages.h"

#include <algorithm>
#include <atomic>
#include <memory>

namespace {

// Every failing path returns this status; success is 0.
constexpr int kStopped = 201;
// The entry count is a little-endian 16-bit value starting at this byte of the header.
constexpr std::size_t kEntryCountOffset = 8;
// Index of the information block in the entry list, which is why fewer than two entries are
// refused.
constexpr int kInformationBlock = 1;
constexpr std::size_t kInfoSourceFlagsOffset = 84;

// Two codes share each name; any other code gives an empty string, which is passed on to
// calibrationTableIndex as it is.
std::string sourceNameOf(int code)
{
    switch (code) {
    case FE55:
    case XRTUBE2:
        return "FE55";
    case CD109:
        return "CD109";
    case AM241:
    case AMONLY:
        return "AM241";
    default:
        return {};
    }
}

// Returns kStopped so that callers can refuse and leave with one statement.
int refuse(Prompter &prompter, const std::string &reason)
{
    prompter.show(PromptIcon::Warning, formatText(msg::kCalTablesRefused, reason.c_str()));
    return kStopped;
}

} // namespace

// The image starts zero-filled at full size with no entries and m_bPresent false, so every query
// answers empty until tables are loaded.
CCalTableImage::CCalTableImage() : m_Image(kCalTableImageSize, 0) {}

bool CCalTableImage::LayOut(std::span<const std::uint8_t> image, int count, std::vector<Entry> &entries,
                            long long &dataEnd)
{
    entries.clear();
    // For example, count 2 with sizes 100 and 50 gives a 16-byte list, entries at 16 and 116, and
    // dataEnd 166.
    const std::size_t list = kCalTableEntrySize * std::size_t(count);
    if (count < 2 || list > image.size())
        return false;
    ByteReader r(image.first(list));
    long long offset = static_cast<long long>(list);
    for (int i = 0; i < count; ++i) {
        // The stored offset is ignored and only the size is kept: entries are always placed back
        // to back after the list.
        r.skip(4);
        const std::int32_t size = r.i32();
        if (size < 0)
            return false;
        entries.push_back({std::size_t(offset), std::size_t(size)});
        offset += size;
    }
    dataEnd = offset;
    // r.ok() catches a list that could not be read in full, and the last test keeps every entry
    // inside the image.
    return r.ok() && offset <= static_cast<long long>(image.size());
}

bool CCalTableImage::RebuildPointers()
{
    std::uint32_t tag = 0;
    readU32At(m_Header, 0, tag);
    const int count = m_Header[kEntryCountOffset] | m_Header[kEntryCountOffset + 1] << 8;
    long long dataEnd = 0;
    // LayOut runs only when the tag matches, and a failed layout leaves the tables absent with no
    // entries.
    m_bPresent = tag == kCalibrationTablesTag && LayOut(m_Image, count, m_Entries, dataEnd);
    if (!m_bPresent) {
        m_Entries.clear();
        return false;
    }
    // Writes each computed offset little-endian into the first four bytes of its list entry, so
    // the stored list agrees with m_Entries.
    for (std::size_t i = 0; i < m_Entries.size(); ++i) {
        const auto offset = static_cast<std::uint32_t>(m_Entries[i].offset);
        for (std::size_t b = 0; b < 4; ++b)
            m_Image[i * kCalTableEntrySize + b] = static_cast<std::uint8_t>(offset >> (8 * b));
    }
    return true;
}

std::span<const std::uint8_t> CCalTableImage::GetTable(int index) const
{
    // While the tables are absent entryCount is 0, so every index gives an empty span.
    if (index < 0 || index >= entryCount())
        return {};
    const Entry &entry = m_Entries[std::size_t(index)];
    return std::span<const std::uint8_t>(m_Image).subspan(entry.offset, entry.size);
}

std::span<const std::uint8_t> CCalTableImage::GetInfoBlock() const
{
    return m_bPresent ? GetTable(kInformationBlock) : std::span<const std::uint8_t>();
}

std::string CCalTableImage::SerialNumber() const
{
    const auto info = GetInfoBlock();
    ByteReader r(info);
    return r.fixedText(info.size());
}

std::uint32_t CCalTableImage::SourceFlags() const
{
    std::uint32_t flags = 0;
    readU32At(GetInfoBlock(), kInfoSourceFlagsOffset, flags);
    return flags;
}

int CCalTableImage::GetTableIndex(int modeId, int sourceCode, Prompter &prompter) const
{
    // The warning is shown on every miss, including the calls made from GetElementNames and
    // GetElementRecord.
    const int index = calibrationTableIndex(modeId, sourceNameOf(sourceCode));
    if (index < 0)
        prompter.show(PromptIcon::Warning, formatText(msg::kUnsupportedMode, modeId));
    return index;
}

void CCalTableImage::GetElementNames(int modeId, int sourceCode, CStringArrayEx &names, Prompter &prompter) const
{
    names.clear();
    const int index = GetTableIndex(modeId, sourceCode, prompter);
    const auto table = m_bPresent ? GetTable(index) : std::span<const std::uint8_t>();
    ByteReader r(table);
    // Only whole 48-byte records are read; bytes past the last whole record are ignored.
    for (std::size_t i = 0; i < table.size() / kCalTableRecordSize; ++i) {
        std::string name = r.fixedText(kCalTableRecordSize);
        if (!name.empty())
            names.push_back(std::move(name));
    }
}

bool CCalTableImage::GetElementRecord(int modeId, int sourceCode, const std::string &name, CalTableRecord &record,
                                      Prompter &prompter) const
{
    record.fill(0);
    const int index = GetTableIndex(modeId, sourceCode, prompter);
    const auto table = m_bPresent ? GetTable(index) : std::span<const std::uint8_t>();
    // The first matching record wins, and its full 48 bytes are copied, name included.
    for (std::size_t at = 0; at + kCalTableRecordSize <= table.size(); at += kCalTableRecordSize) {
        const auto bytes = table.subspan(at, kCalTableRecordSize);
        ByteReader r(bytes);
        if (trimRight(r.fixedText(kCalTableRecordSize)) == name) {
            std::copy(bytes.begin(), bytes.end(), record.begin());
            return true;
        }
    }
    return false;
}

int CCalTableImage::QueryFromAnalyzer(CSerialPort &port, Prompter &prompter, const CalTableProgress &progress)
{
    // Nothing here sets this flag, so a send ends only on success, its timeouts and failure
    // limits, or the user's answer to the link's prompts.
    std::atomic<bool> cancel{false};
    auto reply = std::make_unique<CRemoteCommand>();
    const auto send = [&](CRemoteCommand &command, int timeoutMs, int failureLimit) {
        return command.BuildFrame(prompter) &&
               port.SendAndWait(command, cancel, timeoutMs, failureLimit, prompter, reply.get()) == SEND_SUCCESS;
    };
    // The returned span points into reply's data, so it is only valid until the next send
    // overwrites reply.
    const auto readMemory = [&](std::uint32_t address, std::uint32_t count, int timeoutMs, int failureLimit) {
        auto command = std::make_unique<CRemoteCommand>();
        command->m_cCommand = R_READ_MEMORY;
        command->m_nAddress = address;
        command->m_nDataSize = count;
        return send(*command, timeoutMs, failureLimit) ? reply->data() : std::span<const std::uint8_t>();
    };

    // Analyzers of the older memory layout keep no tables this feature can read.
    const int layout = CheckCalibrationTagWith(
        [&](const CRemoteCommand &command, CRemoteCommand *into) {
            return port.SendAndWait(command, cancel, kListTimeoutMs, kListFailureLimit, prompter, into);
        },
        prompter);
    // A negative layout means the check itself failed; 0 means the older layout.
    if (layout < 0)
        return kStopped;
    if (layout == 0) {
        prompter.show(PromptIcon::Warning, msg::kNotCompatible);
        return kStopped;
    }

    auto area = std::make_unique<CRemoteCommand>();
    area->m_cCommand = R_GET_LIBRARY_ADDRESS;
    area->m_cAreaType = AREA_CALIBRATION_TABLES;
    if (!send(*area, kListTimeoutMs, kListFailureLimit))
        return kStopped;
    // An analyzer without the area names no address worth reading.
    if (reply->m_cAreaStatus != kAreaPresent) {
        prompter.show(PromptIcon::Warning, msg::kAnalyzerNotProgrammed);
        return kStopped;
    }
    const std::uint32_t address = reply->m_nAddress;

    std::array<std::uint8_t, kCalTableHeaderSize> header{};
    std::uint32_t tag = 0;
    const auto headerBytes = readMemory(address, kCalTableHeaderSize, kListTimeoutMs, kListFailureLimit);
    // A failed read gives an empty span, so this size test catches both failure and a short reply.
    if (headerBytes.size() != header.size())
        return kStopped;
    std::copy(headerBytes.begin(), headerBytes.end(), header.begin());
    if (!readU32At(header, 0, tag) || tag != kCalibrationTablesTag) {
        prompter.show(PromptIcon::Warning, msg::kAnalyzerNotProgrammed);
        return kStopped;
    }
    const int count = header[kEntryCountOffset] | header[kEntryCountOffset + 1] << 8;
    if (count < 2)
        return refuse(prompter, formatText(msg::kCalTablesTooFewEntries, count));
    const std::uint32_t listSize = std::uint32_t(kCalTableEntrySize) * std::uint32_t(count);
    // The whole entry list has to come back in a single memory read.
    if (listSize > kMaxDataSize)
        return refuse(prompter, formatText(msg::kCalTablesTooLarge, static_cast<long long>(listSize),
                                           static_cast<int>(kMaxDataSize)));

    const auto list = readMemory(address + std::uint32_t(kCalTableHeaderSize), listSize, kListTimeoutMs,
                                 kListFailureLimit);
    if (list.size() != listSize)
        return kStopped;
    // The data is taken to follow the list without gaps, in entry order: the image keeps
    // the sizes and lays the entries out packed.
    ByteReader r(list);
    // The analyzer's addresses serve only to measure the span to read; the image gets new offsets,
    // packed from the end of the list.
    std::vector<std::uint32_t> addresses;
    std::int32_t lastSize = 0;
    ByteWriter image(kCalTableImageSize);
    // With count 3 and sizes 10, 20 and 30, the list takes 24 bytes, the offsets written are 24,
    // 34 and 54, and packed ends at 84.
    long long packed = listSize;
    for (int i = 0; i < count; ++i) {
        addresses.push_back(r.u32());
        lastSize = r.i32();
        if (lastSize < 0)
            return refuse(prompter, msg::kCalTablesNegativeLength);
        image.u32(static_cast<std::uint32_t>(packed));
        image.i32(lastSize);
        packed += lastSize;
    }
    // The data runs from the first entry to the end of the last one.
    const long long length = static_cast<long long>(addresses.back()) + lastSize - addresses.front();
    if (length < 0)
        return refuse(prompter, msg::kCalTablesNegativeLength);
    // The larger of the span read and the packed layout must fit, since the span is copied in raw
    // while the list describes the packed layout.
    const long long needed = std::max(static_cast<long long>(listSize) + length, packed);
    if (needed > static_cast<long long>(kCalTableImageSize))
        return refuse(prompter, formatText(msg::kCalTablesTooLarge, needed, static_cast<int>(kCalTableImageSize)));

    std::vector<std::uint8_t> scratch = image.take();
    scratch.resize(kCalTableImageSize, 0);
    // The bar counts header, list and data bytes, and starts past the header and list, which have
    // already been read.
    const int range = static_cast<int>(listSize + length + kCalTableHeaderSize);
    if (progress.begin)
        progress.begin(range, static_cast<int>(listSize + kCalTableHeaderSize));
    if (progress.pump)
        progress.pump();

    std::uint32_t from = address + std::uint32_t(kCalTableHeaderSize) + listSize;
    std::size_t into = listSize;
    auto remaining = static_cast<std::uint32_t>(length);
    while (remaining > 0) {
        // With 250000 bytes remaining the reads are 99950, 99950 and then the last 50100 in one
        // go.
        const std::uint32_t block = remaining > kLastBlockMax ? kBlockSize : remaining;
        const auto data = readMemory(from, block, kBlockTimeoutMs, kBlockFailureLimit);
        if (data.size() != block)
            return kStopped;
        std::copy(data.begin(), data.end(), scratch.begin() + std::ptrdiff_t(into));
        from += block;
        into += block;
        remaining -= block;
        if (progress.step)
            progress.step(static_cast<int>(into + kCalTableHeaderSize));
        if (progress.pump)
            progress.pump();
    }

    // Only here does the object change, so any earlier return leaves the previous copy untouched.
    m_Header = header;
    m_Image = std::move(scratch);
    RebuildPointers();
    return 0;
}
