/*
 * Decodes compressed screens, applies the mirror, turn and row-reverse transforms in place, and
 * converts an image into the inverted display buffer.
 */
#include "vdtr/screen_image.h"

#include <algorithm>

namespace {

constexpr std::uint8_t kRunMarker = 0xAA;
// The transforms work on the first 31 bytes of each row, as the analyzer lays them out.
constexpr std::size_t kTransformBytes = 31;

} // namespace

void DecodeScreen(std::span<const std::uint8_t> code, ScreenImage &out)
{
    out.fill(0);
    std::size_t in = 0;
    std::size_t written = 0;
    while (written < out.size() && in < code.size()) {
        const std::uint8_t byte = code[in];
        if (byte != kRunMarker) {
            out[written++] = byte;
            ++in;
            continue;
        }
        // A marker with fewer than three bytes after it ends the decoding.
        if (code.size() - in < 4)
            break;
        // The count is big-endian and read as signed. AA 00 05 FF writes five 0xFF bytes; AA 80 00
        // xx gives a negative count and writes nothing.
        const auto count = std::int16_t(std::uint16_t(code[in + 1] << 8 | code[in + 2]));
        const std::uint8_t value = code[in + 3];
        in += 4;
        if (count > 0) {
            // The run is clipped to the space left in the image.
            const std::size_t run = std::min<std::size_t>(std::size_t(count), out.size() - written);
            std::fill_n(out.begin() + std::ptrdiff_t(written), run, value);
            written += run;
        }
    }
}

std::uint8_t ReverseBits(std::uint8_t value)
{
    std::uint8_t result = 0;
    // Bit i moves to bit 7 - i.
    for (int i = 0; i < 8; ++i) {
        if (value & (1u << i))
            result |= std::uint8_t(0x80u >> i);
    }
    return result;
}

void MirrorPortrait(ScreenImage &image)
{
    for (std::size_t r = 0; r < kScreenRows; ++r) {
        std::uint8_t *row = image.data() + r * kScreenRowBytes;
        // The row is copied first because writing in place would overwrite source bytes that are
        // still needed.
        std::array<std::uint8_t, kTransformBytes> source;
        std::copy_n(row, kTransformBytes, source.begin());
        for (std::size_t k = 0; k < kTransformBytes; ++k)
            row[k] = ReverseBits(source[kTransformBytes - 1 - k]);
    }
}

void TurnImage(ScreenImage &image)
{
    // The whole image is copied because each row is read from the opposite end.
    const ScreenImage source = image;
    for (std::size_t r = 0; r < kScreenRows; ++r) {
        const std::uint8_t *from = source.data() + (kScreenRows - 1 - r) * kScreenRowBytes;
        std::uint8_t *to = image.data() + r * kScreenRowBytes;
        for (std::size_t k = 0; k < kTransformBytes; ++k)
            to[k] = ReverseBits(from[kTransformBytes - 1 - k]);
    }
}

void ReverseLandscapeRows(ScreenImage &image)
{
    // Row r is swapped with row 239 - r, so only the first 9600 bytes are touched.
    for (std::size_t r = 0; r < kLandscapeRows / 2; ++r) {
        std::swap_ranges(image.begin() + std::ptrdiff_t(r * kLandscapeRowBytes),
                         image.begin() + std::ptrdiff_t((r + 1) * kLandscapeRowBytes),
                         image.begin() + std::ptrdiff_t((kLandscapeRows - 1 - r) * kLandscapeRowBytes));
    }
}

std::uint16_t DisplayModeOf(std::uint16_t status, bool landscapeLayout)
{
    // The mask is 0x8001, so the keep-image bit passes through. 0x8000 with the landscape layout
    // gives 0x8001; 0x0001 stays 0x0001, which ConvertToDisplay rejects.
    const std::uint16_t mode = status & kDisplayLandscape;
    if (mode == kStatusLandscape && landscapeLayout)
        return kDisplayLandscape;
    return mode;
}

bool ConvertToDisplay(const ScreenImage &image, std::uint16_t mode, DisplayImage &display)
{
    if (mode == kDisplayPortrait) {
        // Portrait takes the first 30 bytes of each 32-byte row.
        for (std::size_t r = 0; r < kPortraitHeight; ++r) {
            for (std::size_t k = 0; k < kPortraitRowBytes; ++k)
                display[r * kPortraitRowBytes + k] = std::uint8_t(~image[r * kScreenRowBytes + k]);
        }
        return true;
    }
    if (mode == kDisplayLandscape) {
        // Landscape inverts the first 9600 bytes straight across.
        for (std::size_t i = 0; i < kDisplayImageSize; ++i)
            display[i] = std::uint8_t(~image[i]);
        return true;
    }
    return false;
}
