// The analyzer's information frame and the title; touches and the printed picture.

#include "link/frame.h"
#include "vdtr/analyzer_identity.h"
#include "vdtr/screen_geometry.h"
#include "vdtr/screen_image.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

// An information frame as the analyzer sends it: block bytes count up from 1 so each
// offset is known.
std::vector<std::uint8_t> infoFrame(std::uint16_t code, std::size_t block, const std::string &name)
{
    // The body holds the byte 0x90, two zero bytes, the version code low byte first, the block,
    // then 15 and 16 more bytes; a 100-byte block gives a 136-byte body.
    std::vector<std::uint8_t> body(1 + 2 + 2 + block + 15 + 16, 0);
    body[0] = 0x90;
    body[3] = std::uint8_t(code);
    body[4] = std::uint8_t(code >> 8);
    // Counting wraps at 256 because the values are bytes; the first 32 block bytes are then
    // cleared and hold the name.
    std::iota(body.begin() + 5, body.end(), std::uint8_t(1));
    std::fill_n(body.begin() + 5, 32, 0);
    std::copy(name.begin(), name.end(), body.begin() + 5);
    return encodeFrame(0xB7, 0, body);
}

} // namespace

TEST(AnalyzerIdentity, BlockSizeFollowsTheVersionCode)
{
    // Code 8721 announces a 100-byte block, and 0x2500 announces a 300-byte one.
    const auto shortFrame = infoFrame(8721, 100, "XR-42");
    ASSERT_EQ(shortFrame.size(), 145u);
    const auto info = ParseAnalyzerInfo(shortFrame);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->blockSize, 100u);
    // Block byte 99 is body byte 104, so the frame puts six bytes ahead of the body and three
    // after it (145 - 136 - 6).
    EXPECT_EQ(info->info[99], shortFrame[110]);
    EXPECT_EQ(info->info[100], 0) << "the rest of the 300 bytes stays zero";
    EXPECT_EQ(info->versionText[0], shortFrame[111]);
    // Extra byte 15 is frame byte 141, which is 111 + 15 version bytes + 15.
    EXPECT_EQ(info->extra[15], shortFrame[141]);

    const auto longFrame = infoFrame(0x2500, 300, "XR-42");
    const auto longInfo = ParseAnalyzerInfo(longFrame);
    ASSERT_TRUE(longInfo);
    EXPECT_EQ(longInfo->info[299], longFrame[310]);
    EXPECT_EQ(longInfo->versionText[0], longFrame[311]);

    // The length must be the one the code announces.
    EXPECT_FALSE(ParseAnalyzerInfo(infoFrame(8721, 300, "x")));
    EXPECT_FALSE(ParseAnalyzerInfo(infoFrame(0x2500, 100, "x")));
}

TEST(AnalyzerIdentity, TheTitleNamesTheAnalyzerAndThePort)
{
    auto info = ParseAnalyzerInfo(infoFrame(0x2500, 300, "ABCDEFGHIJKLMNOPQRST"));
    ASSERT_TRUE(info);
    // Only the first 15 characters of the name are kept.
    EXPECT_EQ(AnalyzerNameOf(*info), "ABCDEFGHIJKLMNO");
    EXPECT_EQ(RemoteTitle(&*info, "COM1:"), "VDTr v5.0 - ABCDEFGHIJKLMNO , COM1");
    EXPECT_EQ(RemoteTitle(nullptr, "COM1:"), "VDTr v5.0");
    info = ParseAnalyzerInfo(infoFrame(0x2500, 300, ""));
    // An empty name reads as Unknown, and a port without a colon stands unchanged.
    EXPECT_EQ(RemoteTitle(&*info, "/dev/pts/3"), "VDTr v5.0 - Unknown , /dev/pts/3");
}

TEST(ScreenGeometry, ClicksBecomeTouchesOnThePanel)
{
    const struct {
        int x, y, width, height;
        std::uint16_t mode;
        int tx, ty;
    } clicks[] = {
        {0, 0, 240, 320, kDisplayPortrait, 0, 0},
        {239, 319, 240, 320, kDisplayPortrait, 239, 319},
        {117, 157, 118, 158, kDisplayPortrait, 237, 317},
        {60, 80, 480, 640, kDisplayPortrait, 30, 40},
        {0, 0, 800, 600, kDisplayLandscape, 240, 0},
        {799, 599, 800, 600, kDisplayLandscape, 1, 319},
        {400, 300, 800, 600, kDisplayLandscape, 120, 160},
    };
    // Coordinates scale to a 240x320 panel and truncate: portrait 117*240/118 = 237.96 gives 237.
    // Landscape rotates, so (799,599) gives x = 240 - 599*240/600 = 1 and y = 799*320/800 = 319.
    for (const auto &c : clicks) {
        const ScreenPoint t = TouchOfClick(c.x, c.y, c.width, c.height, c.mode);
        EXPECT_EQ(t.x, c.tx) << c.x << "," << c.y;
        EXPECT_EQ(t.y, c.ty) << c.x << "," << c.y;
    }
    // This is the inverse scaling: 120*118/240 = 59 and 160*158/320 = 79.
    const ScreenPoint caret = CaretOfTouch({120, 160}, 118, 158);
    EXPECT_EQ(caret.x, 59);
    EXPECT_EQ(caret.y, 79);
}

TEST(ScreenGeometry, ThePrintedPictureKeepsThreeToFour)
{
    // The picture keeps 3:4. Width 600 gives height 800, which fits 1000. A height of 600 limits
    // the picture to a width of 450.
    EXPECT_EQ(PrintedPicture(600, 1000).width, 600);
    EXPECT_EQ(PrintedPicture(600, 1000).height, 800);
    EXPECT_EQ(PrintedPicture(1000, 600).width, 450);
    EXPECT_EQ(PrintedPicture(1000, 600).height, 600);
}
