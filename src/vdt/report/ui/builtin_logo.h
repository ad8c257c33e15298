#pragma once
// The logo printed on reports and certificates until the user picks a bitmap of their
// own: 181 by 48 pixels, 24 bits per pixel.

#include <QImage>

QImage builtinLogo();
