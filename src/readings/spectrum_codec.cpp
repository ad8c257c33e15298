#include "readings/spectrum_codec.h"

#include "common/byte_reader.h"
#include "readings/reading_layout.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VDT_SHUFFLED_GROUPS 1
#endif

namespace {

// Four channel values, one SSE register on x86-64 (GCC and Clang vector types).
typedef std::int32_t Int4 __attribute__((vector_size(16)));
typedef float Float4 __attribute__((vector_size(16)));
// The same, stored at any float or int32 in the output (not only at multiples of 16
// bytes); being typed, the stores leave the writers' own counters in registers.
typedef std::int32_t Int4Unaligned __attribute__((vector_size(16), aligned(4)));
typedef float Float4Unaligned __attribute__((vector_size(16), aligned(4)));

// Per tag byte: for each of its four differences, where the big-endian payload starts
// after the tag, the shift that sign-extends it from a 32-bit load, and a mask that makes
// a difference without payload 0. Decoding through this table keeps the inner loop free
// of per-code branches.
struct TagDecoding {
    std::int32_t mask[4];
    std::uint8_t offset[4];
    std::uint8_t shift[4];
    std::uint8_t width[4];   // payload bytes of each difference (0 = difference 0)
    std::uint8_t payloadBytes;
};

using TagTable = std::array<TagDecoding, 256>;
// Per tag byte, the bytes from it to the next tag. Every group waits for the one before
// it to say where it starts, so this lookup is kept apart from TagTable and as short as
// can be: a byte array indexed by the tag.
using StepTable = std::array<std::uint8_t, 256>;

constexpr TagTable makeTagTable(bool modeB)
{
    constexpr std::uint8_t kModeA[4] = {0, 1, 2, 4};
    constexpr std::uint8_t kModeB[4] = {1, 2, 3, 4};
    TagTable table{};
    for (int tag = 0; tag < 256; ++tag) {
        TagDecoding &t = table[static_cast<std::size_t>(tag)];
        std::uint8_t at = 0;
        for (int slot = 0; slot < 4; ++slot) {
            const int code = (tag >> (2 * slot)) & 3;
            const std::uint8_t width = modeB ? kModeB[code] : kModeA[code];
            t.offset[slot] = at;
            t.width[slot] = width;
            t.shift[slot] = static_cast<std::uint8_t>(width == 0 ? 0 : 32 - 8 * width);
            t.mask[slot] = width == 0 ? 0 : -1;
            at = static_cast<std::uint8_t>(at + width);
        }
        t.payloadBytes = at;
    }
    return table;
}

constexpr StepTable makeStepTable(const TagTable &tags)
{
    StepTable steps{};
    for (std::size_t tag = 0; tag < 256; ++tag)
        steps[tag] = static_cast<std::uint8_t>(1 + tags[tag].payloadBytes);
    return steps;
}

constexpr TagTable kModeATags = makeTagTable(false);
constexpr TagTable kModeBTags = makeTagTable(true);
constexpr StepTable kModeASteps = makeStepTable(kModeATags);
constexpr StepTable kModeBSteps = makeStepTable(kModeBTags);
// The largest group payload: four 32-bit differences.
constexpr std::size_t kMaxGroupPayload = 16;

#ifdef VDT_SHUFFLED_GROUPS
// Per tag byte, how one byte shuffle turns the 16 bytes after the tag into the group's
// four differences: lane byte j of difference k is payload byte offset + width-1-j
// (big-endian) while j < width, else 0; then (x ^ sign) - sign sign-extends it from its
// width.
struct TagShuffle {
    std::uint8_t lanes[16];
    std::int32_t sign[4];
};
using ShuffleTable = std::array<TagShuffle, 256>;

constexpr ShuffleTable makeShuffleTable(const TagTable &tags)
{
    constexpr std::uint8_t kZeroLane = 0x80;
    ShuffleTable table{};
    for (std::size_t tag = 0; tag < 256; ++tag) {
        TagShuffle &s = table[tag];
        for (std::size_t slot = 0; slot < 4; ++slot) {
            const std::uint8_t width = tags[tag].width[slot];
            for (std::uint8_t j = 0; j < 4; ++j)
                s.lanes[4 * slot + j] =
                    j < width ? static_cast<std::uint8_t>(tags[tag].offset[slot] + width - 1 - j) : kZeroLane;
            s.sign[slot] = width == 0 || width == 4 ? 0 : static_cast<std::int32_t>(std::uint32_t{1} << (8 * width - 1));
        }
    }
    return table;
}

constexpr ShuffleTable kModeAShuffles = makeShuffleTable(kModeATags);
constexpr ShuffleTable kModeBShuffles = makeShuffleTable(kModeBTags);
#endif

// Eight bytes loaded from memory as a little-endian number, on any host.
inline std::uint64_t littleEndian64(std::uint64_t loaded)
{
    if constexpr (std::endian::native == std::endian::big)
        return __builtin_bswap64(loaded);
    return loaded;
}

// Difference `slot` of a group whose payload starts at p: big-endian, sign-extended; 0
// without payload. Reads four bytes whatever the width, so p + 16 must lie inside the
// block.
inline std::uint32_t loadDifferenceFast(const std::uint8_t *p, const TagDecoding &t, int slot)
{
    const std::uint8_t *q = p + t.offset[slot];
    const std::uint32_t word = (static_cast<std::uint32_t>(q[0]) << 24) | (static_cast<std::uint32_t>(q[1]) << 16)
        | (static_cast<std::uint32_t>(q[2]) << 8) | static_cast<std::uint32_t>(q[3]);
    // Shifting the payload to the top and back down (arithmetic) sign-extends it.
    return static_cast<std::uint32_t>((static_cast<std::int32_t>(word) >> t.shift[slot]) & t.mask[slot]);
}

// The same, reading only the payload's own bytes (near the end of the block).
inline std::uint32_t loadDifferenceExact(const std::uint8_t *p, std::uint8_t width)
{
    if (width == 0)
        return 0;
    std::uint32_t word = 0;
    for (std::uint8_t i = 0; i < width; ++i)
        word = (word << 8) | p[i];
    const int unused = 32 - 8 * width;
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(word << unused) >> unused);
}

bool isUsableDivisor(float v)
{
    return std::isfinite(v) && v > 0.0f;
}

std::size_t clampedCount(std::int32_t channelCount)
{
    return static_cast<std::size_t>(std::clamp<std::int32_t>(channelCount, 0, static_cast<std::int32_t>(kSpectrumChannels)));
}

void toFloats(const ExpandedSpectrum &values, SpectrumRates &rates)
{
    for (std::size_t i = 0; i < kSpectrumChannels; ++i)
        rates[i] = static_cast<float>(values[i]);
}

void divideChannels(SpectrumRates &values, std::int32_t channelCount, float countingTime)
{
    const std::size_t m = clampedCount(channelCount);
    for (std::size_t i = 0; i < m; ++i)
        values[i] /= countingTime;
}

// Spreads every input channel over the two output channels of 0.025 keV around its
// position. Output channel k + 1 is at most m - 1, so nothing lands outside the grid.
void rebinOntoGrid(const SpectrumRates &values, std::size_t m, float channelDensity, float channelOffset,
                   SpectrumRates &grid)
{
    grid.fill(0.0f);
    const float inputPerOutput = 25.0f / (100.0f / channelDensity);
    const float last = static_cast<float>(m) - 1.0f;
    for (std::size_t i = 0; i < m; ++i) {
        const float x = (static_cast<float>(i) - channelOffset) / inputPerOutput;
        if (!(x > 0.0f && x < last))
            continue;
        const auto k = static_cast<std::size_t>(x);
        float f = (x - static_cast<float>(k)) * inputPerOutput;
        if (f > 1.0f)
            f = 1.0f;
        grid[k + 1] += f * values[i];
        grid[k] += (1.0f - f) * values[i];
    }
}

// The information block's counting time; false when the block's offset or the field
// lies outside the body.
bool readInfoCountingTime(std::span<const std::uint8_t> body, float &countingTime)
{
    std::uint32_t infoOffset = 0;
    if (!readU32At(body, kBodyInfoBlockOffsetField, infoOffset))
        return false;
    const std::uint64_t at = std::uint64_t{infoOffset} + kInfoCountingTimeOffset;
    return at <= body.size() && readF32At(body, static_cast<std::size_t>(at), countingTime);
}

bool isValidChannelCount(std::int32_t n)
{
    return n >= 0 && n <= static_cast<std::int32_t>(kSpectrumChannels);
}

// The compressed block of a header, or an empty span when it does not lie in the body.
std::span<const std::uint8_t> blockOf(std::span<const std::uint8_t> body, std::size_t dataOffset, std::uint16_t length)
{
    if (dataOffset > body.size() || length > body.size() - dataOffset)
        return {};
    return body.subspan(dataOffset, length);
}

// Where expanded values go: the caller's array of values (Decompress), or straight into
// count rates (DecodeSpectrum), so that a decode passes over the channels once. Values
// come four at a time, as runs of one value, and as the last group's three.
class ValueWriter {
public:
    explicit ValueWriter(ExpandedSpectrum &values) : m_out(values.data()) {}

    void four(Int4 values)
    {
        *reinterpret_cast<Int4Unaligned *>(m_out) = values;
        m_out += 4;
    }
    void repeat(std::uint32_t v, std::size_t count)
    {
        std::fill_n(m_out, count, static_cast<std::int32_t>(v));
        m_out += count;
    }
    void one(std::uint32_t v) { *m_out++ = static_cast<std::int32_t>(v); }

private:
    std::int32_t *m_out;
};

// Channels 0 .. count-1 become value / countingTime, the rest the value itself: the
// result of toFloats then divideChannels, one group at a time. The four values of a group
// are converted and divided as one vector, and the divisions go on while the expansion
// waits for the next tag. Each lane is an ordinary IEEE conversion and division, so the
// rates are bit for bit those of the two passes.
class RateWriter {
public:
    RateWriter(SpectrumRates &rates, std::int32_t channelCount, float countingTime)
        : m_out(rates.data()), m_divided(clampedCount(channelCount)), m_countingTime(countingTime)
    {
    }

    void four(Int4 values)
    {
        Float4 r = __builtin_convertvector(values, Float4);
        if (m_index + 4 <= m_divided) {
            r = r / m_countingTime;
        } else {
            for (std::size_t k = 0; k < 4; ++k)
                if (m_index + k < m_divided)
                    r[k] /= m_countingTime;
        }
        *reinterpret_cast<Float4Unaligned *>(m_out + m_index) = r;
        m_index += 4;
    }
    void repeat(std::uint32_t v, std::size_t count)
    {
        const float plain = toFloat(v);
        const float divided = plain / m_countingTime;
        const std::size_t end = m_index + count;
        for (; m_index < std::min(end, m_divided); ++m_index)
            m_out[m_index] = divided;
        for (; m_index < end; ++m_index)
            m_out[m_index] = plain;
    }
    void one(std::uint32_t v)
    {
        const float plain = toFloat(v);
        m_out[m_index] = m_index < m_divided ? plain / m_countingTime : plain;
        ++m_index;
    }

private:
    static float toFloat(std::uint32_t v) { return static_cast<float>(static_cast<std::int32_t>(v)); }

    float *m_out;
    std::size_t m_index = 0;
    std::size_t m_divided;
    float m_countingTime;
};

// The size of each group looked up from its tag as the walk comes to it.
class PlainSteps {
public:
    template <bool ModeB>
    void prepare(std::span<const std::uint8_t>)
    {
    }
    // The bytes from the tag at `at` of the groups to the next tag.
    template <bool ModeB>
    std::size_t step(std::uint8_t tag, std::size_t) const
    {
        return (ModeB ? kModeBSteps : kModeASteps)[tag];
    }
};

// How a group with its payload wholly inside the block becomes four values: from the
// last value and the differences, the earlier value minus the later one, summed modulo
// 2^32 so that a block of wild differences wraps instead of overflowing.
//
// Four loads of the differences, one at a time: runs on any processor.
class PlainGroups {
public:
    std::uint32_t last() const { return m_value; }
    void setLast(std::uint32_t value) { m_value = value; }

    using Steps = PlainSteps;

    template <bool ModeB, typename Writer>
    void group(const std::uint8_t *payload, std::uint8_t tag, Writer &out)
    {
        const TagDecoding &t = (ModeB ? kModeBTags : kModeATags)[tag];
        apply(loadDifferenceFast(payload, t, 0), loadDifferenceFast(payload, t, 1), loadDifferenceFast(payload, t, 2),
              loadDifferenceFast(payload, t, 3), out);
    }
    template <typename Writer>
    void apply(std::uint32_t d0, std::uint32_t d1, std::uint32_t d2, std::uint32_t d3, Writer &out)
    {
        const std::uint32_t v0 = m_value - d0;
        const std::uint32_t v1 = v0 - d1;
        const std::uint32_t v2 = v1 - d2;
        m_value = v2 - d3;
        out.four(Int4{static_cast<std::int32_t>(v0), static_cast<std::int32_t>(v1), static_cast<std::int32_t>(v2),
                      static_cast<std::int32_t>(m_value)});
    }

private:
    std::uint32_t m_value = 0;
};

#ifdef VDT_SHUFFLED_GROUPS
// The size each byte of the groups would give as a tag, worked out for all bytes at once
// with byte shuffles: the walk from tag to tag then loads one byte per group, where
// looking the size up from the tag would be a second load after the tag's own.
class ShuffledSteps {
public:
    template <bool ModeB>
    __attribute__((target("ssse3"))) void prepare(std::span<const std::uint8_t> groups)
    {
        // Two tag codes per nibble: the payload bytes of each code pair, the tag byte
        // itself counted with the low nibble.
        const auto pairSizes = [](bool high) {
            alignas(16) std::uint8_t sizes[16];
            for (std::uint8_t n = 0; n < 16; ++n) {
                const std::uint8_t tag = high ? static_cast<std::uint8_t>(n << 4) : n;
                const TagDecoding &t = (ModeB ? kModeBTags : kModeATags)[tag];
                sizes[n] = static_cast<std::uint8_t>(high ? t.width[2] + t.width[3] : 1 + t.width[0] + t.width[1]);
            }
            return _mm_load_si128(reinterpret_cast<const __m128i *>(sizes));
        };
        const __m128i low = pairSizes(false);
        const __m128i high = pairSizes(true);
        const __m128i nibble = _mm_set1_epi8(0x0F);
        const std::size_t count = std::min(groups.size(), kStepsKept);
        std::size_t i = 0;
        for (; i + 16 <= count; i += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(groups.data() + i));
            const __m128i sizes =
                _mm_add_epi8(_mm_shuffle_epi8(low, _mm_and_si128(bytes, nibble)),
                             _mm_shuffle_epi8(high, _mm_and_si128(_mm_srli_epi16(bytes, 4), nibble)));
            _mm_store_si128(reinterpret_cast<__m128i *>(m_steps + i), sizes);
        }
        for (; i < count; ++i)
            m_steps[i] = (ModeB ? kModeBSteps : kModeASteps)[groups[i]];
    }
    template <bool ModeB>
    std::size_t step(std::uint8_t, std::size_t at) const
    {
        return m_steps[at];
    }

private:
    // The groups before the last start within this many bytes; the walk takes no
    // step from a byte after them.
    static constexpr std::size_t kStepsKept = (kSpectrumGroups - 1) * (1 + kMaxGroupPayload);

    alignas(16) std::uint8_t m_steps[kStepsKept + 16];
};

// The same with one byte shuffle that puts the four differences in their lanes, and a
// running sum across the lanes: a handful of vector steps instead of a few dozen.
// Every group waits for the one before it to say where it starts: ShuffledSteps keeps
// that wait short.
class ShuffledGroups {
public:
    std::uint32_t last() const { return static_cast<std::uint32_t>(m_value[3]); }
    void setLast(std::uint32_t value) { m_value = Int4{} + static_cast<std::int32_t>(value); }

    // An object of its own beside this one, so that the last value stays in a register.
    using Steps = ShuffledSteps;

    template <bool ModeB, typename Writer>
    __attribute__((target("ssse3"))) void group(const std::uint8_t *payload, std::uint8_t tag, Writer &out)
    {
        const TagShuffle &s = (ModeB ? kModeBShuffles : kModeAShuffles)[tag];
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(payload));
        const __m128i lanes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s.lanes));
        const __m128i sign = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s.sign));
        __m128i d = _mm_shuffle_epi8(bytes, lanes);
        d = _mm_sub_epi32(_mm_xor_si128(d, sign), sign);
        // Running sum: lane k holds d0 + ... + dk.
        d = _mm_add_epi32(d, _mm_slli_si128(d, 4));
        d = _mm_add_epi32(d, _mm_slli_si128(d, 8));
        const __m128i values = _mm_sub_epi32(reinterpret_cast<__m128i>(m_value), d);
        m_value = reinterpret_cast<Int4>(_mm_shuffle_epi32(values, 0xFF));
        out.four(reinterpret_cast<Int4>(values));
    }

private:
    Int4 m_value{}; // the last value, in every lane
};

bool canShuffleBytes()
{
    static const bool supported = __builtin_cpu_supports("ssse3");
    return supported;
}
#endif

// The 1000 groups after the mode flag, through Groups (PlainGroups or ShuffledGroups).
// On false (the block ends before its last group) some values have been written.
template <bool ModeB, typename Groups, typename Writer>
bool expandGroups(std::span<const std::uint8_t> groupBytes, Writer out)
{
    // Tag 0 marks a run of unchanged or slowly changing channels (the unused tail of a
    // short spectrum above all): no payload in mode A, four single bytes in mode B.
    // Taking it on a branch of its own lets the processor run ahead instead of waiting
    // for each tag's table entry to find the next group.
    constexpr std::size_t kTagZeroPayload = ModeB ? 4 : 0;
    constexpr std::size_t kFullGroups = kSpectrumGroups - 1; // the last gives three values
    const std::uint8_t *const base = groupBytes.data();
    const std::size_t size = groupBytes.size();
    Groups groups;
    typename Groups::Steps steps;
    steps.template prepare<ModeB>(groupBytes);
    out.one(0);

    std::size_t group = 0;
    std::size_t at = 0;
    // While the tag and the largest payload fit before the end, payloads are read
    // without looking at the end.
    while (group < kFullGroups && size - at > kMaxGroupPayload) {
        const std::uint8_t tag = base[at];
        if (tag == 0) {
            if constexpr (ModeB) {
                groups.template group<ModeB>(base + at + 1, 0, out);
                at += 1 + kTagZeroPayload;
                ++group;
            } else {
                // Up to eight tags 0 at once: the value stays as it is. The eight bytes
                // lie inside the block; the first byte that is not 0 ends the run.
                std::uint64_t next8;
                std::memcpy(&next8, base + at, sizeof next8);
                next8 = littleEndian64(next8);
                std::size_t run = next8 == 0 ? 8 : static_cast<std::size_t>(std::countr_zero(next8)) / 8;
                run = std::min(run, kFullGroups - group);
                out.repeat(groups.last(), 4 * run);
                at += run;
                group += run;
            }
            continue;
        }
        const std::uint8_t *payload = base + at + 1;
        at += steps.template step<ModeB>(tag, at);
        groups.template group<ModeB>(payload, tag, out);
        ++group;
    }
    const std::uint8_t *p = base + at;
    const std::uint8_t *const end = base + size;
    // Near the end each group reads only its own bytes. The last group gives values 3997
    // to 3999; its fourth difference is read and dropped.
    PlainGroups tail;
    tail.setLast(groups.last());
    const TagTable &tags = ModeB ? kModeBTags : kModeATags;
    for (; group < kSpectrumGroups; ++group) {
        if (p == end)
            return false;
        const TagDecoding &t = tags[*p++];
        if (t.payloadBytes > static_cast<std::size_t>(end - p))
            return false;
        std::uint32_t d[4];
        for (int slot = 0; slot < 4; ++slot)
            d[slot] = loadDifferenceExact(p + t.offset[slot], t.width[slot]);
        p += t.payloadBytes;
        if (group < kFullGroups) {
            tail.apply(d[0], d[1], d[2], d[3], out);
        } else {
            std::uint32_t value = tail.last();
            for (int slot = 0; slot < 3; ++slot)
                out.one(value -= d[slot]);
        }
    }
    return true;
}

template <typename Writer>
bool expandBlockPlainly(std::span<const std::uint8_t> block, Writer out)
{
    if (block.empty())
        return false;
    return block[0] == 0 ? expandGroups<false, PlainGroups>(block.subspan(1), out)
                         : expandGroups<true, PlainGroups>(block.subspan(1), out);
}

#ifdef VDT_SHUFFLED_GROUPS
template <typename Writer>
__attribute__((target("ssse3"), flatten)) bool expandBlockShuffled(std::span<const std::uint8_t> block, Writer out)
{
    if (block.empty())
        return false;
    return block[0] == 0 ? expandGroups<false, ShuffledGroups>(block.subspan(1), out)
                         : expandGroups<true, ShuffledGroups>(block.subspan(1), out);
}
#endif

// Expands a compressed block (mode flag, then 1000 groups) the fastest way the processor
// allows; every way gives the same values and refuses the same blocks.
template <typename Writer>
bool expandBlock(std::span<const std::uint8_t> block, Writer out)
{
#ifdef VDT_SHUFFLED_GROUPS
    if (canShuffleBytes())
        return expandBlockShuffled(block, out);
#endif
    return expandBlockPlainly(block, out);
}

} // namespace

std::size_t GetSpectrumHeaderSize(std::span<const std::uint8_t> body)
{
    if (body.size() <= kBodyLayoutByteOffset)
        return 0;
    return ReadingLayout::SpectrumHeaderSize(body[kBodyLayoutByteOffset]);
}

SpectrumStatus ReadSpectrumHeader(std::span<const std::uint8_t> body, std::uint8_t index, SPECTRUM_HEADER &header)
{
    header = {};
    const std::size_t headerSize = GetSpectrumHeaderSize(body);
    std::uint32_t directoryOffset = 0;
    if (headerSize == 0 || !readU32At(body, kBodySpectraOffsetField, directoryOffset))
        return SpectrumStatus::NoSpectrum;

    ByteReader directory(body);
    directory.seek(directoryOffset);
    const std::uint8_t count = directory.u8();
    if (!directory.ok() || index >= count)
        return SpectrumStatus::NoSpectrum;
    directory.skip(kSpectraDirectoryEntriesOffset - 1 + 4 * std::size_t{index});
    const std::uint32_t headerOffset = directory.u32();
    if (!directory.ok())
        return SpectrumStatus::NoSpectrum;

    if (headerOffset > body.size() || headerSize > body.size() - headerOffset)
        return SpectrumStatus::HeaderOutsideBody;
    ByteReader r(body.subspan(headerOffset, headerSize));
    header.channelCount = r.i32();
    header.sourceCode = r.u8();
    r.skip(1);
    header.blockLength = r.u16();
    header.startEnergy = r.f32();
    header.endEnergy = r.f32();
    header.channelWidth = r.f32();
    // Headers of 20 bytes end here; the analyzer's layouts 3, 4 and 6 and above would put
    // the "counting time" inside the compressed data, so they take the information block's.
    if (headerSize > 20)
        header.countingTime = r.f32();
    if (body[kBodyLayoutByteOffset] == 2) {
        header.channelDensity = r.f32();
        header.channelOffset = r.f32();
    }
    header.dataOffset = headerOffset + headerSize;
    if (!r.ok())
        return SpectrumStatus::HeaderOutsideBody;
    if (!isValidChannelCount(header.channelCount))
        return SpectrumStatus::BadChannelCount;
    return SpectrumStatus::Ok;
}

SpectrumStatus ReadV1SpectrumHeader(std::span<const std::uint8_t> body, V1_SPECTRUM_HEADER &header)
{
    header = {};
    std::uint32_t headerOffset = 0;
    if (!readU32At(body, kBodySpectraOffsetField, headerOffset))
        return SpectrumStatus::NoSpectrum;
    if (headerOffset > body.size() || V1_SPECTRUM_HEADER_SIZE > body.size() - headerOffset)
        return SpectrumStatus::HeaderOutsideBody;
    ByteReader r(body.subspan(headerOffset, V1_SPECTRUM_HEADER_SIZE));
    header.channelCount = r.i32();
    r.skip(2);
    header.blockLength = r.u16();
    header.startEnergy = r.f32();
    header.channelDensity = r.f32();
    header.dataOffset = headerOffset + V1_SPECTRUM_HEADER_SIZE;
    if (!r.ok())
        return SpectrumStatus::HeaderOutsideBody;
    if (!isValidChannelCount(header.channelCount))
        return SpectrumStatus::BadChannelCount;
    return SpectrumStatus::Ok;
}

SpectrumStatus CSpectrumCodec::DecodeSpectrum(std::span<const std::uint8_t> body, std::uint8_t index,
                                              SpectrumRates &rates, std::string_view *sourceName) const
{
    const auto refuse = [&rates](SpectrumStatus status) {
        rates.fill(0.0f);
        return status;
    };

    SPECTRUM_HEADER header;
    const SpectrumStatus status = ReadSpectrumHeader(body, index, header);
    if (status != SpectrumStatus::Ok && status != SpectrumStatus::BadChannelCount)
        return refuse(status);
    if (sourceName)
        *sourceName = SourceName(header.sourceCode, index);
    if (status != SpectrumStatus::Ok)
        return refuse(status);

    const std::uint8_t layout = body[kBodyLayoutByteOffset];
    const bool headerHasCountingTime = layout == 1 || layout == 2 || layout == 5;
    float countingTime = header.countingTime;
    if (!headerHasCountingTime && !readInfoCountingTime(body, countingTime))
        return refuse(SpectrumStatus::BadCountingTime);
    if (!isUsableDivisor(countingTime))
        return refuse(SpectrumStatus::BadCountingTime);
    if (layout == 2 && !isUsableDivisor(header.channelDensity))
        return refuse(SpectrumStatus::BadChannelDensity);

    const auto block = blockOf(body, header.dataOffset, header.blockLength);
    if (layout == 2) {
        ExpandedSpectrum values;
        if (!Decompress(block, values))
            return refuse(SpectrumStatus::BlockOutsideBody);
        toFloats(values, rates);
        RebinLayout2(rates, header.channelCount, countingTime, header.channelDensity, header.channelOffset);
        return SpectrumStatus::Ok;
    }
    // The other layouts only divide by their counting time (ScaleLayout0, ScaleLayout1),
    // which the writer does as the values come.
    if (!expandBlock(block, RateWriter(rates, header.channelCount, countingTime)))
        return refuse(SpectrumStatus::BlockOutsideBody);
    return SpectrumStatus::Ok;
}

SpectrumStatus CSpectrumCodec::DecodeV1Spectrum(std::span<const std::uint8_t> body, SpectrumRates &rates) const
{
    const auto refuse = [&rates](SpectrumStatus status) {
        rates.fill(0.0f);
        return status;
    };

    V1_SPECTRUM_HEADER header;
    if (const SpectrumStatus status = ReadV1SpectrumHeader(body, header); status != SpectrumStatus::Ok)
        return refuse(status);
    float countingTime = 0;
    if (!readInfoCountingTime(body, countingTime) || !isUsableDivisor(countingTime))
        return refuse(SpectrumStatus::BadCountingTime);
    if (!isUsableDivisor(header.channelDensity))
        return refuse(SpectrumStatus::BadChannelDensity);

    ExpandedSpectrum values;
    if (!Decompress(blockOf(body, header.dataOffset, header.blockLength), values))
        return refuse(SpectrumStatus::BlockOutsideBody);
    toFloats(values, rates);
    RebinV1(rates, header.channelCount, countingTime, header.channelDensity);
    return SpectrumStatus::Ok;
}

std::string_view CSpectrumCodec::SourceName(std::uint8_t sourceCode, std::uint8_t index)
{
    switch (sourceCode) {
    case 1:
        return "Fe-55";
    case 2:
        return "Cd-109";
    case 4:
    case 16:
        return "Am-241";
    case 8:
        return "XRT";
    case 32:
        return "Filter 2";
    case 0x80:
        return "SI-PIN";
    default:
        break;
    }
    switch (index) {
    case 0:
        return "a";
    case 1:
        return "b";
    case 2:
        return "c";
    default:
        return "unknown";
    }
}

bool CSpectrumCodec::Decompress(std::span<const std::uint8_t> block, ExpandedSpectrum &values)
{
    return expandBlock(block, ValueWriter(values));
}

bool CSpectrumCodec::DecompressPlainly(std::span<const std::uint8_t> block, ExpandedSpectrum &values)
{
    return expandBlockPlainly(block, ValueWriter(values));
}

void CSpectrumCodec::ScaleLayout0(SpectrumRates &values, std::int32_t channelCount, float countingTime)
{
    divideChannels(values, channelCount, countingTime);
}

void CSpectrumCodec::ScaleLayout1(SpectrumRates &values, std::int32_t channelCount, float countingTime)
{
    divideChannels(values, channelCount, countingTime);
}

void CSpectrumCodec::RebinLayout2(SpectrumRates &values, std::int32_t channelCount, float countingTime,
                                  float channelDensity, float channelOffset)
{
    const std::size_t m = clampedCount(channelCount);
    SpectrumRates grid;
    rebinOntoGrid(values, m, channelDensity, channelOffset, grid);

    // 7-point quadratic Savitzky-Golay smoothing. Output channels whose window would
    // reach past either end of the spectrum stay 0: channels 0 to 2 and m-4 to m-1.
    SpectrumRates smoothed;
    smoothed.fill(0.0f);
    for (std::size_t i = 3; i + 4 < m; ++i) {
        const float s = (-2.0f * (grid[i - 3] + grid[i + 3]) + 3.0f * (grid[i - 2] + grid[i + 2])
                         + 6.0f * (grid[i - 1] + grid[i + 1]) + 7.0f * grid[i])
            / 21.0f;
        smoothed[i] = s < 0.0f ? 0.0f : s;
    }
    for (std::size_t i = 0; i < m; ++i)
        values[i] = smoothed[i] / countingTime;
}

void CSpectrumCodec::RebinV1(SpectrumRates &values, std::int32_t channelCount, float countingTime, float channelDensity)
{
    const std::size_t m = clampedCount(channelCount);
    SpectrumRates grid;
    rebinOntoGrid(values, m, channelDensity, 0.0f, grid);
    for (std::size_t i = 0; i < m; ++i)
        values[i] = grid[i] / countingTime;
}
