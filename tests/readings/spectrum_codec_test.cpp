/*
 * Tests the spectrum decoder. CSpectrumCodec::Decompress expands a compressed block into 4000
 * channel values. DecodeSpectrum or DecodeV1Spectrum find a spectrum inside a reading body, expand
 * it, divide it by a counting time and, for layout 2 and version 1.0, rebin it. Blocks are written
 * by hand through blockOf to pin the bit format, or by encodeSpectrum to round-trip random data.
 * Bodies from buildBody and buildV1Body hold only the fields the decoder reads, and failure cases
 * spoil one field and require the matching status and an all-zero output.
 */
#include "readings/spectrum_codec.h"

#include "common/byte_writer.h"
#include "readings/reading_layout.h"
#include "readings/spectrum_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A compressed block from the first groups written by hand; the remaining groups up to
// 1000 hold only zero differences.
Bytes blockOf(bool modeB, std::size_t handGroups, const Bytes &groups)
{
    // Byte 0 is the mode flag. Each filler group is tag 0x00: in mode A that means four unchanged
    // channels with no payload, in mode B four one-byte zero differences, hence the four extra
    // bytes.
    Bytes block{static_cast<std::uint8_t>(modeB ? 1 : 0)};
    block.insert(block.end(), groups.begin(), groups.end());
    for (std::size_t g = handGroups; g < kSpectrumGroups; ++g) {
        block.push_back(0x00);
        if (modeB)
            block.insert(block.end(), 4, 0x00);
    }
    return block;
}

ExpandedSpectrum expand(const Bytes &block)
{
    ExpandedSpectrum values;
    // Filled with -7, so any channel the decoder never writes stands out.
    values.fill(-7);
    EXPECT_TRUE(CSpectrumCodec::Decompress(block, values));
    return values;
}

void putU16(Bytes &b, std::size_t pos, std::uint16_t v)
{
    b.at(pos) = static_cast<std::uint8_t>(v);
    b.at(pos + 1) = static_cast<std::uint8_t>(v >> 8);
}

void putU32(Bytes &b, std::size_t pos, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.at(pos + i) = static_cast<std::uint8_t>(v >> (8 * i));
}

void putF32(Bytes &b, std::size_t pos, float v)
{
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    putU32(b, pos, bits);
}

struct TestSpectrum {
    std::vector<std::int32_t> channels; // expanded values; [0] is ignored by the encoder
    std::int32_t channelCount = 4000;
    std::uint8_t sourceCode = 0;
    float countingTime = 1.0f;          // the header's own, where the layout has one
    float density = 4.0f;               // layout 2
    float offset = 0.0f;                // layout 2
    bool modeB = false;
};

// Offsets within the body of the information block, the spectra directory and each spectrum
// header, kept so failure cases can patch one field.
struct BuiltBody {
    Bytes bytes;
    std::size_t info = 0;
    std::size_t directory = 0;
    std::vector<std::size_t> headers;
};

// A version 4.0/5.0 body holding only what the spectrum code reads: the body header, an
// information block with its counting time, the spectra directory and the spectra.
BuiltBody buildBody(std::uint8_t layout, float infoCountingTime, const std::vector<TestSpectrum> &spectra)
{
    BuiltBody built;
    ByteWriter w;
    // The body header stays zero until the end, when its length, the two offsets and the layout
    // byte are patched in.
    w.zeros(READING_BODY_HEADER_SIZE);
    built.info = w.size();
    // The information block carries only its counting time, at kInfoCountingTimeOffset; the rest
    // is zero padding to the layout's block size.
    w.zeros(kInfoCountingTimeOffset);
    w.f32(infoCountingTime);
    w.zeros(ReadingLayout::InfoBlockSize(layout) - kInfoCountingTimeOffset - 4);
    built.directory = w.size();
    // Directory: a count byte, three pad bytes, then one 4-byte header offset per spectrum, each
    // patched in as its header is placed.
    w.u8(static_cast<std::uint8_t>(spectra.size()));
    w.zeros(3);
    w.zeros(4 * spectra.size());
    const std::size_t headerSize = ReadingLayout::SpectrumHeaderSize(layout);
    for (std::size_t s = 0; s < spectra.size(); ++s) {
        const TestSpectrum &spectrum = spectra[s];
        const Bytes block = encodeSpectrum(spectrum.channels, spectrum.modeB);
        const std::size_t header = w.size();
        built.headers.push_back(header);
        w.patchU32(built.directory + 4 + 4 * s, static_cast<std::uint32_t>(header));
        // Spectrum header: channel count, source code, a zero byte, the block length at +6, and
        // three floats. The counting time follows at +20 when the header is longer than 20 bytes,
        // and for layout 2 the density at +24 and the offset at +28. Zeros pad the header to the
        // layout's size, and the block follows.
        w.i32(spectrum.channelCount);
        w.u8(spectrum.sourceCode);
        w.u8(0);
        w.u16(static_cast<std::uint16_t>(block.size()));
        w.f32(0.0f);
        w.f32(40.0f);
        w.f32(25.0f);
        if (headerSize > 20)
            w.f32(spectrum.countingTime);
        if (layout == 2) {
            w.f32(spectrum.density);
            w.f32(spectrum.offset);
        }
        w.zeros(header + headerSize - w.size());
        w.bytes(block);
    }
    built.bytes = w.take();
    // Patched last, once the total size is known: the body length at offset 0, then the offsets of
    // the information block and the directory, and the layout byte.
    putU32(built.bytes, 0, static_cast<std::uint32_t>(built.bytes.size()));
    putU32(built.bytes, kBodyInfoBlockOffsetField, static_cast<std::uint32_t>(built.info));
    putU32(built.bytes, kBodySpectraOffsetField, static_cast<std::uint32_t>(built.directory));
    built.bytes[kBodyLayoutByteOffset] = layout;
    return built;
}

struct BuiltV1Body {
    Bytes bytes;
    std::size_t header = 0;
};

// A version-1.0 body: 28 bytes of start, the 68-byte information block, the spectrum.
BuiltV1Body buildV1Body(float infoCountingTime, std::int32_t channelCount, float density,
                        const std::vector<std::int32_t> &channels)
{
    const Bytes block = encodeSpectrum(channels);
    // Seven words make the 28-byte start: the length, patched at the end, then 1, 0, 28, 0, 96, 0.
    // The 28 and 96 locate the information block and the spectrum header.
    ByteWriter w;
    w.u32(0);
    w.u32(1);
    w.u32(0);
    w.u32(28);
    w.u32(0);
    w.u32(28 + 68);
    w.u32(0);
    w.zeros(kInfoCountingTimeOffset);
    w.f32(infoCountingTime);
    w.zeros(68 - kInfoCountingTimeOffset - 4);
    BuiltV1Body built;
    built.header = w.size();
    // V1 spectrum header, 16 bytes: channel count, two zero bytes, block length, a float, then the
    // channel density at +12.
    w.i32(channelCount);
    w.zeros(2);
    w.u16(static_cast<std::uint16_t>(block.size()));
    w.f32(0.0f);
    w.f32(density);
    w.bytes(block);
    built.bytes = w.take();
    putU32(built.bytes, 0, static_cast<std::uint32_t>(built.bytes.size()));
    return built;
}

std::vector<std::int32_t> ramp(std::size_t count, std::int32_t step)
{
    // Channel i holds i * step, so neighbouring channels always differ by the same step.
    std::vector<std::int32_t> channels(count);
    for (std::size_t i = 0; i < count; ++i)
        channels[i] = static_cast<std::int32_t>(i) * step;
    return channels;
}

// Refusals must leave the output zeroed; the failure tests fill it with 123 first so leftovers
// show.
bool allZero(const SpectrumRates &rates)
{
    return std::all_of(rates.begin(), rates.end(), [](float v) { return v == 0.0f; });
}

} // namespace

// --- compressed blocks made by hand ---

TEST(SpectrumDecompress, ModeATagZeroRepeatsTheValueWithoutPayload)
{
    // Group 1: difference -5 (code 1, 0xFB), then three zeros; group 2: tag 0x00.
    const auto values = expand(blockOf(false, 2, {0x01, 0xFB, 0x00}));
    // A difference of -5 raises channel 1 to 5, since each channel is the previous one minus its
    // difference. Tags of 0 then copy 5 through channel 3999, while channel 0 stays 0.
    EXPECT_EQ(values[0], 0);
    for (std::size_t j = 1; j < kSpectrumChannels; ++j)
        ASSERT_EQ(values[j], 5) << j;
}

TEST(SpectrumDecompress, ModeBTagZeroTakesFourOneByteDifferences)
{
    // 0xFF is -1 (the value rises by 1); 0x80 is -128.
    const auto values = expand(blockOf(true, 2, {0x00, 0xFF, 0xFF, 0x01, 0x80, 0x00, 0x00, 0x00, 0x00, 0x02}));
    // Group 1 has tag 0 and differences -1, -1, +1, -128, giving 1, 2, 1, 129. Group 2 has 0, 0,
    // 0, +2, giving 129, 129, 129, 127, which the filler groups hold to the end.
    const std::vector<std::int32_t> expected = {0, 1, 2, 1, 129, 129, 129, 129, 127, 127};
    EXPECT_EQ(std::vector<std::int32_t>(values.begin(), values.begin() + 10), expected);
    EXPECT_EQ(values[3999], 127);
}

TEST(SpectrumDecompress, PayloadsAreBigEndianWithTheSignInTheFirstByte)
{
    struct Case {
        const char *what;
        bool modeB;
        Bytes group;   // one group: the difference sits in the first slot, the rest are 0
        std::int32_t channel1;
    };
    // Each tag holds four 2-bit codes, the low bits for the first slot. Mode A codes 0 to 3 mean
    // no payload, 8, 16 or 32 bits; mode B codes mean 1 to 4 payload bytes. Example: 0x01 0x02 is
    // the difference 258, so channel 1 is -258, and 0x7F in mode B gives -127.
    const std::vector<Case> cases = {
        {"mode A 8-bit 0xFF", false, {0x01, 0xFF}, 1},
        {"mode A 16-bit 0x80 0x00", false, {0x02, 0x80, 0x00}, 32768},
        {"mode A 16-bit 0x01 0x02", false, {0x02, 0x01, 0x02}, -0x0102},
        {"mode A 32-bit", false, {0x03, 0xFF, 0xFE, 0xDC, 0xBA}, 0x00012346},
        {"mode B 8-bit", true, {0x00, 0x7F, 0x00, 0x00, 0x00}, -127},
        {"mode B 16-bit 0x80 0x00", true, {0x01, 0x80, 0x00, 0x00, 0x00, 0x00}, 32768},
        {"mode B 24-bit", true, {0x02, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00}, 0x800000},
        {"mode B 32-bit", true, {0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00}, -0x10000},
    };
    for (const Case &c : cases) {
        const auto values = expand(blockOf(c.modeB, 1, c.group));
        EXPECT_EQ(values[0], 0) << c.what;
        EXPECT_EQ(values[1], c.channel1) << c.what;
        EXPECT_EQ(values[3999], c.channel1) << c.what;
    }
}

TEST(SpectrumDecompress, SumsWrapAroundAsUnsigned32Bit)
{
    // Two differences of INT32_MIN: 0 -> 2^31 (read as INT32_MIN) -> 0, no overflow trap.
    const auto values = expand(blockOf(false, 1, {0x0F, 0x80, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00}));
    // Tag 0x0F makes the first two slots 32-bit. 0 minus INT32_MIN wraps to INT32_MIN, and
    // subtracting it again wraps back to 0.
    EXPECT_EQ(values[1], std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(values[2], 0);
}

TEST(SpectrumDecompress, TheLastDifferenceIsReadAndDropped)
{
    // With no hand groups the block ends on group 1000's tag, and 0xC0 gives its fourth slot a
    // 32-bit code. The 1000 groups hold 4000 differences but only channels 1 to 3999 take one, so
    // the last payload must be present yet is never applied.
    Bytes block = blockOf(false, 0, {});
    block.back() = 0xC0; // the 4000th difference takes a 32-bit payload
    ExpandedSpectrum values;
    EXPECT_FALSE(CSpectrumCodec::Decompress(block, values));
    block.insert(block.end(), {0x12, 0x34, 0x56, 0x78});
    ASSERT_TRUE(CSpectrumCodec::Decompress(block, values));
    EXPECT_EQ(values[3999], 0);
}

TEST(SpectrumDecompress, RefusesABlockThatEndsBeforeItsLastGroup)
{
    for (bool modeB : {false, true}) {
        Bytes block = blockOf(modeB, 0, {});
        ExpandedSpectrum values;
        // A block one byte short of its last group, a block of only the mode flag, and an empty
        // block must each fail.
        EXPECT_FALSE(CSpectrumCodec::Decompress(Bytes(block.begin(), block.end() - 1), values)) << modeB;
        EXPECT_FALSE(CSpectrumCodec::Decompress(Bytes(block.begin(), block.begin() + 1), values)) << modeB;
        EXPECT_FALSE(CSpectrumCodec::Decompress({}, values)) << modeB;
        // Bytes after the last group are ignored.
        block.insert(block.end(), 10, 0xEE);
        EXPECT_TRUE(CSpectrumCodec::Decompress(block, values)) << modeB;
    }
}

TEST(SpectrumDecompress, EncoderRoundTripsRandomSpectraInBothModes)
{
    std::mt19937 random(2024);
    // Even rounds use Poisson counts around 40, giving small differences. Odd rounds shift
    // full-range values right by 0 to 31 bits so every payload width appears. Every third round
    // uses 2048 channels, which checks that channels past the input decode as 0.
    std::poisson_distribution<std::int32_t> counts(40);
    std::uniform_int_distribution<std::int32_t> wild(std::numeric_limits<std::int32_t>::min(),
                                                     std::numeric_limits<std::int32_t>::max());
    std::uniform_int_distribution<int> width(0, 31);
    for (int round = 0; round < 20; ++round) {
        std::vector<std::int32_t> channels(round % 3 == 0 ? 2048 : 4000);
        for (auto &c : channels) {
            if (round % 2 == 0)
                c = counts(random);
            else
                c = wild(random) >> width(random); // differences of every width
        }
        // Decoded channel 0 is always 0 and the encoder ignores it, so it is zeroed here to let
        // every channel be compared.
        channels[0] = 0;
        for (bool modeB : {false, true}) {
            const Bytes block = encodeSpectrum(channels, modeB);
            ExpandedSpectrum values;
            ASSERT_TRUE(CSpectrumCodec::Decompress(block, values));
            for (std::size_t j = 0; j < kSpectrumChannels; ++j)
                ASSERT_EQ(values[j], j < channels.size() ? channels[j] : 0) << "round " << round << " channel " << j;
            // Every shorter block misses a payload or a group; copies of the exact size
            // let the sanitizer see a read past the end.
            std::uniform_int_distribution<std::size_t> cut(0, block.size() - 1);
            for (int k = 0; k < 20; ++k) {
                // Random cuts of 0 to size - 1 bytes, each copied into its own exact-size vector.
                const Bytes prefix(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(cut(random)));
                ASSERT_FALSE(CSpectrumCodec::Decompress(prefix, values)) << prefix.size();
            }
        }
    }
}

TEST(SpectrumDecompress, ShuffledStepMatchesThePlainStepOnAnyBytes)
{
    // Decompress takes the processor's byte shuffle where it has one; every block, well
    // formed, cut short or random, must give what one difference at a time gives, the
    // same refusals included. Both start from the same filler, so values a refused block
    // left unwritten are compared too.
    std::mt19937 random(77);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<std::size_t> length(0, 6000);
    std::poisson_distribution<std::int32_t> counts(30);
    std::vector<Bytes> blocks;
    for (int round = 0; round < 300; ++round) {
        Bytes block(length(random));
        for (auto &b : block)
            b = static_cast<std::uint8_t>(byte(random));
        // Mostly small tags, so that many random blocks reach their last group.
        if (round % 2 == 0)
            for (auto &b : block)
                b &= 0x55;
        // Masking with 0x55 leaves every 2-bit tag code at 0 or 1, the shortest payloads. Byte 0
        // is then set to the mode flag, two rounds of mode A and two of mode B in turn.
        if (!block.empty())
            block[0] = round % 4 < 2 ? 0 : 1; // the mode flag
        blocks.push_back(std::move(block));
    }
    for (int round = 0; round < 20; ++round) {
        std::vector<std::int32_t> channels(2048);
        // Every fourth round is all zeros, and every third scales the counts by 1000 so wider
        // differences appear.
        for (auto &c : channels)
            c = round % 4 == 0 ? 0 : counts(random) * (round % 3 == 0 ? 1000 : 1);
        for (bool modeB : {false, true}) {
            const Bytes block = encodeSpectrum(channels, modeB);
            blocks.push_back(block);
            // Cut near the end, where the groups stop reading sixteen bytes at a time.
            for (std::size_t cut = 1; cut <= 40; ++cut)
                blocks.emplace_back(block.begin(), block.end() - static_cast<std::ptrdiff_t>(cut));
        }
    }
    for (const Bytes &block : blocks) {
        // Both outputs start from -3, so after a refusal the values written before it must match
        // too.
        ExpandedSpectrum shuffled, plain;
        shuffled.fill(-3);
        plain.fill(-3);
        const bool plainOk = CSpectrumCodec::DecompressPlainly(block, plain);
        ASSERT_EQ(CSpectrumCodec::Decompress(block, shuffled), plainOk) << block.size();
        ASSERT_EQ(shuffled, plain) << block.size();
    }
}

// --- scaling and rebinning ---

TEST(SpectrumCodec, EachLayoutDividesByItsCountingTime)
{
    // Information block: 4 s; header (where the layout has one): 2 s. The header's first
    // 20 bytes end where layouts 3, 4 and 6+ would look for a counting time.
    struct Case {
        std::uint8_t layout;
        float divisor;
    };
    // Layouts 1 and 5 use the header's 2 s. Layouts 0, 3, 4, 6 and 255 use the information block's
    // 4 s, as their headers stop at 20 bytes. Channel 1 holds 8, so its rate is 8 / 2 = 4 or 8 / 4
    // = 2.
    const std::vector<Case> cases = {{0, 4.0f}, {1, 2.0f}, {3, 4.0f}, {4, 4.0f}, {5, 2.0f}, {6, 4.0f}, {255, 4.0f}};
    for (const Case &c : cases) {
        TestSpectrum spectrum;
        spectrum.channels = ramp(4000, 8);
        spectrum.channelCount = 2048;
        spectrum.countingTime = 2.0f;
        const BuiltBody body = buildBody(c.layout, 4.0f, {spectrum});
        SpectrumRates rates;
        ASSERT_EQ(CSpectrumCodec().DecodeSpectrum(body.bytes, 0, rates), SpectrumStatus::Ok) << int(c.layout);
        EXPECT_EQ(rates[0], 0.0f);
        EXPECT_FLOAT_EQ(rates[1], 8.0f / c.divisor) << int(c.layout);
        EXPECT_FLOAT_EQ(rates[2047], 2047.0f * 8.0f / c.divisor) << int(c.layout);
        // Channels from the count on keep their expanded, undivided values.
        EXPECT_FLOAT_EQ(rates[2048], 2048.0f * 8.0f) << int(c.layout);
        EXPECT_FLOAT_EQ(rates[3999], 3999.0f * 8.0f) << int(c.layout);
    }
}

TEST(SpectrumCodec, RatesAreTheExpandedValuesDividedBelowTheCount)
{
    // The decode divides as it expands, four channels or a run of unchanged channels at a
    // time; the count may fall inside a group or inside a run (the flat tail from 2100).
    std::vector<std::int32_t> channels(kSpectrumChannels, 50);
    // The first 2100 channels vary and the rest sit at 50, so the tail is encoded as runs of
    // unchanged channels.
    for (std::size_t i = 0; i < 2100; ++i)
        channels[i] = static_cast<std::int32_t>((i * 37) % 101);
    for (bool modeB : {false, true}) {
        // Counts fall at group edges and inside groups (5, 2047), inside the flat run (2101, 2110)
        // and at both extremes.
        for (std::int32_t count : {0, 1, 5, 2047, 2101, 2110, 3998, 4000}) {
            TestSpectrum spectrum;
            spectrum.channels = channels;
            spectrum.channelCount = count;
            spectrum.countingTime = 3.0f;
            spectrum.modeB = modeB;
            ExpandedSpectrum values;
            ASSERT_TRUE(CSpectrumCodec::Decompress(encodeSpectrum(channels, modeB), values));
            SpectrumRates rates;
            ASSERT_EQ(CSpectrumCodec().DecodeSpectrum(buildBody(5, 4.0f, {spectrum}).bytes, 0, rates), SpectrumStatus::Ok);
            for (std::size_t j = 0; j < kSpectrumChannels; ++j) {
                // Below the count, each rate must equal the expanded value over the header's 3 s
                // exactly, not just nearly; at and above the count, the value is kept.
                const float value = static_cast<float>(values[j]);
                ASSERT_EQ(rates[j], j < static_cast<std::size_t>(count) ? value / 3.0f : value)
                    << "mode B " << modeB << " count " << count << " channel " << j;
            }
        }
    }
}

TEST(SpectrumCodec, Layout2RebinsThenSmoothsAndClearsBothEnds)
{
    // g = 4 and o = 1: input channel i lands on output channel i - 1. Channel 1 lands on
    // 0 exactly and contributes nothing (if it did, A[0] = 1000 would pull B[3] below 0).
    TestSpectrum spectrum;
    spectrum.channels.assign(4000, 0);
    spectrum.channels[1] = 1000;
    spectrum.channels[4] = 21;   // A[3]
    spectrum.channels[13] = 42;  // A[12]
    spectrum.channels[17] = 63;  // A[16], inside the cleared tail
    spectrum.channels[20] = 77;  // beyond the count
    spectrum.channelCount = 20;  // L = 19: smoothing for 3..15, channels 16..19 are 0
    spectrum.countingTime = 2.0f;
    spectrum.offset = 1.0f;
    // The information block holds 99 s, but layout 2 divides by the header's 2 s, so each smoothed
    // value below is halved.
    const BuiltBody body = buildBody(2, 99.0f, {spectrum});

    SpectrumRates rates;
    ASSERT_EQ(CSpectrumCodec().DecodeSpectrum(body.bytes, 0, rates), SpectrumStatus::Ok);
    // Savitzky-Golay weights -2 3 6 7 6 3 -2 over 21; negative results become 0.
    const std::vector<float> smoothed = {0, 0, 0, 7, 6, 3, 0, 0, 0, 0, 6, 12, 14, 6, 15, 14, 0, 0, 0, 0};
    for (std::size_t i = 0; i < smoothed.size(); ++i)
        EXPECT_FLOAT_EQ(rates[i], smoothed[i] / 2.0f) << i;
    EXPECT_FLOAT_EQ(rates[20], 77.0f);
}

TEST(SpectrumCodec, Layout2WithDensity4AndNoOffsetKeepsTheChannels)
{
    TestSpectrum spectrum;
    spectrum.channels.assign(4000, 0);
    spectrum.channels[100] = 21;
    spectrum.channelCount = 4000;
    spectrum.countingTime = 1.0f;
    const BuiltBody body = buildBody(2, 1.0f, {spectrum});
    SpectrumRates rates;
    ASSERT_EQ(CSpectrumCodec().DecodeSpectrum(body.bytes, 0, rates), SpectrumStatus::Ok);
    // Density 4 and offset 0 leave channel i on i, so 21 at channel 100 only meets the smoothing
    // weights: 7, then 6 at 99 and 101, 3 at 102, and -2 at 103, which is clamped.
    EXPECT_FLOAT_EQ(rates[100], 7.0f);
    EXPECT_FLOAT_EQ(rates[99], 6.0f);
    EXPECT_FLOAT_EQ(rates[102], 3.0f);
    EXPECT_EQ(rates[103], 0.0f); // -2 clamped
    EXPECT_EQ(rates[3999], 0.0f);
}

TEST(SpectrumCodec, V1SpectrumIsRebinnedWithoutSmoothing)
{
    // g = 5: 1.25 input channels per output channel, positions x = 0.8 i.
    //   i=1: x=0.8, f=1    -> A1 += 10
    //   i=2: x=1.6, f=0.75 -> A2 += 15, A1 += 5
    //   i=3: x=2.4, f=0.5  -> A3 += 15, A2 += 15
    //   i=4: x=3.2, f=0.25 -> A4 += 10, A3 += 30
    const std::vector<std::int32_t> channels = {0, 10, 20, 30, 40, 99};
    const BuiltV1Body body = buildV1Body(2.0f, 5, 5.0f, channels);
    SpectrumRates rates;
    ASSERT_EQ(CSpectrumCodec().DecodeV1Spectrum(body.bytes, rates), SpectrumStatus::Ok);
    // Halved by the 2 s counting time: A1 = 15 gives 7.5, A2 = 30 gives 15, A3 = 45 gives 22.5 and
    // A4 = 10 gives 5. Channel 5, at the count, keeps 99, and channel 6 had no input.
    const std::vector<float> expected = {0, 7.5f, 15, 22.5f, 5, 99};
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(rates[i], expected[i], 1e-4) << i;
    EXPECT_EQ(rates[6], 0.0f);
}

// --- headers, directory and names ---

TEST(SpectrumCodec, DecodesTheIndexedSpectrumAndNamesItsSource)
{
    std::vector<TestSpectrum> spectra(3);
    // Spectrum s ramps by s + 1, so channel 99 over 1 s reads 99(s + 1); spectrum 1 alone uses
    // mode B.
    for (std::size_t s = 0; s < spectra.size(); ++s) {
        spectra[s].channels = ramp(100, static_cast<std::int32_t>(s + 1));
        spectra[s].channelCount = 100;
        spectra[s].countingTime = 1.0f;
        spectra[s].modeB = s == 1;
    }
    spectra[0].sourceCode = 8;
    spectra[1].sourceCode = 0;
    spectra[2].sourceCode = 64;
    const BuiltBody body = buildBody(5, 1.0f, spectra);
    // Source code 8 names XRT, while codes 0 and 64 fall back to a name chosen by the index, b and
    // c.
    const std::vector<std::string_view> names = {"XRT", "b", "c"};
    for (std::uint8_t s = 0; s < 3; ++s) {
        SpectrumRates rates;
        std::string_view name;
        ASSERT_EQ(CSpectrumCodec().DecodeSpectrum(body.bytes, s, rates, &name), SpectrumStatus::Ok);
        EXPECT_EQ(name, names[s]);
        EXPECT_FLOAT_EQ(rates[99], 99.0f * (s + 1));
    }
}

TEST(SpectrumCodec, SourceNames)
{
    struct Case {
        std::uint8_t code;
        std::uint8_t index;
        std::string_view name;
    };
    // A code with one named source bit gives that name whatever the index. Codes 0, 64 and the
    // two-bit 3 fall back to a, b or c by index, and to unknown from index 3 on.
    const std::vector<Case> cases = {
        {1, 0, "Fe-55"}, {2, 5, "Cd-109"}, {4, 0, "Am-241"}, {16, 1, "Am-241"}, {8, 2, "XRT"},
        {32, 0, "Filter 2"}, {0x80, 3, "SI-PIN"}, {0, 0, "a"}, {0, 1, "b"}, {0, 2, "c"},
        {0, 3, "unknown"}, {0xFF, 255, "unknown"}, {3, 1, "b"}, {64, 0, "a"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(CSpectrumCodec::SourceName(c.code, c.index), c.name) << int(c.code) << "/" << int(c.index);
        EXPECT_LE(c.name.size(), 8u);
    }
}

TEST(SpectrumCodec, HeaderSizeFollowsTheLayoutByte)
{
    // Only layouts 1, 2 and 5 have fields past the common 20 bytes: 24 adds the counting time, and
    // 32 adds the density and offset.
    const std::vector<std::pair<std::uint8_t, std::size_t>> cases = {
        {0, 20}, {1, 24}, {2, 32}, {3, 20}, {4, 20}, {5, 84}, {6, 20}, {255, 20}};
    for (const auto &[layout, size] : cases) {
        Bytes body(READING_BODY_HEADER_SIZE, 0);
        body[kBodyLayoutByteOffset] = layout;
        EXPECT_EQ(GetSpectrumHeaderSize(body), size) << int(layout);
    }
    // A body too short to hold its layout byte gives size 0.
    EXPECT_EQ(GetSpectrumHeaderSize(Bytes(kBodyLayoutByteOffset, 5)), 0u);
}

// --- spectra that do not hold together ---

TEST(SpectrumCodec, RefusesBadSpectraWithoutTouchingAnythingOutsideTheOutput)
{
    TestSpectrum good;
    good.channels = ramp(2048, 3);
    good.channelCount = 2048;
    good.countingTime = 2.0f;

    struct Case {
        const char *what;
        std::uint8_t layout;
        std::uint8_t index;
        void (*spoil)(BuiltBody &);
        SpectrumStatus expected;
    };
    // Worked offsets: an information block at size - 19 puts the 4-byte counting time at +16, one
    // byte past the end. A header at size - 83 is one byte short of layout 5's 84. An information
    // offset of 0xFFFFFFF0 plus 16 wraps to 0 in 32 bits and must still count as outside. A
    // directory at size - 8 holds only its count, padding and one entry, so index 1 reads past it.
    const std::vector<Case> cases = {
        {"block past the body", 5, 0, [](BuiltBody &b) { b.bytes.pop_back(); },
         SpectrumStatus::BlockOutsideBody},
        {"block length short of its groups", 5, 0,
         [](BuiltBody &b) {
             // Decrementing the stored length makes the block end before its last group, which is
             // reported like a block that runs past the body.
             const auto length = static_cast<std::uint16_t>(b.bytes[b.headers[0] + 6] | (b.bytes[b.headers[0] + 7] << 8));
             putU16(b.bytes, b.headers[0] + 6, static_cast<std::uint16_t>(length - 1));
         },
         SpectrumStatus::BlockOutsideBody},
        {"block length 65535", 5, 0,
         [](BuiltBody &b) { putU16(b.bytes, b.headers[0] + 6, 0xFFFF); },
         SpectrumStatus::BlockOutsideBody},
        {"channel count 4001", 5, 0, [](BuiltBody &b) { putU32(b.bytes, b.headers[0], 4001); },
         SpectrumStatus::BadChannelCount},
        {"channel count -1", 5, 0, [](BuiltBody &b) { putU32(b.bytes, b.headers[0], 0xFFFFFFFF); },
         SpectrumStatus::BadChannelCount},
        {"channel count INT32_MIN", 1, 0, [](BuiltBody &b) { putU32(b.bytes, b.headers[0], 0x80000000); },
         SpectrumStatus::BadChannelCount},
        {"header counting time 0", 5, 0, [](BuiltBody &b) { putF32(b.bytes, b.headers[0] + 20, 0.0f); },
         SpectrumStatus::BadCountingTime},
        {"header counting time negative", 1, 0, [](BuiltBody &b) { putF32(b.bytes, b.headers[0] + 20, -1.0f); },
         SpectrumStatus::BadCountingTime},
        {"header counting time NaN", 2, 0,
         [](BuiltBody &b) { putF32(b.bytes, b.headers[0] + 20, std::numeric_limits<float>::quiet_NaN()); },
         SpectrumStatus::BadCountingTime},
        {"info counting time NaN", 0, 0,
         [](BuiltBody &b) { putF32(b.bytes, b.info + 16, std::numeric_limits<float>::quiet_NaN()); },
         SpectrumStatus::BadCountingTime},
        {"info counting time infinite", 4, 0,
         [](BuiltBody &b) { putF32(b.bytes, b.info + 16, std::numeric_limits<float>::infinity()); },
         SpectrumStatus::BadCountingTime},
        {"info counting time 0", 6, 0, [](BuiltBody &b) { putF32(b.bytes, b.info + 16, 0.0f); },
         SpectrumStatus::BadCountingTime},
        {"information block outside the body", 0, 0,
         [](BuiltBody &b) { putU32(b.bytes, kBodyInfoBlockOffsetField, static_cast<std::uint32_t>(b.bytes.size() - 19)); },
         SpectrumStatus::BadCountingTime},
        {"information block offset wraps", 3, 0,
         [](BuiltBody &b) { putU32(b.bytes, kBodyInfoBlockOffsetField, 0xFFFFFFF0); }, SpectrumStatus::BadCountingTime},
        {"layout 2 density 0", 2, 0, [](BuiltBody &b) { putF32(b.bytes, b.headers[0] + 24, 0.0f); },
         SpectrumStatus::BadChannelDensity},
        {"layout 2 density negative", 2, 0, [](BuiltBody &b) { putF32(b.bytes, b.headers[0] + 24, -4.0f); },
         SpectrumStatus::BadChannelDensity},
        {"header outside the body", 5, 0,
         [](BuiltBody &b) { putU32(b.bytes, b.directory + 4, static_cast<std::uint32_t>(b.bytes.size() - 83)); },
         SpectrumStatus::HeaderOutsideBody},
        {"header offset wraps", 5, 0, [](BuiltBody &b) { putU32(b.bytes, b.directory + 4, 0xFFFFFFFF); },
         SpectrumStatus::HeaderOutsideBody},
        {"index beyond the count", 5, 1, [](BuiltBody &) {}, SpectrumStatus::NoSpectrum},
        {"directory count 0", 5, 0, [](BuiltBody &b) { b.bytes[b.directory] = 0; }, SpectrumStatus::NoSpectrum},
        {"directory entry past the body", 5, 1,
         [](BuiltBody &b) {
             const std::size_t directory = b.bytes.size() - 8; // room for one entry
             b.bytes[directory] = 255;
             putU32(b.bytes, kBodySpectraOffsetField, static_cast<std::uint32_t>(directory));
         },
         SpectrumStatus::NoSpectrum},
        {"directory outside the body", 5, 0,
         [](BuiltBody &b) { putU32(b.bytes, kBodySpectraOffsetField, static_cast<std::uint32_t>(b.bytes.size())); },
         SpectrumStatus::NoSpectrum},
        {"body without its layout byte", 5, 0, [](BuiltBody &b) { b.bytes.resize(kBodyLayoutByteOffset); },
         SpectrumStatus::NoSpectrum},
    };
    for (const Case &c : cases) {
        // Each case starts from a fresh good body with an information counting time of 1 s, so
        // only the spoiled field can fail.
        BuiltBody body = buildBody(c.layout, 1.0f, {good});
        c.spoil(body);
        // The exact size, so that the sanitizer sees any read past the body.
        const std::vector<std::uint8_t> exact(body.bytes);
        SpectrumRates rates;
        // 123 everywhere: the decoder must clear the whole output on every refusal.
        rates.fill(123.0f);
        EXPECT_EQ(CSpectrumCodec().DecodeSpectrum(exact, c.index, rates), c.expected) << c.what;
        EXPECT_TRUE(allZero(rates)) << c.what;
    }
}

TEST(SpectrumCodec, RefusesBadV1Spectra)
{
    struct Case {
        const char *what;
        void (*spoil)(BuiltV1Body &);
        SpectrumStatus expected;
    };
    // The counting time is patched at 28 + 16, inside the information block. A header at size - 15
    // is one byte short of the 16-byte V1 header. 22 bytes ends inside the 28-byte start.
    const std::vector<Case> cases = {
        {"block past the body", [](BuiltV1Body &b) { b.bytes.pop_back(); },
         SpectrumStatus::BlockOutsideBody},
        {"channel count 4001", [](BuiltV1Body &b) { putU32(b.bytes, b.header, 4001); }, SpectrumStatus::BadChannelCount},
        {"channel count -5", [](BuiltV1Body &b) { putU32(b.bytes, b.header, static_cast<std::uint32_t>(-5)); },
         SpectrumStatus::BadChannelCount},
        {"counting time 0", [](BuiltV1Body &b) { putF32(b.bytes, 28 + 16, 0.0f); }, SpectrumStatus::BadCountingTime},
        {"counting time NaN",
         [](BuiltV1Body &b) { putF32(b.bytes, 28 + 16, std::numeric_limits<float>::quiet_NaN()); },
         SpectrumStatus::BadCountingTime},
        {"density 0", [](BuiltV1Body &b) { putF32(b.bytes, b.header + 12, 0.0f); }, SpectrumStatus::BadChannelDensity},
        {"header outside the body",
         [](BuiltV1Body &b) { putU32(b.bytes, kBodySpectraOffsetField, static_cast<std::uint32_t>(b.bytes.size() - 15)); },
         SpectrumStatus::HeaderOutsideBody},
        {"body shorter than its offsets", [](BuiltV1Body &b) { b.bytes.resize(22); }, SpectrumStatus::NoSpectrum},
    };
    for (const Case &c : cases) {
        // Every case starts from a 2048-channel ramp with a 2 s counting time and density 4.
        BuiltV1Body body = buildV1Body(2.0f, 2048, 4.0f, ramp(2048, 1));
        c.spoil(body);
        const std::vector<std::uint8_t> exact(body.bytes);
        SpectrumRates rates;
        rates.fill(123.0f);
        EXPECT_EQ(CSpectrumCodec().DecodeV1Spectrum(exact, rates), c.expected) << c.what;
        EXPECT_TRUE(allZero(rates)) << c.what;
    }
}
