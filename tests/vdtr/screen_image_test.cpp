// Screen decoding, the transforms and the display conversion, on small known images.

#include "vdtr/screen_image.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using V = std::vector<std::uint8_t>;

ScreenImage decode(const V &code)
{
    ScreenImage image;
    image.fill(0x5A);
    DecodeScreen(code, image);
    return image;
}

std::size_t countOf(const ScreenImage &image, std::uint8_t value)
{
    return std::size_t(std::count(image.begin(), image.end(), value));
}

} // namespace

TEST(ScreenDecoding, RunsLiteralsAndTheirEdges)
{
    // Literals, then a run of 3, then a literal 0xAA sent as a run of 1.
    ScreenImage image = decode({0x01, 0x02, 0xAA, 0x00, 0x03, 0x7F, 0xAA, 0x00, 0x01, 0xAA, 0x09});
    EXPECT_EQ(V(image.begin(), image.begin() + 7), (V{0x01, 0x02, 0x7F, 0x7F, 0x7F, 0xAA, 0x09}));
    EXPECT_EQ(countOf(image, 0), kScreenImageSize - 7) << "input that ends early leaves the rest blank";

    // A run of 0 and runs with the top bit set write nothing.
    image = decode({0xAA, 0x00, 0x00, 0x11, 0xAA, 0x80, 0x00, 0x22, 0xAA, 0xFF, 0xFF, 0x33, 0x44});
    EXPECT_EQ(image[0], 0x44);
    EXPECT_EQ(countOf(image, 0), kScreenImageSize - 1);

    // A run that would overfill the image stops at its end; the rest of the input is ignored.
    image = decode({0xAA, 0x7F, 0xFF, 0xEE, 0x01, 0x02});
    EXPECT_EQ(countOf(image, 0xEE), kScreenImageSize);

    // Input cut inside a run's four bytes: nothing of that run, nothing read past the end.
    for (std::size_t cut = 1; cut < 4; ++cut) {
        V code{0x10, 0xAA, 0x00, 0x05, 0x20};
        code.resize(1 + cut);
        image = decode(code);
        EXPECT_EQ(image[0], 0x10);
        EXPECT_EQ(countOf(image, 0), kScreenImageSize - 1) << cut;
    }
}

TEST(ScreenTransforms, MirrorTurnAndLandscapeRowsOnKnownPixels)
{
    EXPECT_EQ(ReverseBits(0x01), 0x80);
    EXPECT_EQ(ReverseBits(0xC4), 0x23);

    // Pixel 0 of row 0 (the top left) and the last shown pixel of row 1.
    ScreenImage image{};
    image[0] = 0x80;
    image[32 + 29] = 0x01;
    ScreenImage mirrored = image;
    MirrorPortrait(mirrored);
    // Byte k takes byte 30 - k: the top-left pixel ends in byte 30, bit 0.
    EXPECT_EQ(mirrored[30], 0x01);
    EXPECT_EQ(mirrored[32 + 1], 0x80);
    EXPECT_EQ(countOf(mirrored, 0), kScreenImageSize - 2);

    ScreenImage turned = image;
    TurnImage(turned);
    EXPECT_EQ(turned[319 * 32 + 30], 0x01);
    EXPECT_EQ(turned[318 * 32 + 1], 0x80);
    EXPECT_EQ(countOf(turned, 0), kScreenImageSize - 2);
    TurnImage(turned);
    EXPECT_EQ(turned, image) << "turning twice restores the shown bytes";

    ScreenImage landscape{};
    landscape[0] = 0x11;
    landscape[239 * 40 + 39] = 0x22;
    landscape[9600] = 0x33;   // beyond the landscape image: untouched
    ReverseLandscapeRows(landscape);
    EXPECT_EQ(landscape[239 * 40], 0x11);
    EXPECT_EQ(landscape[39], 0x22);
    EXPECT_EQ(landscape[9600], 0x33);
}

TEST(DisplayConversion, ModesAndComplementedBytes)
{
    EXPECT_EQ(DisplayModeOf(0x0000, false), kDisplayPortrait);
    EXPECT_EQ(DisplayModeOf(0x8000, true), kDisplayLandscape);
    EXPECT_EQ(DisplayModeOf(0x8000, false), 0x8000);
    EXPECT_EQ(DisplayModeOf(0x8001, false), kDisplayLandscape);
    EXPECT_EQ(DisplayModeOf(0x0001, false), 0x0001);
    EXPECT_EQ(DisplayModeOf(0x3200, false), kDisplayPortrait) << "other bits do not count";

    ScreenImage image{};
    image[0] = 0x0F;
    image[30] = 0xAB;        // padding of row 0: not shown in portrait
    image[32] = 0xF0;        // row 1
    DisplayImage display;
    display.fill(0x77);
    ASSERT_TRUE(ConvertToDisplay(image, kDisplayPortrait, display));
    EXPECT_EQ(display[0], 0xF0);
    EXPECT_EQ(display[30], 0x0F) << "row 1 follows row 0 without its padding";
    EXPECT_EQ(display[1], 0xFF);

    ASSERT_TRUE(ConvertToDisplay(image, kDisplayLandscape, display));
    EXPECT_EQ(display[30], 0x54) << "landscape takes the bytes as they lie";
    EXPECT_EQ(display[32], 0x0F);

    const DisplayImage before = display;
    EXPECT_FALSE(ConvertToDisplay(image, 0x0001, display));
    EXPECT_EQ(display, before);
}
