/*
 * Implements the out-of-line reads of ByteReader: seeking, big-endian integers, floats and byte
 * views. Each read goes through take(), which moves the position only when the whole field fits
 * and otherwise fails the reader for good. The readAt helpers build a fresh reader for a single
 * field.
 */
#include "common/byte_reader.h"

#include <bit>
#include <cstring>

void ByteReader::seek(std::size_t pos)
{
    // A failed reader stays failed even when seeking back. Seeking to exactly size() is allowed
    // and leaves nothing remaining.
    if (!m_ok || pos > m_bytes.size()) {
        m_ok = false;
        return;
    }
    m_pos = pos;
}

void ByteReader::skip(std::size_t count)
{
    take(count);
}

std::uint16_t ByteReader::u16be()
{
    if (!take(2))
        return 0;
    // take() has already moved past the field, so it starts two bytes back.
    const auto *p = m_bytes.data() + m_pos - 2;
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

std::uint32_t ByteReader::u32be()
{
    if (!take(4))
        return 0;
    const auto *p = m_bytes.data() + m_pos - 4;
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16)
        | (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}

float ByteReader::f32()
{
    return std::bit_cast<float>(u32());
}

double ByteReader::f64()
{
    const std::uint64_t low = u32();
    const std::uint64_t high = u32();
    // The low word comes first: 1.0 is stored as 00 00 00 00 00 00 F0 3F, giving low 0 and high
    // 0x3FF00000.
    return std::bit_cast<double>(low | (high << 32));
}

std::span<const std::uint8_t> ByteReader::bytes(std::size_t count)
{
    if (!take(count))
        return {};
    return m_bytes.subspan(m_pos - count, count);
}

std::string ByteReader::fixedText(std::size_t width)
{
    const auto field = bytes(width);
    // An empty span may have a null data pointer, so memchr is skipped for it.
    const void *nul = field.empty() ? nullptr : std::memchr(field.data(), 0, field.size());
    const std::size_t length = nul ? static_cast<std::size_t>(static_cast<const std::uint8_t *>(nul) - field.data())
                                   : field.size();
    return std::string(reinterpret_cast<const char *>(field.data()), length);
}

bool readU32At(std::span<const std::uint8_t> bytes, std::size_t offset, std::uint32_t &value)
{
    ByteReader r(bytes);
    r.seek(offset);
    // A failed seek makes u32() return 0, so ok() rather than the value decides.
    const auto v = r.u32();
    if (!r.ok())
        return false;
    value = v;
    return true;
}

bool readF32At(std::span<const std::uint8_t> bytes, std::size_t offset, float &value)
{
    ByteReader r(bytes);
    r.seek(offset);
    const auto v = r.f32();
    if (!r.ok())
        return false;
    value = v;
    return true;
}
