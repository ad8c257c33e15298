#pragma once
// Qt's PDF writer gives no word when one of its writes fails (a full disk, a file size
// limit): the file then simply stops short of the end-of-file mark that ends every PDF, and
// a printout must not take a file's name in that state.

#include <filesystem>
#include <string>

// True when the PDF at path ends with its end-of-file mark. Otherwise false, with in why
// the system's reason for the short file, found by writing on where the PDF stopped; the
// file is written into, so call it only on a file that is thrown away when it is short.
bool isWholePdf(const std::filesystem::path &path, std::string &why);
