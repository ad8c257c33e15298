#pragma once
// Bounds-checked little-endian reader over a byte span. A read past the end makes the
// reader fail and stay failed; every later read returns zero, so a caller checks ok()
// once per record instead of after every field.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

class ByteReader {
public:
    ByteReader() = default;
    explicit ByteReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    bool ok() const { return m_ok; }
    std::size_t pos() const { return m_pos; }
    std::size_t size() const { return m_bytes.size(); }
    std::size_t remaining() const { return m_ok ? m_bytes.size() - m_pos : 0; }

    // Moves to an absolute position; a position past the end fails the reader.
    void seek(std::size_t pos);
    void skip(std::size_t count);

    // Inline: a reading's headers are read field by field, for every reading of a file.
    std::uint8_t u8()
    {
        if (!take(1))
            return 0;
        return m_bytes[m_pos - 1];
    }
    std::int8_t i8() { return static_cast<std::int8_t>(u8()); }
    std::uint16_t u16()
    {
        if (!take(2))
            return 0;
        const auto *p = m_bytes.data() + m_pos - 2;
        return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
    }
    std::int16_t i16() { return static_cast<std::int16_t>(u16()); }
    std::uint32_t u32()
    {
        if (!take(4))
            return 0;
        const auto *p = m_bytes.data() + m_pos - 4;
        return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8)
            | (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    std::uint16_t u16be();
    std::uint32_t u32be();
    float f32();
    double f64();

    // The next count bytes as a view into the source; empty (and failed) when short.
    std::span<const std::uint8_t> bytes(std::size_t count);
    // A fixed-width text field: the bytes up to the first NUL, or all of them when the
    // field has none. The whole field is consumed either way.
    std::string fixedText(std::size_t width);

private:
    bool take(std::size_t count)
    {
        if (!m_ok || count > m_bytes.size() - m_pos) {
            m_ok = false;
            return false;
        }
        m_pos += count;
        return true;
    }

    std::span<const std::uint8_t> m_bytes;
    std::size_t m_pos = 0;
    bool m_ok = true;
};

// One-shot helpers for reading a single field at an absolute offset of a buffer.
// They return false (and leave the output alone) when the field does not fit.
bool readU32At(std::span<const std::uint8_t> bytes, std::size_t offset, std::uint32_t &value);
bool readF32At(std::span<const std::uint8_t> bytes, std::size_t offset, float &value);
