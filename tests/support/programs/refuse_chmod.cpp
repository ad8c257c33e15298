// Preloaded into a program (LD_PRELOAD) to stand for a file system that refuses every mode
// change, as FAT's drivers do: fchmod(2) fails with the errno given in
// $REFUSE_CHMOD_ERRNO (ENOSYS when it is not set). Built without the sanitizers, so that it
// needs nothing of theirs.

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>

extern "C" int fchmod(int, mode_t)
{
    const char *error = std::getenv("REFUSE_CHMOD_ERRNO");
    errno = error ? std::atoi(error) : ENOSYS;
    return -1;
}
