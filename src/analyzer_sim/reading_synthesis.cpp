/*
 * Builds the bytes of synthetic readings: a READING_HEAD, and a body in either the layout-sized
 * form or the V1 form. Each body builder first works out every section's offset from the layout
 * sizes and the counts of results, spectra and user fields. It puts those offsets in the header,
 * then writes the sections in the same order through one ByteWriter and asserts that it ended
 * exactly at the computed length. Spectra are stored compressed, either given as they are or
 * encoded from channels. A stored length or channel count can be given that differs from the data.
 */
#include "analyzer_sim/reading_synthesis.h"

#include "readings/reading_layout.h"
#include "readings/spectrum_encoder.h"

#include <cassert>

namespace {

// A text in a fixed-width field: its bytes up to the width (a text of the full width
// keeps no NUL), zeros after.
void putField(ByteWriter &w, const std::string &text, std::size_t width)
{
    // For example, "ab" in width 4 gives 'a', 'b', 0, 0, and "abcdef" in width 4 gives "abcd" with
    // no NUL.
    const std::size_t n = text.size() < width ? text.size() : width;
    w.text(std::string_view(text).substr(0, n));
    w.zeros(width - n);
}

void putInfoBlock(ByteWriter &w, const SyntheticReading &reading, std::size_t size)
{
    // The stamp, the duration, four zero bytes and the counting time, then zeros up to size.
    w.bytes(reading.stamp);
    w.f32(reading.duration);
    w.zeros(4);
    w.f32(reading.countingTime);
    w.zeros(size - kInfoBlockFixedSize);
}

void putUserFields(ByteWriter &w, const SyntheticReading &reading)
{
    for (const auto &field : reading.userFields) {
        putField(w, field.name, kUserFieldTextSize);
        putField(w, field.value, kUserFieldTextSize);
    }
}

std::uint16_t storedLength(const SyntheticSpectrum &spectrum, std::size_t dataSize)
{
    // A length given by the scenario is written as it is; otherwise the compressed block's size is
    // written.
    return spectrum.storedLength ? *spectrum.storedLength : static_cast<std::uint16_t>(dataSize);
}

std::int32_t storedChannelCount(const SyntheticSpectrum &spectrum)
{
    // A negative channelCount means the real number of channels is written.
    return spectrum.channelCount >= 0 ? spectrum.channelCount : static_cast<std::int32_t>(spectrum.channels.size());
}

void putSpectrumHeader(ByteWriter &w, const SyntheticSpectrum &spectrum, std::size_t dataSize, std::size_t headerSize)
{
    // The base fields take 20 bytes. A 20-byte header holds only those, 24 adds the counting time,
    // and 32 adds the density and the offset too. The zeros fill whatever is left up to
    // headerSize.
    const std::size_t start = w.size();
    w.i32(storedChannelCount(spectrum));
    w.u8(spectrum.sourceCode);
    w.u8(0);
    w.u16(storedLength(spectrum, dataSize));
    w.f32(spectrum.startEnergyKeV);
    w.f32(spectrum.endEnergyKeV);
    w.f32(spectrum.channelWidth);
    if (headerSize >= 24)
        w.f32(spectrum.countingTime);
    if (headerSize >= 32) {
        w.f32(spectrum.channelDensity);
        w.f32(spectrum.channelOffset);
    }
    w.zeros(headerSize - (w.size() - start));
}

} // namespace

std::vector<std::uint8_t> compressedSpectrum(const SyntheticSpectrum &spectrum)
{
    // A given compressed block skips the encoder, even when channels are also set.
    if (spectrum.compressed)
        return *spectrum.compressed;
    return encodeSpectrum(spectrum.channels, spectrum.modeB);
}

READING_HEAD buildReadingHead(const SyntheticReading &reading)
{
    READING_HEAD head;
    head.readingNumber = static_cast<std::uint16_t>(reading.number);
    head.hidden = reading.hidden ? 1 : 0;
    // A reading type given by the scenario wins over the one looked up from the mode id.
    head.readingType = reading.headReadingType
        ? *reading.headReadingType
        : static_cast<std::uint8_t>(CModeNames::LookupReadingType(reading.modeId));
    head.spectraCount = static_cast<std::uint8_t>(reading.spectra.size());
    return head;
}

std::vector<std::uint8_t> buildReadingBody(const SyntheticReading &reading)
{
    const std::uint8_t layout = reading.layout;
    const std::size_t infoSize = ReadingLayout::InfoBlockSize(layout);
    const std::size_t resultsHeaderSize = ReadingLayout::ResultsHeaderSize(layout);
    const std::size_t entrySize = ReadingLayout::ResultEntrySize(layout);
    const std::size_t spectrumHeaderSize = ReadingLayout::SpectrumHeaderSize(layout);

    // The blocks are compressed first because their sizes fix every offset after spectraOffset.
    std::vector<std::vector<std::uint8_t>> blocks;
    for (const auto &spectrum : reading.spectra)
        blocks.push_back(compressedSpectrum(spectrum));

    READING_BODY_HEADER h;
    h.readingNumber = reading.number;
    h.modeId = static_cast<std::uint32_t>(reading.modeId);
    h.layout = layout;
    h.infoOffset = READING_BODY_HEADER_SIZE;
    h.dataOffset = static_cast<std::uint32_t>(h.infoOffset + infoSize);
    h.resultsOffset = static_cast<std::uint32_t>(h.dataOffset + kConvertedDataBlockSize);
    h.spectraOffset = static_cast<std::uint32_t>(h.resultsOffset + resultsHeaderSize + reading.results.size() * entrySize);
    // The spectra table is a count byte, three zero bytes and one 4-byte offset per spectrum. With
    // two spectra it takes 12 bytes, and the first header starts right after it.
    std::size_t offset = h.spectraOffset + 4 + 4 * reading.spectra.size();
    std::vector<std::uint32_t> headerOffsets;
    for (const auto &block : blocks) {
        headerOffsets.push_back(static_cast<std::uint32_t>(offset));
        offset += spectrumHeaderSize + block.size();
    }
    h.userFieldOffset = static_cast<std::uint32_t>(offset);
    // The user field section is a header followed by one fixed-size entry per field.
    h.length = static_cast<std::uint32_t>(offset + kUserFieldSectionHeaderSize + reading.userFields.size() * USER_FIELD_ENTRY_SIZE);

    ByteWriter w(h.length);
    writeReadingBodyHeader(w, h);
    putInfoBlock(w, reading, infoSize);

    // The data fields are written as columns: all names, then all texts, then all values, rather
    // than field by field.
    for (const auto &field : reading.dataFields)
        putField(w, field.name, kDataFieldTextSize);
    for (const auto &field : reading.dataFields)
        putField(w, field.text, kDataFieldTextSize);
    for (const auto &field : reading.dataFields)
        w.f32(field.value);
    w.zeros(kConvertedDataBlockSize - READING_DATA_BLOCK_SIZE);

    // The results header is four signed bytes and a word, padded up to the layout's size.
    w.i8(reading.sequenceCount);
    w.i8(reading.sequencePosition);
    w.i8(static_cast<std::int8_t>(reading.results.size()));
    w.i8(reading.unitCode);
    w.u32(reading.resultsHeaderWord4);
    w.zeros(resultsHeaderSize - kResultsHeaderFixedSize);
    for (const auto &result : reading.results) {
        putField(w, result.name, kResultNameSize);
        w.f32(result.value);
        w.f32(result.error);
        w.f32(result.lodFactor);
        w.zeros(entrySize - kResultEntryFixedSize);
    }

    w.u8(static_cast<std::uint8_t>(reading.spectra.size()));
    w.zeros(3);
    for (const auto headerOffset : headerOffsets)
        w.u32(headerOffset);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        putSpectrumHeader(w, reading.spectra[i], blocks[i].size(), spectrumHeaderSize);
        w.bytes(blocks[i]);
    }

    w.u32(static_cast<std::uint32_t>(reading.userFields.size()));
    putUserFields(w, reading);
    // This checks that the offsets computed above match the bytes written; it does nothing when
    // NDEBUG is defined.
    assert(w.size() == h.length);
    return w.take();
}

std::vector<std::uint8_t> buildReadingBodyV1(const SyntheticReading &reading)
{
    // V1 holds one spectrum: the first one, or a default-constructed one when there are none. Any
    // further spectra are not written.
    const SyntheticSpectrum spectrum = reading.spectra.empty() ? SyntheticSpectrum{} : reading.spectra.front();
    const std::vector<std::uint8_t> block = compressedSpectrum(spectrum);

    READING_BODY_V1 h;
    h.readingNumber = reading.number;
    h.modeId = static_cast<std::uint32_t>(reading.modeId);
    h.infoOffset = READING_BODY_V1_SIZE;
    h.resultsOffset = static_cast<std::uint32_t>(h.infoOffset + kV1InfoBlockSize);
    // V1 has no data block, and its result entries carry the name, value and error only.
    h.spectrumOffset = static_cast<std::uint32_t>(h.resultsOffset + kV1ResultsHeaderSize + reading.results.size() * RESULT_ENTRY_V1_SIZE);
    h.userFieldOffset = static_cast<std::uint32_t>(h.spectrumOffset + kV1SpectrumHeaderSize + block.size());
    h.length = static_cast<std::uint32_t>(h.userFieldOffset + kUserFieldSectionHeaderSize + reading.userFields.size() * USER_FIELD_ENTRY_SIZE);

    ByteWriter w(h.length);
    writeReadingBodyV1(w, h);
    putInfoBlock(w, reading, kV1InfoBlockSize);

    w.i8(reading.sequenceCount);
    w.i8(reading.sequencePosition);
    w.i8(static_cast<std::int8_t>(reading.results.size()));
    // Where the unit code goes in the layout-sized body, V1 has a zero byte.
    w.u8(0);
    w.u32(reading.resultsHeaderWord4);
    for (const auto &result : reading.results) {
        putField(w, result.name, kResultNameSize);
        w.f32(result.value);
        w.f32(result.error);
    }

    // The V1 spectrum header holds the channel count, source, a zero byte, the length, the start
    // energy and the density, and the block follows at once.
    w.i32(storedChannelCount(spectrum));
    w.u8(spectrum.sourceCode);
    w.u8(0);
    w.u16(storedLength(spectrum, block.size()));
    w.f32(spectrum.startEnergyKeV);
    w.f32(spectrum.channelDensity);
    w.bytes(block);

    // The V1 user field header is a count byte, a zero byte, the hidden flag and a zero byte.
    w.u8(static_cast<std::uint8_t>(reading.userFields.size()));
    w.u8(0);
    w.u8(reading.hidden ? 1 : 0);
    w.u8(0);
    putUserFields(w, reading);
    assert(w.size() == h.length);
    return w.take();
}

std::vector<std::uint8_t> buildReadingRecord(const SyntheticReading &reading)
{
    // A record is the head followed by the layout-sized body; the V1 body is not used here.
    const auto body = buildReadingBody(reading);
    ByteWriter w(READING_HEAD_SIZE + body.size());
    writeReadingHead(w, buildReadingHead(reading));
    w.bytes(body);
    return w.take();
}
