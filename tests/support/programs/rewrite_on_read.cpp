// Another program that writes into a file at the worst moment for a reader: while one of
// the reader's reads of the file waits. It asks the system to hold every read of the file
// until it allows it (a fanotify permission mark; the system holds only reads through
// descriptors opened after the mark), prints "ready" and lets every read go on, until the
// file FILE.go exists: at the first read after that it writes its bytes over the file in
// place (as another program rewriting a record with the same size would), puts the file's
// modification time back when asked, and only then lets the read go on. The reader's
// checks before that read saw the file untouched; every byte it reads from then on is the
// new one.
//
//   rewrite-on-read FILE SOURCE OFFSET LENGTH [keep-time] [from=POSITION]
//
// writes LENGTH bytes of SOURCE from OFFSET over FILE at OFFSET. With from=, the read that
// waits for the write is the first one to start at or past POSITION of the file: the
// reader (reading in order) has read every byte before it. Exit status 0 once written; 2
// when the system refuses the mark (no right to hold reads), 1 on any other failure or
// after a minute without the read.

#include <sys/fanotify.h>
#include <sys/stat.h>

#include <dirent.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

bool rewrite(const char *file, const char *source, off_t offset, std::size_t length, bool keepTime)
{
    const int in = ::open(source, O_RDONLY | O_CLOEXEC);
    const int out = ::open(file, O_WRONLY | O_CLOEXEC);
    std::vector<char> bytes(length);
    struct stat before {};
    bool done = in >= 0 && out >= 0 && ::fstat(out, &before) == 0
        && ::pread(in, bytes.data(), length, offset) == static_cast<ssize_t>(length)
        && ::pwrite(out, bytes.data(), length, offset) == static_cast<ssize_t>(length);
    if (done && keepTime) {
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        done = ::futimens(out, times) == 0;
    }
    if (in >= 0)
        ::close(in);
    if (out >= 0)
        ::close(out);
    return done;
}

// How far the reading process has come in the file: the furthest position of its
// descriptors of it (one that reads with pread stays at 0). -1 when it cannot be seen.
long long readerPosition(int pid, const struct stat &file)
{
    const std::string process = "/proc/" + std::to_string(pid);
    DIR *fds = ::opendir((process + "/fd").c_str());
    if (!fds)
        return -1;
    long long furthest = -1;
    while (const dirent *entry = ::readdir(fds)) {
        struct stat st {};
        if (entry->d_name[0] == '.' || ::stat((process + "/fd/" + entry->d_name).c_str(), &st) != 0
            || st.st_dev != file.st_dev || st.st_ino != file.st_ino)
            continue;
        std::FILE *info = std::fopen((process + "/fdinfo/" + entry->d_name).c_str(), "r");
        long long position = -1;
        if (info && std::fscanf(info, "pos: %lld", &position) == 1 && position > furthest)
            furthest = position;
        if (info)
            std::fclose(info);
    }
    ::closedir(fds);
    return furthest;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 5)
        return 1;
    const char *file = argv[1];
    const char *source = argv[2];
    const off_t offset = std::strtoll(argv[3], nullptr, 10);
    const std::size_t length = std::strtoull(argv[4], nullptr, 10);
    bool keepTime = false;
    long long from = -1;
    for (int i = 5; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "keep-time")
            keepTime = true;
        else if (option.rfind("from=", 0) == 0)
            from = std::strtoll(option.c_str() + 5, nullptr, 10);
        else
            return 1;
    }
    struct stat marked {};
    if (::stat(file, &marked) != 0)
        return 1;

    const int group = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_CLOEXEC);
    if (group < 0)
        return errno == EPERM ? 2 : 1;
    if (::fanotify_mark(group, FAN_MARK_ADD, FAN_ACCESS_PERM, AT_FDCWD, file) != 0)
        return errno == EPERM ? 2 : 1;
    std::printf("ready\n");
    std::fflush(stdout);

    const std::string go = std::string(file) + ".go";
    const auto allow = [group](const fanotify_event_metadata &event) {
        if (event.fd < 0)
            return;
        const fanotify_response response{event.fd, FAN_ALLOW};
        (void)!::write(group, &response, sizeof response);
        ::close(event.fd);
    };
    // Every read held is let go on in the end, also when the group closes (the system
    // allows what it still holds).
    bool written = false;
    bool done = false;
    while (!done) {
        pollfd wait{group, POLLIN, 0};
        if (::poll(&wait, 1, 60000) != 1)
            return 1;
        alignas(fanotify_event_metadata) char buffer[4096];
        const ssize_t got = ::read(group, buffer, sizeof buffer);
        if (got <= 0)
            return 1;
        struct stat trigger {};
        const auto *first = reinterpret_cast<const fanotify_event_metadata *>(buffer);
        const bool reached = from < 0 || (FAN_EVENT_OK(first, got) && readerPosition(first->pid, marked) >= from);
        if (::stat(go.c_str(), &trigger) == 0 && reached) {
            written = rewrite(file, source, offset, length, keepTime);
            ::fanotify_mark(group, FAN_MARK_REMOVE, FAN_ACCESS_PERM, AT_FDCWD, file);
            done = true;
        }
        ssize_t left = got;
        for (auto *event = reinterpret_cast<fanotify_event_metadata *>(buffer); FAN_EVENT_OK(event, left);
             event = FAN_EVENT_NEXT(event, left))
            allow(*event);
    }
    ::close(group);
    return written ? 0 : 1;
}
