/*
 * Checks a reading body once and then reads its fields by fixed offsets, for both the current
 * layout and the version-1.0 layout. Each view's open first checks the length word, then limits
 * the view to that many bytes and checks every section's offset and count against it, in a fixed
 * order; the first section that falls outside gives the returned status. Only after open succeeds
 * do the accessors index sections directly. Fields read through fieldAt give zero or empty values
 * instead of reading outside the body.
 */
#include "readings/reading_body.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// True when size bytes from offset lie inside a body of length bytes. 64-bit sums, so
// offsets and counts read from the body cannot wrap.
bool inside(std::uint64_t offset, std::uint64_t size, std::uint64_t length)
{
    // Compares the size with the room left after the offset instead of adding the two. For
    // example, offset 10 and size 5 in a 12-byte body gives 5 <= 2, which is refused. An offset
    // near 2^64 cannot wrap around and look small.
    return offset <= length && size <= length - offset;
}

// The field of size bytes at offset, or nothing when it does not lie wholly inside the
// body. The accessors below read every field through it: a report reads a dozen fields
// of each of many thousand readings, so they do not go through a ByteReader each.
std::span<const std::uint8_t> fieldAt(std::span<const std::uint8_t> body, std::size_t offset, std::size_t size)
{
    // Compares in the same subtracting way as inside(); an empty span stands for "outside".
    if (offset > body.size() || size > body.size() - offset)
        return {};
    return body.subspan(offset, size);
}

// 0 when the field does not lie inside the body.
std::uint32_t u32At(std::span<const std::uint8_t> body, std::size_t offset)
{
    const auto p = fieldAt(body, offset, 4);
    // A field that does not fit reads as 0, so f32At gives 0.0f for it too.
    if (p.empty())
        return 0;
    // Little-endian: the bytes 01 02 00 00 give 0x0201, which is 513.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8)
        | (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

float f32At(std::span<const std::uint8_t> body, std::size_t offset)
{
    // Reinterprets the 32 bits as an IEEE float without any numeric conversion.
    return std::bit_cast<float>(u32At(body, offset));
}

// The text up to its NUL (or the whole field); empty when the field does not lie inside
// the body.
std::string_view textAt(std::span<const std::uint8_t> body, std::size_t offset, std::size_t width)
{
    // When the field lies outside, the span is empty, the find covers zero bytes and the view has
    // length 0.
    const auto field = fieldAt(body, offset, width);
    const auto *text = reinterpret_cast<const char *>(field.data());
    return {text, static_cast<std::size_t>(std::find(text, text + field.size(), '\0') - text)};
}

BodyStatus checkLength(std::span<const std::uint8_t> body, std::size_t headerSize, std::uint32_t &length)
{
    // The length word itself needs 4 bytes before anything can be read.
    if (body.size() < 4)
        return BodyStatus::Truncated;
    length = u32At(body, 0);
    // The length is checked against the maximum before the header size, so a huge length reports
    // LengthTooLarge even when the buffer is also short.
    if (length > kMaxReadingBodyLength)
        return BodyStatus::LengthTooLarge;
    if (length < headerSize)
        return BodyStatus::LengthTooShort;
    // Checked last: a body whose length is sane but which runs past the bytes given is Truncated.
    if (length > body.size())
        return BodyStatus::Truncated;
    return BodyStatus::Ok;
}

int resultCountFromByte(std::uint8_t countByte)
{
    // The byte is signed: 0xFF reads as -1, which gives 0 results, while 0x7F gives 127.
    const auto count = static_cast<std::int8_t>(countByte);
    return count < 0 ? 0 : count;
}

int spectraCountFromByte(std::uint8_t countByte)
{
    // Unsigned: a spectra count runs from 0 to 255.
    return countByte;
}

// A counted section: a header whose byte at countPos gives the number of entries that
// follow it. The count, when the header and all its entries lie inside the body.
std::optional<int> countedSection(std::span<const std::uint8_t> body, std::uint32_t offset, std::size_t headerSize,
                                  std::size_t countPos, std::size_t entrySize, int (*countOf)(std::uint8_t))
{
    // The header must fit before its count byte at countPos can be read.
    if (!inside(offset, headerSize, body.size()))
        return std::nullopt;
    // The count comes from the body's own bytes.
    const int count = countOf(body[offset + countPos]);
    // Sums and products are in 64 bits. For example, a count of 200 with 4-byte entries needs 800
    // bytes after the header.
    if (!inside(std::uint64_t{offset} + headerSize, std::uint64_t(count) * entrySize, body.size()))
        return std::nullopt;
    return count;
}

} // namespace

const char *describeBodyStatus(BodyStatus status)
{
    switch (status) {
    case BodyStatus::Ok:
        return "ok";
    case BodyStatus::Truncated:
        return "body truncated";
    case BodyStatus::LengthTooShort:
        return "body length shorter than its header";
    case BodyStatus::LengthTooLarge:
        return "body length above the maximum";
    case BodyStatus::InfoOutside:
        return "information block outside the body";
    case BodyStatus::DataOutside:
        return "data block outside the body";
    case BodyStatus::ResultsOutside:
        return "results outside the body";
    case BodyStatus::UserFieldsOutside:
        return "user fields outside the body";
    case BodyStatus::SpectraOutside:
        return "spectra outside the body";
    case BodyStatus::NotARecord:
        return "record marker missing";
    }
    // Reached only for a value outside the listed enumerators, such as an integer cast to
    // BodyStatus.
    return "unknown";
}

// --- current bodies ---

BodyStatus ReadingBodyView::check(std::span<const std::uint8_t> body)
{
    // Runs the same checks as open and keeps only the reason.
    BodyStatus status = BodyStatus::Ok;
    open(body, &status);
    return status;
}

std::optional<ReadingBodyView> ReadingBodyView::open(std::span<const std::uint8_t> body, BodyStatus *status)
{
    // When the caller passes no status pointer, the status is written into a local so that every
    // return path can still assign it.
    BodyStatus dummy;
    BodyStatus &result = status ? *status : dummy;
    std::uint32_t length = 0;
    result = checkLength(body, READING_BODY_HEADER_SIZE, length);
    if (result != BodyStatus::Ok)
        return std::nullopt;

    ReadingBodyView view;
    // From here on, every check and accessor sees only length bytes; any bytes after the body are
    // ignored.
    view.m_body = body.first(length);
    ByteReader r(view.m_body);
    // The header can be read without a bounds check, because checkLength has confirmed that length
    // covers READING_BODY_HEADER_SIZE.
    view.m_header = readReadingBodyHeader(r);
    const auto &h = view.m_header;
    const std::uint8_t layout = h.layout;

    // The information block size depends on the header's layout byte, as do the sizes of the
    // results header and its entries.
    if (!inside(h.infoOffset, READING_BODY_HEADER::InfoBlockSize(layout), length)) {
        result = BodyStatus::InfoOutside;
        return std::nullopt;
    }
    if (!inside(h.dataOffset, READING_DATA_BLOCK_SIZE, length)) {
        result = BodyStatus::DataOutside;
        return std::nullopt;
    }

    // The results count is the byte at position 2 of the results header, read as signed by
    // resultCountFromByte.
    const auto results = countedSection(view.m_body, h.resultsOffset, READING_BODY_HEADER::ResultsHeaderSize(layout), 2,
                                        READING_BODY_HEADER::ResultEntrySize(layout), resultCountFromByte);
    if (!results) {
        result = BodyStatus::ResultsOutside;
        return std::nullopt;
    }
    view.m_resultCount = *results;

    const auto userFields = countedSection(view.m_body, h.userFieldOffset, kUserFieldSectionHeaderSize, 0,
                                           USER_FIELD_ENTRY_SIZE, userFieldCountFromByte);
    if (!userFields) {
        result = BodyStatus::UserFieldsOutside;
        return std::nullopt;
    }
    view.m_userFieldCount = *userFields;

    // The directory: a count byte, three bytes, then one 32-bit header offset for each spectrum.
    const auto spectra = countedSection(view.m_body, h.spectraOffset, 4, 0, 4, spectraCountFromByte);
    if (!spectra) {
        result = BodyStatus::SpectraOutside;
        return std::nullopt;
    }
    view.m_spectraCount = *spectra;
    // Each directory entry is an offset the body chose, so each spectrum header is checked on its
    // own; one bad entry refuses the whole body.
    for (int n = 0; n < view.m_spectraCount; ++n) {
        if (!inside(view.spectrumHeaderOffset(n), view.spectrumHeaderSize(), length)) {
            result = BodyStatus::SpectraOutside;
            return std::nullopt;
        }
    }
    return view;
}

// Reads only the length and the header, and does not check the other sections.
std::optional<ReadingStamp> readBodyStamp(std::span<const std::uint8_t> body)
{
    std::uint32_t length = 0;
    if (checkLength(body, READING_BODY_HEADER_SIZE, length) != BodyStatus::Ok)
        return std::nullopt;
    ByteReader r(body.first(length));
    const READING_BODY_HEADER header = readReadingBodyHeader(r);
    // Bounded by the body's own length and not by the whole buffer, so a stamp past the length is
    // refused even when the buffer holds those bytes.
    const auto field = fieldAt(body.first(length), header.infoOffset, READING_STAMP_SIZE);
    if (field.empty())
        return std::nullopt;
    ReadingStamp stamp{};
    std::copy(field.begin(), field.end(), stamp.begin());
    return stamp;
}

std::span<const std::uint8_t, READING_STAMP_SIZE> ReadingBodyView::stamp() const
{
    // Reads without fieldAt because open has already checked the information block against the
    // body.
    return m_body.subspan(m_header.infoOffset).first<READING_STAMP_SIZE>();
}

float ReadingBodyView::duration() const
{
    // Fields at offsets 8 and 16 of the information block; they read 0.0f when outside.
    return f32At(m_body, m_header.infoOffset + 8);
}

float ReadingBodyView::countingTime() const
{
    return f32At(m_body, m_header.infoOffset + 16);
}

DataFieldView ReadingBodyView::dataField(std::size_t index) const
{
    const DataFieldRef ref = dataFieldRef(index);
    // Copies the texts so that the result outlives the body's bytes.
    return {std::string(ref.name), std::string(ref.text), ref.value};
}

DataFieldRef ReadingBodyView::dataFieldRef(std::size_t index) const
{
    DataFieldRef field;
    // An index out of range gives an empty name and text and a value of 0.
    if (index >= kDataFieldCount)
        return field;
    // The data block holds all names, then all texts, then one float per field. Field i's name is
    // at base + size * i, its text at base + size * (count + i), and its value after both text
    // arrays at 4 * i.
    const std::size_t base = m_header.dataOffset;
    field.name = textAt(m_body, base + kDataFieldTextSize * index, kDataFieldTextSize);
    field.text = textAt(m_body, base + kDataFieldTextSize * (kDataFieldCount + index), kDataFieldTextSize);
    field.value = f32At(m_body, base + 2 * kDataFieldCount * kDataFieldTextSize + 4 * index);
    return field;
}

std::int8_t ReadingBodyView::sequenceCount() const
{
    // Indexed directly: open placed the results header inside the body.
    return static_cast<std::int8_t>(m_body[m_header.resultsOffset]);
}

std::int8_t ReadingBodyView::sequencePosition() const
{
    return static_cast<std::int8_t>(m_body[m_header.resultsOffset + 1]);
}

std::int8_t ReadingBodyView::unitCode() const
{
    return static_cast<std::int8_t>(m_body[m_header.resultsOffset + 3]);
}

ResultView ReadingBodyView::result(int index) const
{
    const ResultRef ref = resultRef(index);
    return {std::string(ref.name), ref.value, ref.error, ref.lodFactor};
}

ResultRef ReadingBodyView::resultRef(int index) const
{
    ResultRef entry;
    // Checked against the count that open verified, so every entry offset computed below lies
    // inside the body.
    if (index < 0 || index >= m_resultCount)
        return entry;
    // Entries follow the results header. Each entry holds an 8-byte name, then value at +8, error
    // at +12 and lodFactor at +16.
    const std::size_t offset = m_header.resultsOffset + READING_BODY_HEADER::ResultsHeaderSize(layout())
        + std::size_t(index) * READING_BODY_HEADER::ResultEntrySize(layout());
    entry.name = textAt(m_body, offset, kResultNameSize);
    entry.value = f32At(m_body, offset + 8);
    entry.error = f32At(m_body, offset + 12);
    entry.lodFactor = f32At(m_body, offset + 16);
    return entry;
}

UserFieldView ReadingBodyView::userField(int index) const
{
    const UserFieldRef ref = userFieldRef(index);
    return {std::string(ref.name), std::string(ref.value)};
}

UserFieldRef ReadingBodyView::userFieldRef(int index) const
{
    UserFieldRef field;
    if (index < 0 || index >= m_userFieldCount)
        return field;
    // Each entry holds a name and then a value, each kUserFieldTextSize bytes long.
    const std::size_t offset = m_header.userFieldOffset + kUserFieldSectionHeaderSize + std::size_t(index) * USER_FIELD_ENTRY_SIZE;
    field.name = textAt(m_body, offset, kUserFieldTextSize);
    field.value = textAt(m_body, offset + kUserFieldTextSize, kUserFieldTextSize);
    return field;
}

std::uint32_t ReadingBodyView::spectrumHeaderOffset(int index) const
{
    // Out-of-range indexes give 0. open relies on in-range indexes, and for those each header was
    // checked.
    if (index < 0 || index >= m_spectraCount)
        return 0;
    // The offsets start after the 4-byte directory header: entry i is at spectraOffset + 4 + 4 *
    // i.
    return u32At(m_body, m_header.spectraOffset + 4 + 4 * std::size_t(index));
}

std::optional<ReadingRecordView> ReadingRecordView::open(std::span<const std::uint8_t> record, BodyStatus *status)
{
    BodyStatus dummy;
    BodyStatus &result = status ? *status : dummy;
    // The head must be complete before its marker can be read.
    if (record.size() < READING_HEAD_SIZE) {
        result = BodyStatus::Truncated;
        return std::nullopt;
    }
    ByteReader r(record);
    const READING_HEAD head = readReadingHead(r);
    if (head.marker != READING_FILE_MARKER) {
        result = BodyStatus::NotARecord;
        return std::nullopt;
    }
    // The body starts right after the 48-byte head; its status goes straight into the caller's
    // status.
    auto body = ReadingBodyView::open(record.subspan(READING_HEAD_SIZE), &result);
    if (!body)
        return std::nullopt;
    return ReadingRecordView{head, *body};
}

// --- version-1.0 bodies ---

BodyStatus ReadingBodyV1View::check(std::span<const std::uint8_t> body)
{
    // Wraps open and discards the view, as the current-layout check does.
    BodyStatus status = BodyStatus::Ok;
    open(body, &status);
    return status;
}

std::optional<ReadingBodyV1View> ReadingBodyV1View::open(std::span<const std::uint8_t> body, BodyStatus *status)
{
    BodyStatus dummy;
    BodyStatus &result = status ? *status : dummy;
    std::uint32_t length = 0;
    // Version-1.0 bodies check the length against the fixed READING_BODY_V1_SIZE instead of a
    // layout-dependent size.
    result = checkLength(body, READING_BODY_V1_SIZE, length);
    if (result != BodyStatus::Ok)
        return std::nullopt;

    ReadingBodyV1View view;
    view.m_body = body.first(length);
    ByteReader r(view.m_body);
    view.m_header = readReadingBodyV1(r);
    const auto &h = view.m_header;

    // Version-1.0 bodies have no data block, so there is no DataOutside check here.
    if (!inside(h.infoOffset, kV1InfoBlockSize, length)) {
        result = BodyStatus::InfoOutside;
        return std::nullopt;
    }
    const auto results = countedSection(view.m_body, h.resultsOffset, kV1ResultsHeaderSize, 2, RESULT_ENTRY_V1_SIZE,
                                        resultCountFromByte);
    if (!results) {
        result = BodyStatus::ResultsOutside;
        return std::nullopt;
    }
    view.m_resultCount = *results;
    // Uses the version-1.0 count rule, which reads the byte as unsigned.
    const auto userFields = countedSection(view.m_body, h.userFieldOffset, kUserFieldSectionHeaderSize, 0,
                                           USER_FIELD_ENTRY_SIZE, userFieldCountFromByteV1);
    if (!userFields) {
        result = BodyStatus::UserFieldsOutside;
        return std::nullopt;
    }
    view.m_userFieldCount = *userFields;
    // A single spectrum header at a fixed place, with no directory. Its data are bounded later by
    // spectrumData.
    if (!inside(h.spectrumOffset, kV1SpectrumHeaderSize, length)) {
        result = BodyStatus::SpectraOutside;
        return std::nullopt;
    }
    return view;
}

std::span<const std::uint8_t> ReadingBodyV1View::infoBlock() const
{
    // Direct subspans are used here because open checked these exact sizes.
    return m_body.subspan(m_header.infoOffset, kV1InfoBlockSize);
}

std::span<const std::uint8_t, READING_STAMP_SIZE> ReadingBodyV1View::stamp() const
{
    return m_body.subspan(m_header.infoOffset).first<READING_STAMP_SIZE>();
}

float ReadingBodyV1View::duration() const
{
    return f32At(m_body, m_header.infoOffset + 8);
}

float ReadingBodyV1View::countingTime() const
{
    return f32At(m_body, m_header.infoOffset + 16);
}

std::span<const std::uint8_t> ReadingBodyV1View::resultsHeader() const
{
    return m_body.subspan(m_header.resultsOffset, kV1ResultsHeaderSize);
}

std::int8_t ReadingBodyV1View::sequenceCount() const
{
    return static_cast<std::int8_t>(m_body[m_header.resultsOffset]);
}

std::int8_t ReadingBodyV1View::sequencePosition() const
{
    return static_cast<std::int8_t>(m_body[m_header.resultsOffset + 1]);
}

std::span<const std::uint8_t> ReadingBodyV1View::resultNameBytes(int index) const
{
    if (index < 0 || index >= m_resultCount)
        return {};
    // Raw name bytes, including any bytes after a NUL, for converters that must keep them.
    return m_body.subspan(m_header.resultsOffset + kV1ResultsHeaderSize + std::size_t(index) * RESULT_ENTRY_V1_SIZE, kResultNameSize);
}

ResultView ReadingBodyV1View::result(int index) const
{
    const ResultRef ref = resultRef(index);
    return {std::string(ref.name), ref.value, ref.error, ref.lodFactor};
}

ResultRef ReadingBodyV1View::resultRef(int index) const
{
    ResultRef entry;
    if (index < 0 || index >= m_resultCount)
        return entry;
    // Each version-1.0 entry holds a name, then value at +8 and error at +12; lodFactor stays 0.
    const std::size_t offset = m_header.resultsOffset + kV1ResultsHeaderSize + std::size_t(index) * RESULT_ENTRY_V1_SIZE;
    entry.name = textAt(m_body, offset, kResultNameSize);
    entry.value = f32At(m_body, offset + 8);
    entry.error = f32At(m_body, offset + 12);
    return entry;
}

std::span<const std::uint8_t> ReadingBodyV1View::userFieldBytes(int index) const
{
    if (index < 0 || index >= m_userFieldCount)
        return {};
    // The whole entry, with name and value text, unlike the views that stop at the NUL.
    return m_body.subspan(m_header.userFieldOffset + kUserFieldSectionHeaderSize + std::size_t(index) * USER_FIELD_ENTRY_SIZE,
                          USER_FIELD_ENTRY_SIZE);
}

UserFieldView ReadingBodyV1View::userField(int index) const
{
    const UserFieldRef ref = userFieldRef(index);
    return {std::string(ref.name), std::string(ref.value)};
}

UserFieldRef ReadingBodyV1View::userFieldRef(int index) const
{
    UserFieldRef field;
    const auto entry = userFieldBytes(index);
    if (entry.empty())
        return field;
    // Offsets are relative to the entry span that userFieldBytes has already checked.
    field.name = textAt(entry, 0, kUserFieldTextSize);
    field.value = textAt(entry, kUserFieldTextSize, kUserFieldTextSize);
    return field;
}

std::uint8_t ReadingBodyV1View::hiddenFlag() const
{
    // Read directly from the user-field section; the open checks cover kUserFieldSectionHeaderSize
    // bytes of that section.
    return m_body[m_header.userFieldOffset + kV1HiddenFlagOffset];
}

std::span<const std::uint8_t> ReadingBodyV1View::spectrumHeader() const
{
    return m_body.subspan(m_header.spectrumOffset, kV1SpectrumHeaderSize);
}

std::optional<std::span<const std::uint8_t>> ReadingBodyV1View::spectrumData() const
{
    // The data follow the 16-byte spectrum header. The sum is in 64 bits so that a large offset
    // cannot wrap.
    const std::uint64_t dataOffset = std::uint64_t{m_header.spectrumOffset} + kV1SpectrumHeaderSize;
    // The data length is the little-endian 16-bit value at bytes 6 and 7 of the spectrum header.
    const std::uint16_t size = static_cast<std::uint16_t>(m_body[m_header.spectrumOffset + 6] | (m_body[m_header.spectrumOffset + 7] << 8));
    // For example, a header at offset 100 puts the data at 116, so 300 data bytes need a body of
    // at least 416 bytes.
    if (!inside(dataOffset, size, m_body.size()))
        return std::nullopt;
    return m_body.subspan(static_cast<std::size_t>(dataOffset), size);
}

std::uint32_t ReadingBodyV1View::spectrumChannelCount() const
{
    return u32At(m_body, m_header.spectrumOffset);
}

bool ReadingBodyV1View::spectrumChannelsFit() const
{
    // Uses 64 bits, so a count of 0xFFFFFFFF gives about 17 GB and does not wrap. For example,
    // offset 200 and 1000 channels give 200 + 16 + 4000 = 4216.
    const std::uint64_t channelsEnd =
        std::uint64_t{m_header.spectrumOffset} + kV1SpectrumHeaderSize + 4 * std::uint64_t{spectrumChannelCount()};
    return channelsEnd <= kMaxReadingBodyLength;
}
