#pragma once
// Texts as the framework's archives store them, 8-bit characters without terminator after
// a length in one of three widths:
//   length below 255:      one length byte
//   length below 0xFFFE:   0xFF, then a 16-bit length
//   any other length:      0xFF, the 16-bit value 0xFFFF, then a 32-bit length
// The 16-bit value 0xFFFE is never a length: archives of wide characters mark themselves
// with it, and no file of this suite holds one.

#include <string>
#include <string_view>

class ByteReader;
class ByteWriter;

void writeArchiveString(ByteWriter &w, std::string_view text);
// False when the length form is unknown or the characters reach past the end of the
// bytes; `text` is left alone then and the reader may have failed.
bool readArchiveString(ByteReader &r, std::string &text);
