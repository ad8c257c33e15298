#pragma once
// The analyzer's screen as it travels and as the windows show it. A screen image is 10240
// bytes, 1 bit a pixel, most significant bit first, a set bit dark: in portrait 320 rows of
// 32 bytes of which the first 30 (240 pixels) are shown; in landscape the first 9600 bytes
// are 240 rows of 40 bytes (320 pixels). The display image both screen windows paint is
// 9600 bytes, each the complement of the image byte it comes from: 320 rows of 30 bytes
// in portrait, 240 rows of 40 in landscape.

#include "link/command_codes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

inline constexpr std::size_t kScreenRowBytes = 32;
inline constexpr std::size_t kScreenRows = 320;
inline constexpr std::size_t kPortraitWidth = 240;
inline constexpr std::size_t kPortraitHeight = 320;
inline constexpr std::size_t kPortraitRowBytes = 30;
inline constexpr std::size_t kLandscapeRowBytes = 40;
inline constexpr std::size_t kLandscapeRows = 240;
inline constexpr std::size_t kDisplayImageSize = 9600;

using ScreenImage = std::array<std::uint8_t, kScreenImageSize>;
using DisplayImage = std::array<std::uint8_t, kDisplayImageSize>;

// Display modes: what the windows draw.
inline constexpr std::uint16_t kDisplayPortrait = 0x0000;
inline constexpr std::uint16_t kDisplayLandscape = 0x8001;

// Bits of a compressed screen's status word.
inline constexpr std::uint16_t kStatusLandscape = 0x8000;
inline constexpr std::uint16_t kStatusKeepImage = 0x0001;
inline constexpr std::uint16_t kStatusTextEntry = 0x0200;
inline constexpr std::uint16_t kStatusBarcode = 0x1000;
inline constexpr std::uint16_t kStatusBlink = 0x2000;

// Bits of a compressed screen's byte 5.
inline constexpr std::uint8_t kFlagMirror = 0x01;
inline constexpr std::uint8_t kFlagTurn = 0x40;

// The run-length code: 0xAA, a 16-bit big-endian count and the value is a run (a count of
// 0, or one with its top bit set, writes nothing); any other byte stands for itself. The
// decoder stops when the image is full and never reads past its input; input that ends
// first leaves the rest of the image blank (0).
void DecodeScreen(std::span<const std::uint8_t> code, ScreenImage &out);

std::uint8_t ReverseBits(std::uint8_t value);
// Each of the 320 rows turned left to right: byte k becomes bit-reversed byte 30 - k.
void MirrorPortrait(ScreenImage &image);
// Turned by 180 degrees: row r, byte k becomes bit-reversed row 319 - r, byte 30 - k.
void TurnImage(ScreenImage &image);
// Landscape rows in reverse order (240 rows of 40 bytes).
void ReverseLandscapeRows(ScreenImage &image);

// The status word's display mode: 0x8001 for any landscape word while the landscape layout
// is in effect.
std::uint16_t DisplayModeOf(std::uint16_t status, bool landscapeLayout);
// The display image of `image` in `mode`; false (and `display` unchanged) in any mode but
// portrait and landscape.
bool ConvertToDisplay(const ScreenImage &image, std::uint16_t mode, DisplayImage &display);
