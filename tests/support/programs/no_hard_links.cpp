// Preloaded into a program (LD_PRELOAD) to stand for a file system that has neither a rename
// that refuses to replace nor hard links, as FAT and exFAT mounted through FUSE: renameat2(2)
// with flags fails with EINVAL, link(2) and linkat(2) with EPERM, as they do there.
//
// With $TAKE_NAME set to a path, another program takes that name while the writer is about
// to: $TAKE_NAME_WHEN says when.
//   before  it makes the file (holding "other") right before the writer's first try to
//           move a file to that name without replacing one;
//   into    it writes "other" into the writer's claim of the name the moment the claim is made;
//   over    it renames a file of its own (holding "other") over that claim at that moment.
// Built without the sanitizers, so that it needs nothing of theirs.

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

bool isTheTakenName(const char *path, const char *when)
{
    const char *name = std::getenv("TAKE_NAME");
    const char *taken = std::getenv("TAKE_NAME_WHEN");
    return name && taken && path && std::strcmp(name, path) == 0 && std::strcmp(taken, when) == 0;
}

using OpenCall = int (*)(const char *, int, ...);

OpenCall realOpen()
{
    static const auto call = reinterpret_cast<OpenCall>(::dlsym(RTLD_NEXT, "open"));
    return call;
}

void writeOther(const char *path, int flags)
{
    const int fd = realOpen()(path, flags, 0644);
    if (fd >= 0) {
        (void)!::write(fd, "other", 5);
        ::close(fd);
    }
}

} // namespace

extern "C" int renameat2(int fromFolder, const char *from, int toFolder, const char *to, unsigned int flags)
{
    using RenameCall = int (*)(int, const char *, int, const char *, unsigned int);
    if (flags == 0)
        return reinterpret_cast<RenameCall>(::dlsym(RTLD_NEXT, "renameat2"))(fromFolder, from, toFolder, to, flags);
    static bool taken = false;
    if (!taken && isTheTakenName(to, "before")) {
        taken = true;
        writeOther(to, O_WRONLY | O_CREAT | O_EXCL);
    }
    errno = EINVAL;
    return -1;
}

extern "C" int link(const char *, const char *)
{
    errno = EPERM;
    return -1;
}

extern "C" int linkat(int, const char *, int, const char *, int)
{
    errno = EPERM;
    return -1;
}

extern "C" int open(const char *path, int flags, ...)
{
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = va_arg(args, mode_t);
        va_end(args);
    }
    const int fd = realOpen()(path, flags, mode);
    if (fd < 0 || !(flags & O_EXCL))
        return fd;
    if (isTheTakenName(path, "into")) {
        writeOther(path, O_WRONLY);
    } else if (isTheTakenName(path, "over")) {
        const std::string own = std::string(path) + ".other";
        writeOther(own.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
        std::rename(own.c_str(), path);
    }
    return fd;
}
