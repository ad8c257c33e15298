#pragma once
// Small text helpers shared across VDT.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Replaces every byte before the first NUL by its exclusive-or with key, in place; the NUL
// and whatever follows it stay as they are. A buffer without a NUL is scrambled to its
// end, never beyond. Returns the offset of the first NUL (the buffer's size when there is
// none). Applied twice with the same key it restores the text, unless a byte equalled the
// key: that byte became a NUL, and the second pass stops there.
std::size_t ScrambleText(std::span<char> text, std::uint8_t key);
std::size_t ScrambleText(std::span<std::uint8_t> text, std::uint8_t key);

// True when both texts are equal; the time taken depends on their lengths only, not on
// where they first differ, so a key or password is never compared with an early exit.
bool EqualKeys(std::string_view a, std::string_view b);

// '0' to '9' and '.'.
bool IsDigitOrPoint(char c);
// Every character passes IsDigitOrPoint; an empty text does too. "1.2.3" is numeric,
// "-1" is not.
bool IsNumeric(std::string_view text);
