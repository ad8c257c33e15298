#pragma once
// Texts as the framework's archive stores them in document files: a length, then the
// characters without a terminator. The length takes one byte below 255; otherwise 0xFF and
// a 16-bit length below 0xFFFE; otherwise 0xFF, 0xFFFF and a 32-bit length.

#include "common/byte_reader.h"
#include "common/byte_writer.h"

#include <optional>
#include <string>
#include <string_view>

void writeArchiveText(ByteWriter &w, std::string_view text);
// Nothing (the reader failed) when the length or the characters run past the bytes.
std::optional<std::string> readArchiveText(ByteReader &r);
