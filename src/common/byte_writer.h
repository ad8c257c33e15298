#pragma once
// Little-endian writer that appends to a growing buffer, with bounds-checked patching of
// bytes already written (a header rewritten once its counts are known).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

class ByteWriter {
public:
    ByteWriter() = default;
    explicit ByteWriter(std::size_t reserve) { m_bytes.reserve(reserve); }

    const std::vector<std::uint8_t> &bytes() const { return m_bytes; }
    std::vector<std::uint8_t> take() { return std::move(m_bytes); }
    std::size_t size() const { return m_bytes.size(); }

    void u8(std::uint8_t v) { m_bytes.push_back(v); }
    void i8(std::int8_t v) { u8(static_cast<std::uint8_t>(v)); }
    void u16(std::uint16_t v);
    void i16(std::int16_t v) { u16(static_cast<std::uint16_t>(v)); }
    void u32(std::uint32_t v);
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    void u16be(std::uint16_t v);
    void u32be(std::uint32_t v);
    void f32(float v);
    void f64(double v);
    void bytes(std::span<const std::uint8_t> data);
    void text(std::string_view text);     // the characters, no terminator
    void zeros(std::size_t count);
    // A fixed-width text field: at most width - 1 characters, then zeros to the width.
    void fixedText(std::string_view text, std::size_t width);

    // Overwrite bytes already written. Returns false (and changes nothing) when the
    // field would reach past what has been written.
    bool patchU32(std::size_t pos, std::uint32_t v);
    bool patchF32(std::size_t pos, float v);
    bool patchBytes(std::size_t pos, std::span<const std::uint8_t> data);

private:
    std::vector<std::uint8_t> m_bytes;
};
