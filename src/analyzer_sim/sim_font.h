#pragma once
// A 5 x 7 dot font for the simulated analyzer's screen: digits, capital letters and the
// usual signs. Small letters are drawn as capitals; a character without a glyph as '?'.

#include <array>
#include <cstdint>

inline constexpr int kGlyphWidth = 5;
inline constexpr int kGlyphHeight = 7;

// Seven rows, top first; bit 4 of a row is its leftmost dot.
const std::array<std::uint8_t, kGlyphHeight> &glyphOf(char c);
