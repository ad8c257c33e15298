// A program that saves as every program does, through the common writer: it writes what it
// reads on its standard input into FILE. The tests run it where they watch a real process
// save (under the system's call tracer).
//
//   write-through FILE
//
// Exit status 0 once saved; 1, with the system's reason on stderr, when the save fails.

#include "common/atomic_file.h"

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fputs("usage: write-through FILE\n", stderr);
        return 1;
    }
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    std::string error;
    if (!writeWholeFile(argv[1], bytes, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
