// A program that saves as every program does, through the common writer: it writes what it
// reads on its standard input into FILE. The tests run it where they watch a real process
// save (under the system's call tracer, or with a file system's refusals preloaded).
//
//   write-through [--owner-only] [--keep-as KEPT] FILE
//
// --owner-only   the contents are for their owner alone (as a users file's);
// --keep-as      where another program wrote FILE (or made it) meanwhile, the contents are
//                kept under the name KEPT, as a download keeps them beside a changed file.
//
// Exit status 0 once saved; 2 once kept under KEPT; 1, with the writer's reason on stderr,
// when the save fails.

#include "common/atomic_file.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

int saveThrough(const char *path, const std::vector<std::uint8_t> &bytes, bool ownerOnly, const char *keptName)
{
    AtomicFile file(path);
    if (ownerOnly)
        file.setOwnerOnly();
    if (file.open() && file.write(bytes) && file.commit())
        return 0;
    if (keptName && file.changedMeanwhile() && file.keepContentsAs(keptName) == 0)
        return 2;
    std::fprintf(stderr, "%s\n", file.error().c_str());
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    bool ownerOnly = false;
    const char *keptName = nullptr;
    int at = 1;
    for (; at < argc - 1; ++at) {
        if (std::strcmp(argv[at], "--owner-only") == 0)
            ownerOnly = true;
        else if (std::strcmp(argv[at], "--keep-as") == 0 && at + 2 < argc)
            keptName = argv[++at];
        else
            break;
    }
    if (at != argc - 1) {
        std::fputs("usage: write-through [--owner-only] [--keep-as KEPT] FILE\n", stderr);
        return 1;
    }
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    if (ownerOnly || keptName)
        return saveThrough(argv[at], bytes, ownerOnly, keptName);
    std::string error;
    if (!writeWholeFile(argv[at], bytes, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
