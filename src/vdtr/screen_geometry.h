#pragma once
// Where things fall on the screen windows and on paper: a click on a window as a touch in
// the analyzer's pixels, the caret at a touch, and the picture of a printed screen.

#include <cstdint>

struct ScreenPoint {
    int x = 0;
    int y = 0;
};

// A click at (x, y) of a window width x height as a touch on the analyzer's 240 x 320
// panel. The landscape screen lies turned on the panel, so there x comes from the height
// (a click at the top left is x 240, y 0).
ScreenPoint TouchOfClick(int x, int y, int width, int height, std::uint16_t displayMode);
// The place on a window of a touch on the panel (the caret's).
ScreenPoint CaretOfTouch(ScreenPoint touch, int width, int height);

struct PictureSize {
    int width = 0;
    int height = 0;
};
// The printed screen on a page of width x height: as wide as the page and 4/3 as high, or,
// when that is too high, as high as the page and 3/4 as wide.
PictureSize PrintedPicture(int width, int height);
