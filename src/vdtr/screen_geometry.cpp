/*
 * Converts window clicks to panel pixels and back, and fits a 3:4 picture on a page. All of it
 * uses integer arithmetic that truncates.
 */
#include "vdtr/screen_geometry.h"

#include "vdtr/screen_image.h"

ScreenPoint TouchOfClick(int x, int y, int width, int height, std::uint16_t displayMode)
{
    // A window with no size gives (0,0) instead of dividing by zero.
    if (width <= 0 || height <= 0)
        return {};
    constexpr int w = int(kPortraitWidth);
    constexpr int h = int(kPortraitHeight);
    if (displayMode == kDisplayLandscape)
        return {w - y * w / height, x * h / width};
    return {x * w / width, y * h / height};
}

ScreenPoint CaretOfTouch(ScreenPoint touch, int width, int height)
{
    return {width * touch.x / int(kPortraitWidth), height * touch.y / int(kPortraitHeight)};
}

PictureSize PrintedPicture(int width, int height)
{
    if (width * 4 / 3 <= height)
        return {width, width * 4 / 3};
    return {height * 3 / 4, height};
}
