// Writes the demo alloy libraries into the folder named on the command line.
#include "vdtl/demo_library.h"

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vdtl-make-demo FOLDER\n");
        // Exit code 2 means a usage error and 1 means a failed write; 0 is returned even when some
        // files were kept.
        return 2;
    }
    std::string error;
    std::vector<std::filesystem::path> kept;
    // An empty list means a write failed, and error names the file. Kept files are also in files,
    // so they are printed on stdout as well.
    const auto files = writeDemoLibraries(argv[1], error, &kept);
    if (files.empty()) {
        std::fprintf(stderr, "vdtl-make-demo: %s\n", error.c_str());
        return 1;
    }
    for (const auto &f : files)
        std::printf("%s\n", f.c_str());
    for (const auto &f : kept)
        std::fprintf(stderr, "vdtl-make-demo: %s was changed since the demo wrote it and is kept as it is\n",
                     f.c_str());
    return 0;
}
