/*
 * Implements ByteWriter's appends and patches. Multi-byte values go out low byte first, except the
 * be variants, and floats and doubles are written as their bit patterns. Every patch goes through
 * patchBytes, which checks the whole range before copying.
 */
#include "common/byte_writer.h"

#include <algorithm>
#include <bit>

void ByteWriter::u16(std::uint16_t v)
{
    m_bytes.push_back(static_cast<std::uint8_t>(v));
    m_bytes.push_back(static_cast<std::uint8_t>(v >> 8));
}

void ByteWriter::u32(std::uint32_t v)
{
    // For example, 0x12345678 appends 78 56 34 12.
    for (int shift = 0; shift < 32; shift += 8)
        m_bytes.push_back(static_cast<std::uint8_t>(v >> shift));
}

void ByteWriter::u16be(std::uint16_t v)
{
    m_bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    m_bytes.push_back(static_cast<std::uint8_t>(v));
}

void ByteWriter::u32be(std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        m_bytes.push_back(static_cast<std::uint8_t>(v >> shift));
}

void ByteWriter::f32(float v)
{
    u32(std::bit_cast<std::uint32_t>(v));
}

void ByteWriter::f64(double v)
{
    const auto bits = std::bit_cast<std::uint64_t>(v);
    u32(static_cast<std::uint32_t>(bits));
    // The low word is written first, matching ByteReader::f64.
    u32(static_cast<std::uint32_t>(bits >> 32));
}

void ByteWriter::bytes(std::span<const std::uint8_t> data)
{
    m_bytes.insert(m_bytes.end(), data.begin(), data.end());
}

void ByteWriter::text(std::string_view text)
{
    m_bytes.insert(m_bytes.end(), text.begin(), text.end());
}

void ByteWriter::zeros(std::size_t count)
{
    m_bytes.insert(m_bytes.end(), count, 0);
}

void ByteWriter::fixedText(std::string_view text, std::size_t width)
{
    // A zero width leaves no room even for the terminating zero, so nothing is written.
    if (width == 0)
        return;
    // Keeping width - 1 guarantees at least one zero: "abcdef" at width 4 writes "abc" and one
    // zero, and "ab" writes "ab" and two zeros.
    const auto length = std::min(text.size(), width - 1);
    m_bytes.insert(m_bytes.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
    zeros(width - length);
}

bool ByteWriter::patchBytes(std::size_t pos, std::span<const std::uint8_t> data)
{
    // Comparing against size minus pos, after ruling out pos past the end, avoids overflowing pos
    // + data.size().
    if (pos > m_bytes.size() || data.size() > m_bytes.size() - pos)
        return false;
    std::copy(data.begin(), data.end(), m_bytes.begin() + static_cast<std::ptrdiff_t>(pos));
    return true;
}

bool ByteWriter::patchU32(std::size_t pos, std::uint32_t v)
{
    const std::uint8_t le[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    return patchBytes(pos, le);
}

bool ByteWriter::patchF32(std::size_t pos, float v)
{
    return patchU32(pos, std::bit_cast<std::uint32_t>(v));
}
