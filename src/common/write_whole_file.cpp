/*
 * Runs AtomicFile's open, write and commit in turn; the first step that fails skips the rest, and
 * its error text is handed back.
 */
#include "common/write_whole_file.h"

#include "common/atomic_file.h"

bool writeWholeFile(const std::filesystem::path &path, std::span<const std::uint8_t> bytes, std::string &error)
{
    AtomicFile file(path);
    if (file.open() && file.write(bytes) && file.commit())
        return true;
    error = file.error();
    return false;
}
