#pragma once
// Where the parts of the two skins lie, below the tool bar: the analyzer's keys, the
// indicators and the screen windows of the portrait skin (the dialog restored) and of the
// second skin (maximized), and the second skin's two layouts of the large screen window.

#include <array>
#include <cstdint>

struct SkinRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The six keys in the order Escape, Enter, Up, Left, Down, Right.
enum class SkinKey { Escape, Enter, Up, Left, Down, Right };
inline constexpr int kSkinKeyCount = 6;
std::uint16_t keyBitOf(SkinKey key);

// Pictures: the portrait skin's (transparent white) and the second skin's (transparent grey).
inline constexpr int kPortraitSkinWidth = 470;
inline constexpr int kPortraitSkinHeight = 478;
inline constexpr int kSecondSkinWidth = 177;
inline constexpr int kSecondSkinHeight = 441;

SkinRect portraitKeyRect(SkinKey key);
SkinRect secondSkinKeyRect(SkinKey key);

// Indicators: portrait right and left, second skin right, left and bottom.
enum class SkinIndicator { PortraitRight, PortraitLeft, SecondRight, SecondLeft, SecondBottom };
inline constexpr int kSkinIndicatorCount = 5;
SkinRect indicatorRect(SkinIndicator indicator);
bool isPortraitIndicator(SkinIndicator indicator);

// The first screen window in each skin.
inline constexpr SkinRect kPortraitScreen{116, 60, 240, 320};
inline constexpr SkinRect kThumbnailScreen{32, 215, 118, 158};

// The second skin's large screen window and the Start, Stop and Batch buttons beside it,
// for an area of `width` x `height` below the tool bar.
struct SecondSkinLayout {
    SkinRect screen;
    std::array<SkinRect, 3> buttons; // Start, Stop, Batch
};
inline constexpr int kImageButtonWidth = 90;
inline constexpr int kImageButtonHeight = 55;
SecondSkinLayout secondSkinLayout(bool landscape, int width, int height);
