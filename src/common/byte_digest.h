#pragma once
// A digest of bytes (64-bit XXH3), to tell bytes read again from the bytes read before:
// fast enough to take of every record of a large reading file as it loads, with one
// chance in 2^64 of missing a change. Only ever compared within one run.

#include <cstdint>
#include <span>

std::uint64_t byteDigest(std::span<const std::uint8_t> bytes);
