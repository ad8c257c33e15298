#pragma once
// Opening the image the Upload button names, as far as the main dialog looks at it: does
// it open for reading, and how large is it. What is wrong with one that does not open is
// told in the program's four words for it.

#include <cstdint>
#include <string>

struct ImageFileOpen {
    const char *problem = nullptr; // nullptr: it opens
    std::uint64_t size = 0;
};

// "File not found", "File Path not found", "Access Denied" (also for anything but a plain
// file: a folder, a device, a pipe) or "An Error occured while opening the file".
ImageFileOpen openImageFile(const std::string &path);
