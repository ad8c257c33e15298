/*
 * Rebuilds a version-1.0 reading body as a complete current-layout record, made of a head and a
 * body, in a fresh byte buffer. It opens and checks the old body, computes every section offset
 * and the total length up front, and then writes the sections in offset order. A length check at
 * the end ties the writes to the computed layout. UserFieldLosses collects the readings whose user
 * fields did not all fit and turns them into one message.
 */
#include "readings/reading_conversion.h"

#include "common/text.h"
#include "readings/messages.h"
#include "readings/mode_names.h"

#include <algorithm>

namespace {

// 24 bytes of copied and set values, followed by zero padding.
inline constexpr std::size_t kConvertedSpectrumHeaderSize = 84;
// A count, three zero bytes and one 32-bit offset to the only spectrum header.
inline constexpr std::size_t kConvertedDirectorySize = 8;

// Copies bytes up to the first NUL of a field (all of them when it has none).
void copyUpToNul(std::span<const std::uint8_t> from, std::span<std::uint8_t> to)
{
    // Bytes after the NUL are left as they are in the destination; callers pass zeroed arrays, so
    // those bytes end up 0.
    for (std::size_t i = 0; i < from.size() && i < to.size() && from[i] != 0; ++i)
        to[i] = from[i];
}

} // namespace

// The section order is head, body header, information block, data block, results, spectra
// directory, spectrum header with data, and then user fields.
BodyStatus convertBodyV1(std::span<const std::uint8_t> oldBody, std::uint8_t hiddenFlag, Prompter &prompter,
                         std::vector<std::uint8_t> &record, int *userFieldsLeftOut)
{
    BodyStatus status = BodyStatus::Ok;
    const auto old = ReadingBodyV1View::open(oldBody, &status);
    if (!old)
        return status;
    const auto spectrumData = old->spectrumData();
    // A spectrum whose data or channel count does not fit refuses the whole reading.
    if (!spectrumData || !old->spectrumChannelsFit())
        return BodyStatus::SpectraOutside;

    const std::size_t resultCount = static_cast<std::size_t>(old->resultCount());
    // User fields beyond kMaxCurrentUserFields are dropped; their number is reported through
    // userFieldsLeftOut.
    const int userFieldsKept = std::min(old->userFieldCount(), kMaxCurrentUserFields);
    const std::size_t userFieldCount = static_cast<std::size_t>(userFieldsKept);
    const std::size_t resultsSize = READING_BODY_HEADER::ResultsHeaderSize(kConvertedLayout)
        + resultCount * READING_BODY_HEADER::ResultEntrySize(kConvertedLayout);
    const std::size_t spectraOffset = kConvertedResultsOffset + resultsSize;
    const std::size_t spectrumHeaderOffset = spectraOffset + kConvertedDirectorySize;
    const std::size_t userFieldOffset = spectrumHeaderOffset + kConvertedSpectrumHeaderSize + spectrumData->size();
    const std::size_t length = userFieldOffset + kUserFieldSectionHeaderSize + userFieldCount * USER_FIELD_ENTRY_SIZE;
    // Checked before anything is written, so a refused reading leaves record unchanged.
    if (length > kMaxReadingBodyLength)
        return BodyStatus::LengthTooLarge;

    const std::int32_t readingType = CModeNames::GetReadingType(old->modeId(), prompter);

    ByteWriter w(READING_HEAD_SIZE + length);
    READING_HEAD head;
    // The head stores the reading number in 16 bits, while the body header keeps all 32.
    head.readingNumber = static_cast<std::uint16_t>(old->number());
    head.hidden = hiddenFlag;
    head.readingType = static_cast<std::uint8_t>(readingType);
    // Matches the directory count of 1 written below.
    head.spectraCount = 1;
    writeReadingHead(w, head);

    READING_BODY_HEADER body;
    body.length = static_cast<std::uint32_t>(length);
    body.readingNumber = old->number();
    body.modeId = old->header().modeId;
    body.infoOffset = kConvertedInfoOffset;
    body.dataOffset = kConvertedDataOffset;
    body.spectraOffset = static_cast<std::uint32_t>(spectraOffset);
    body.resultsOffset = kConvertedResultsOffset;
    body.userFieldOffset = static_cast<std::uint32_t>(userFieldOffset);
    body.layout = kConvertedLayout;
    writeReadingBodyHeader(w, body);

    w.bytes(old->infoBlock());
    // The old information block is copied unchanged and padded to the current size.
    w.zeros(READING_BODY_HEADER::InfoBlockSize(kConvertedLayout) - kV1InfoBlockSize);

    w.zeros(kConvertedDataBlockSize); // a converted reading has no data fields

    const auto oldResults = old->resultsHeader();
    // Byte 3 of a version-1.0 results header is not a unit code, so kNoUnitCode takes its place.
    w.bytes(oldResults.first(3));
    w.i8(kNoUnitCode);
    w.bytes(oldResults.subspan(4, 4));
    w.zeros(READING_BODY_HEADER::ResultsHeaderSize(kConvertedLayout) - kResultsHeaderFixedSize);
    for (std::size_t i = 0; i < resultCount; ++i) {
        const auto nameBytes = old->resultNameBytes(static_cast<int>(i));
        const auto entry = old->result(static_cast<int>(i));
        std::array<std::uint8_t, kResultNameSize> name{};
        // The first seven bytes are copied up to their NUL and the eighth byte is copied raw. For
        // example, "AB\0xyz.." keeps AB, zeros and the last byte.
        copyUpToNul(nameBytes.first(kResultNameSize - 1), name);
        name[kResultNameSize - 1] = nameBytes[kResultNameSize - 1];
        w.bytes(name);
        w.f32(entry.value);
        w.f32(entry.error);
        // The name, value and error fill 16 bytes; the rest, including lodFactor, is zeroed.
        w.zeros(READING_BODY_HEADER::ResultEntrySize(kConvertedLayout) - 16);
    }

    w.u8(1);
    w.zeros(3);
    w.u32(static_cast<std::uint32_t>(spectrumHeaderOffset));

    const auto oldSpectrum = old->spectrumHeader();
    // The old header's first 12 bytes are copied, and then the current fields are set; 24 bytes in
    // all.
    w.bytes(oldSpectrum.first(8)); // channel count, bytes 4 and 5, data length
    w.bytes(oldSpectrum.subspan(8, 4));
    w.f32(kConvertedStartEnergy);
    w.f32(kConvertedChannelWidth);
    w.f32(old->countingTime());
    w.zeros(kConvertedSpectrumHeaderSize - 24);
    w.bytes(*spectrumData);

    // The count is written as a 32-bit word; the length computed above assumes
    // kUserFieldSectionHeaderSize for it.
    w.u32(static_cast<std::uint32_t>(userFieldCount));
    for (std::size_t i = 0; i < userFieldCount; ++i) {
        const auto entry = old->userFieldBytes(static_cast<int>(i));
        std::array<std::uint8_t, USER_FIELD_ENTRY_SIZE> converted{};
        // The name and the value are each cut at their own NUL, so bytes after a NUL become zeros.
        copyUpToNul(entry.first(kUserFieldTextSize), std::span(converted).first(kUserFieldTextSize));
        copyUpToNul(entry.subspan(kUserFieldTextSize), std::span(converted).subspan(kUserFieldTextSize));
        w.bytes(converted);
    }

    if (w.size() != READING_HEAD_SIZE + length)
        return BodyStatus::Truncated; // cannot happen: the sizes above are the parts written
    record = w.take();
    // The count is given only on success, and only to a caller that asked for it.
    if (userFieldsLeftOut)
        *userFieldsLeftOut = old->userFieldCount() - userFieldsKept;
    return BodyStatus::Ok;
}

void UserFieldLosses::note(std::uint32_t readingNumber, int leftOut)
{
    // Readings that lost no user fields are not kept.
    if (leftOut > 0)
        m_losses.emplace_back(readingNumber, leftOut);
}

std::string UserFieldLosses::message() const
{
    constexpr std::size_t kReadingsNamed = 20;
    std::string text = formatText(msg::kUserFieldsLeftOut, kMaxCurrentUserFields);
    // Names at most 20 readings, in the order they were noted.
    for (std::size_t i = 0; i < m_losses.size() && i < kReadingsNamed; ++i)
        text += formatText(msg::kUserFieldsLeftOutOfReading, m_losses[i].first, m_losses[i].second);
    // With exactly 21 readings the last one gets its own wording; with 25, the message says 5
    // more.
    if (m_losses.size() == kReadingsNamed + 1)
        text += msg::kUserFieldsLeftOutOfOneMore;
    else if (m_losses.size() > kReadingsNamed)
        text += formatText(msg::kUserFieldsLeftOutOfMore, m_losses.size() - kReadingsNamed);
    return text;
}
