/*
 * Checks that ByteReader reads little-endian fields in order and stays failed once a read
 * overruns, and that ByteWriter output reads back through ByteReader, including a patched field.
 */
#include "common/byte_reader.h"
#include "common/byte_writer.h"

#include <gtest/gtest.h>

#include <vector>

TEST(ByteReader, ReadsLittleEndianFieldsAndFailsStickyPastTheEnd)
{
    // Laid out as u16 0x1234, u32 0x12345678, then 0x3F800000 (the bits of 1.0f), with one byte
    // 0xAA left over.
    const std::vector<std::uint8_t> bytes = {0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0x80, 0x3F, 0xAA};
    ByteReader r(bytes);
    EXPECT_EQ(r.u16(), 0x1234);
    EXPECT_EQ(r.u32(), 0x12345678u);
    EXPECT_FLOAT_EQ(r.f32(), 1.0f);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.remaining(), 1u);
    EXPECT_EQ(r.u16(), 0); // one byte left: fails
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.u8(), 0); // stays failed even though a byte remains
    // A failed reader reports nothing remaining.
    EXPECT_EQ(r.remaining(), 0u);
}

TEST(ByteReader, FixedTextStopsAtNulOrTakesTheWholeField)
{
    const std::vector<std::uint8_t> bytes = {'F', 'e', 0, 'x', 'N', 'i', 'C', 'r'};
    ByteReader r(bytes);
    EXPECT_EQ(r.fixedText(4), "Fe");
    // Each call consumes the whole four-byte field, so the 'x' after the NUL is skipped.
    EXPECT_EQ(r.fixedText(4), "NiCr"); // no terminator inside the field
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.fixedText(1), "");
    EXPECT_FALSE(r.ok());
}

TEST(ByteReader, SeekAndBytesAreBounded)
{
    const std::vector<std::uint8_t> bytes(10, 7);
    ByteReader r(bytes);
    r.seek(10);
    EXPECT_TRUE(r.ok());
    EXPECT_TRUE(r.bytes(0).empty());
    r.seek(11);
    EXPECT_FALSE(r.ok());

    ByteReader huge(bytes);
    EXPECT_TRUE(huge.bytes(SIZE_MAX).empty()); // no overflow in the bounds check
    EXPECT_FALSE(huge.ok());

    std::uint32_t v = 99;
    // Offset 7 needs bytes 7 to 10 of ten, so it fails and leaves v untouched; offset 6 ends
    // exactly at the end.
    EXPECT_FALSE(readU32At(bytes, 7, v));
    EXPECT_EQ(v, 99u);
    EXPECT_TRUE(readU32At(bytes, 6, v));
    EXPECT_EQ(v, 0x07070707u);
}

TEST(ByteWriter, WritesFieldsFixedTextsAndPatchesOnlyWrittenBytes)
{
    ByteWriter w;
    w.u16(0x1234);
    w.u32be(0x01020304);
    w.fixedText("ABCDEFGH", 4); // at most 3 characters and a NUL
    w.f32(5.0f);
    // 5.0f is 0x40A00000, stored low byte first.
    const std::vector<std::uint8_t> expected = {0x34, 0x12, 1, 2, 3, 4, 'A', 'B', 'C', 0, 0x00, 0x00, 0xA0, 0x40};
    EXPECT_EQ(w.bytes(), expected);
    EXPECT_TRUE(w.patchU32(10, 0xDEADBEEF));
    // Fourteen bytes were written, so four fit at 10 but not at 11.
    EXPECT_FALSE(w.patchU32(11, 1));
    ByteReader r(w.bytes());
    r.seek(10);
    EXPECT_EQ(r.u32(), 0xDEADBEEFu);
}
