#pragma once
// Helpers for the 8-bit (Windows-1252) texts the system keeps in files, on the wire and in
// its messages. Conversion to Unicode happens only at the GUI edge.

#include <iosfwd>
#include <string>
#include <string_view>

// The plus-minus sign of Windows-1252, the separator between a value and its error.
inline constexpr char kPlusMinusByte = static_cast<char>(0xB1);

std::string cp1252ToUtf8(std::string_view text);
// Characters without a Windows-1252 form become '?'. Invalid UTF-8 bytes are taken as
// Windows-1252 bytes already, so a text converted twice does not grow.
std::string utf8ToCp1252(std::string_view text);

// White space as the C library's isspace sees it in the "C" locale.
bool isSpaceByte(char c);
std::string trimRight(std::string_view text);
std::string trimLeft(std::string_view text);
std::string trim(std::string_view text);

// ASCII letters compare without case; other bytes compare exactly.
bool equalsNoCase(std::string_view a, std::string_view b);
std::string toUpperAscii(std::string_view text);

// The next line of a text stream without its line end, LF or CR LF; false at the end.
bool readTextLine(std::istream &in, std::string &line);

// The value of a hexadecimal digit (either case), -1 for any other character.
int hexDigitValue(char c);

// printf-style formatting of a message text ("Uknown type recieved = %d").
std::string formatText(const char *format, ...) __attribute__((format(printf, 1, 2)));

// atof semantics, independent of the process locale: leading white space is skipped,
// the longest prefix that forms a number is converted, and no number gives 0.
double textToDouble(std::string_view text);
// atoi semantics: leading white space, an optional sign and digits; no number gives 0;
// values beyond the 32-bit range saturate.
int textToInt(std::string_view text);
