// The .tvl header check and the part table, from headers written out by hand here.

#include "common/text.h"
#include "vdtp/firmware_frames.h"
#include "vdtp/firmware_image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The 32 signed header bytes as text, then the check byte in hex (upper case unless asked).
Bytes header(const std::string &signedText, bool lowerCase = false, int checkOffset = 0)
{
    // The signed part is the text's bytes as they stand. The cases below give it 32 characters: a
    // four-letter tag, four free bytes, then start, end and finish as eight hex digits each.
    Bytes bytes(signedText.begin(), signedText.end());
    unsigned sum = 0;
    for (std::uint8_t b : bytes)
        sum += b;
    // The check byte is the low byte of the complement of the byte sum, so unsigned wrap-around
    // does no harm: only the low eight bits survive the mask. A nonzero checkOffset shifts the
    // value to build a wrong check byte; for example, 1 turns a right "CB" into "CC".
    const std::string check = formatText(lowerCase ? "%02x" : "%02X", (~sum + checkOffset) & 0xFFu);
    bytes.insert(bytes.end(), check.begin(), check.end());
    return bytes;
}

} // namespace

TEST(FirmwareImage, HeadersAreCheckedInFull)
{
    struct Case {
        const char *what;
        Bytes header;
        std::uint64_t fileSize;
        ImageProblem problem;
        const char *message;
    };
    // File sizes are the 34-byte header plus the image. With start 00010000 and end 0001001F the
    // image is end - start + 1 = 32 bytes, so 34 + 32 fits exactly, and a larger file is accepted
    // too. The full range 00000000 to FFFFFFFF is expected to name 4294967296 bytes, one more than
    // a 32-bit count holds.
    const Case cases[] = {
        {"good", header("TIXV5.01000100000001001F00010004"), 34 + 32, ImageProblem::None, ""},
        {"lower-case check byte", header("SH4V5.01000100000001001F00010004", true), 34 + 32, ImageProblem::None, ""},
        {"a longer file", header("FPGVabcd000000000000000000000000"), 1000, ImageProblem::None, ""},
        {"check byte off by one", header("TIXV5.01000100000001001F00010004", false, 1), 34 + 32,
         ImageProblem::CorruptSignature, "Corrupt Signature"},
        {"unknown tag", header("ABCD5.01000100000001001F00010004"), 34 + 32, ImageProblem::UnknownPart,
         "The firmware image is for an unknown part (\"ABCD\").\nImages for TIX, SH4 and FPGA can be uploaded."},
        {"tag in the wrong case", header("tixv5.01000100000001001F00010004"), 34 + 32, ImageProblem::UnknownPart, nullptr},
        {"letter in the start", header("TIXV5.010001000G0001001F00010004"), 34 + 32, ImageProblem::FieldsNotHex,
         "The firmware image header is damaged.\nIts start, end and finish values must be 8 hexadecimal digits each."},
        {"blank in the end", header("TIXV5.0100010000 001001F00010004"), 34 + 32, ImageProblem::FieldsNotHex, nullptr},
        {"sign in the finish", header("TIXV5.01000100000001001F-0010004"), 34 + 32, ImageProblem::FieldsNotHex, nullptr},
        {"end below start", header("TIXV5.01000100000000FFFF00010004"), 34 + 32, ImageProblem::EndBelowStart,
         "The firmware image header is damaged.\nIts end address 0000FFFF lies below its start address 00010000."},
        {"one byte short", header("TIXV5.01000100000001001F00010004"), 34 + 31, ImageProblem::Incomplete,
         "The firmware image is incomplete.\nIts header names 32 image bytes; the file holds 31."},
        {"the whole address range", header("TIXV5.0100000000FFFFFFFF00000000"), 34 + 1000, ImageProblem::Incomplete,
         "The firmware image is incomplete.\nIts header names 4294967296 image bytes; the file holds 1000."},
        {"header cut short", Bytes(20, '0'), 20, ImageProblem::TooShortForHeader,
         "The file is too short for a firmware image.\nIts header alone takes 34 bytes."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const auto check = checkFirmwareImage(c.header, c.fileSize);
        EXPECT_EQ(check.problem, c.problem);
        // A null message leaves the text unchecked. Each such case shares its problem kind with an
        // earlier case that does check the text.
        if (c.message) {
            EXPECT_EQ(imageProblemText(check), c.message);
        }
    }

    // 66 is 34 + 32, so the image fills the file exactly. imageSize comes out as end - start + 1 =
    // 0x1001F - 0x10000 + 1 = 32.
    const auto good = checkFirmwareImage(header("SH4V5.01000100000001001F00010004"), 66);
    ASSERT_NE(good.part, nullptr);
    EXPECT_STREQ(good.part->name, "SH4");
    EXPECT_EQ(good.header.start, 0x10000u);
    EXPECT_EQ(good.header.end, 0x1001Fu);
    EXPECT_EQ(good.header.finish, 0x10004u);
    EXPECT_EQ(good.imageSize, 32u);
}

TEST(FirmwareImage, CheckByteIsTheComplementOfTheSum)
{
    // Bytes 0 to 31 adding up to 0x1234 need "CB" or "cb"; any other text is refused.
    Bytes signedBytes(20, 0x92);
    // 20 × 0x92 + 12 × 0x91 = 2920 + 1740 = 4660 = 0x1234, and the low byte of its complement is
    // 0xCB.
    signedBytes.insert(signedBytes.end(), 12, 0x91);
    // Hex digits are read in either case, even mixed. The fixed-extent span takes TVL_HEADER_SIZE
    // bytes of the vector, which holds the 32 signed bytes and the two check characters.
    for (const char *check : {"CB", "cb", "Cb"}) {
        Bytes h = signedBytes;
        h.push_back(static_cast<std::uint8_t>(check[0]));
        h.push_back(static_cast<std::uint8_t>(check[1]));
        EXPECT_EQ(CheckHeader(std::span<const std::uint8_t, TVL_HEADER_SIZE>(h.data(), TVL_HEADER_SIZE)), 0) << check;
    }
    // The refused texts are a wrong value, swapped digits, a blank in either place, a wrong first
    // digit and a non-hex letter; each must give 110 rather than 0.
    for (const char *check : {"CA", "BC", "C ", " B", "0C", "XB"}) {
        Bytes h = signedBytes;
        h.push_back(static_cast<std::uint8_t>(check[0]));
        h.push_back(static_cast<std::uint8_t>(check[1]));
        EXPECT_EQ(CheckHeader(std::span<const std::uint8_t, TVL_HEADER_SIZE>(h.data(), TVL_HEADER_SIZE)), 110) << check;
    }
}

TEST(FirmwareImage, PartsAndTheEraseData)
{
    struct Case {
        const char *tag;
        const char *name;
        std::uint32_t block;
        const char *start;
        const char *erased;
        const char *success;
        const char *failed;
    };
    const Case cases[] = {
        {"TIXV", "TIX", 230, "Updating TIX....", nullptr, "TIX SUCCESSFULLY Updated", "TIX NOT Updated"},
        {"SH4V", "SH4", 34000, "Erasing Flash....", "Updating SH4....", "SH4 SUCCESSFULLY Updated", "SH4 NOT Updated"},
        {"FPGV", "FPGA", 5000, "Erasing Flash...", "Updating FPGA...", "FPGA SUCCESSFULLY Updated", "FPGA NOT Updated"},
    };
    for (const auto &c : cases) {
        // The lookup key is the tag's four characters, taken as bytes.
        const Bytes tag(c.tag, c.tag + 4);
        const FIRMWARE_PART *part = findFirmwarePart(tag);
        ASSERT_NE(part, nullptr) << c.tag;
        EXPECT_STREQ(part->name, c.name);
        EXPECT_EQ(part->blockSize, c.block);
        EXPECT_STREQ(part->startLabel, c.start);
        if (c.erased) {
            EXPECT_STREQ(part->erasedLabel, c.erased);
        } else {
            // TIX has no erase label, so, as the upload tests show, its label keeps the start text
            // until the success text.
            EXPECT_EQ(part->erasedLabel, nullptr);
        }
        EXPECT_STREQ(part->successLabel, c.success);
        EXPECT_STREQ(part->failedLabel, c.failed);
    }
    // Three bytes are not a tag: the lookup finds nothing, even though they begin the TIX tag.
    EXPECT_EQ(findFirmwarePart(Bytes{'T', 'I', 'X'}), nullptr);

    // The literal is split after \x01 so the escape stays one byte instead of taking in the hex
    // digits that follow. Start 00A0B0C0 and end 00A0B0C3 make a 4-byte image, hence 34 + 4.
    const auto check = checkFirmwareImage(header("FPGVx.y\x01""00A0B0C000A0B0C312345678"), 34 + 4);
    ASSERT_EQ(check.problem, ImageProblem::None);
    // The tag in reverse byte order, bytes 4 to 7 as they stand, start and end little-endian.
    EXPECT_EQ(eraseDataOf(check.header),
              (std::array<std::uint8_t, 16>{'V', 'G', 'P', 'F', 'x', '.', 'y', 0x01, 0xC0, 0xB0, 0xA0, 0x00, 0xC3,
                                            0xB0, 0xA0, 0x00}));
}
