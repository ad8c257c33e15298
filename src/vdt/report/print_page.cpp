/*
 * Converts printer metrics into page geometry in page units, and measures a font's average
 * character width and line height on a print device.
 */
#include "vdt/report/print_page.h"

#include <algorithm>
#include <cmath>

PageGeometry computePageGeometry(const PrinterMetrics &metrics)
{
    PageGeometry geometry;
    const int printer = std::max(metrics.printerDpiX, 1);
    const int screen = std::max(metrics.screenDpiX, 1);
    // With a 600 dpi printer and a 96 dpi screen the ratio is 6.25. A resolution of zero or less
    // counts as 1, so the division never divides by zero.
    geometry.ratio = static_cast<double>(std::max(printer, screen)) / std::min(printer, screen);
    if (metrics.deviceWidth <= 0 || metrics.deviceHeight <= 0)
        return geometry;
    // A printable area 4800 pixels wide at ratio 6.25 gives width 768. An empty area returns
    // early, keeping the ratio with width and height 0. The height scales the device height by
    // width over device width and rounds to nearest.
    geometry.width = static_cast<int>(std::ceil(metrics.deviceWidth / geometry.ratio));
    geometry.height = static_cast<int>(
        std::lround(static_cast<double>(geometry.width) * metrics.deviceHeight / metrics.deviceWidth));
    return geometry;
}

CharMeasure measureFont(PrintDevice &device, const PrintFont &font)
{
    static constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const PrintExtent extent = device.textExtent(font, kLetters);
    return {extent.width / static_cast<int>(kLetters.size()), extent.height};
}
