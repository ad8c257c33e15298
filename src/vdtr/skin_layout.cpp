/*
 * Maps each analyzer key to its key bit and to its rectangle in the portrait and second skin
 * pictures, gives each indicator's rectangle, and lays out the second skin's large screen window
 * and its three buttons for a given area. The lookups are plain switches over the enums. The
 * layout depends only on its arguments and the skin constants.
 */
#include "vdtr/skin_layout.h"

#include "vdtr/remote_state.h"

#include <algorithm>

std::uint16_t keyBitOf(SkinKey key)
{
    switch (key) {
    case SkinKey::Escape:
        return kKeyEscape;
    case SkinKey::Enter:
        return kKeyEnter;
    case SkinKey::Up:
        return kKeyUp;
    case SkinKey::Left:
        return kKeyLeft;
    case SkinKey::Down:
        return kKeyDown;
    case SkinKey::Right:
        return kKeyRight;
    }
    // A value outside the enum has no key bit, so it yields 0.
    return 0;
}

SkinRect portraitKeyRect(SkinKey key)
{
    switch (key) {
    case SkinKey::Escape:
        return {145, 395, 46, 33};
    case SkinKey::Enter:
        return {281, 396, 46, 32};
    case SkinKey::Up:
        return {210, 394, 52, 22};
    case SkinKey::Left:
        return {187, 415, 23, 41};
    case SkinKey::Down:
        return {210, 455, 54, 23};
    case SkinKey::Right:
        return {263, 416, 23, 40};
    }
    // A value outside the enum gets an empty rectangle at 0,0.
    return {};
}

SkinRect secondSkinKeyRect(SkinKey key)
{
    switch (key) {
    case SkinKey::Escape:
        return {41, 382, 22, 22};
    case SkinKey::Enter:
        return {114, 381, 22, 22};
    case SkinKey::Up:
        return {74, 380, 30, 12};
    case SkinKey::Left:
        return {64, 392, 10, 20};
    case SkinKey::Down:
        return {76, 413, 28, 12};
    case SkinKey::Right:
        return {104, 391, 10, 20};
    }
    return {};
}

SkinRect indicatorRect(SkinIndicator indicator)
{
    switch (indicator) {
    case SkinIndicator::PortraitRight:
        return {371, 46, 15, 39};
    case SkinIndicator::PortraitLeft:
        return {79, 46, 15, 41};
    case SkinIndicator::SecondRight:
        return {162, 171, 9, 23};
    case SkinIndicator::SecondLeft:
        return {5, 172, 9, 23};
    case SkinIndicator::SecondBottom:
        return {77, 480, 24, 4};
    }
    return {};
}

bool isPortraitIndicator(SkinIndicator indicator)
{
    return indicator == SkinIndicator::PortraitRight || indicator == SkinIndicator::PortraitLeft;
}

SecondSkinLayout secondSkinLayout(bool landscape, int width, int height)
{
    SecondSkinLayout layout;
    const int w = kSecondSkinWidth;
    // The height is held at 40 or more so the sizes stay positive for a very small area.
    const int h = std::max(height, 40);
    if (landscape) {
        // As wide as the area is high, three quarters of it high, centred in height, as long
        // as the width allows; the buttons in a row above it.
        const int screenWidth = std::min(h, std::max(width - w - 60, 160));
        const int screenHeight = screenWidth * 3 / 4;
        // The screen never starts above 65 (a button's height plus 10), so the row of buttons
        // always fits above it.
        const int y = std::max((h - screenHeight) / 2, kImageButtonHeight + 10);
        layout.screen = {w + 50, y, screenWidth, screenHeight};
        // The buttons sit halfway into the gap above the screen. For y = 89 that is (89 - 55) / 2
        // = 17, with x at 327, 427 and 527.
        const int buttonY = std::max((y - kImageButtonHeight) / 2, 0);
        for (int i = 0; i < 3; ++i)
            layout.buttons[std::size_t(i)] = {w + 150 + 100 * i, buttonY, kImageButtonWidth, kImageButtonHeight};
    } else {
        // Portrait for height 600: the screen is 580 high and 435 wide at {277, 10}, and the
        // buttons stand in a column at x = 757 with y at 28, 103 and 178.
        const int screenHeight = h - 20;
        const int screenWidth = screenHeight * 3 / 4;
        layout.screen = {w + 100, 10, screenWidth, screenHeight};
        const int x = w + 100 + screenWidth + 45;
        for (int i = 0; i < 3; ++i)
            layout.buttons[std::size_t(i)] = {x, 28 + 75 * i, kImageButtonWidth, kImageButtonHeight};
    }
    return layout;
}
