/*
 * Opens the named image read-only only long enough to check that it is a plain file and to read
 * its size, then closes it. Any failure becomes one of four message texts, picked by problemOf
 * from errno. An empty path is treated as ENOENT without calling open.
 */
#include "vdtp/image_file.h"

#include "vdtp/messages.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool folderOfExists(const std::string &path)
{
    std::error_code error;
    const auto folder = std::filesystem::path(path).parent_path();
    return folder.empty() || std::filesystem::is_directory(folder, error);
}

const char *problemOf(int error, const std::string &path)
{
    switch (error) {
    case ENOENT:
        // A missing file in an existing folder, or one with no folder part such as "a.tvl", reads
        // "File not found"; a missing folder reads "File Path not found".
        return path.empty() || folderOfExists(path) ? msg::kFileNotFound : msg::kFilePathNotFound;
    case ENOTDIR:
        return msg::kFilePathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
        return msg::kAccessDenied;
    default:
        return msg::kErrorWhileOpeningFile;
    }
}

} // namespace

ImageFileOpen openImageFile(const std::string &path)
{
    ImageFileOpen result;
    // O_NONBLOCK keeps open from waiting on a pipe with no writer; such a path is refused below
    // anyway.
    const int fd = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        result.problem = problemOf(path.empty() ? ENOENT : errno, path);
        return result;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        result.problem = msg::kErrorWhileOpeningFile;
    else if (!S_ISREG(st.st_mode))
        result.problem = msg::kAccessDenied; // a folder, a device or a pipe holds no image
    else
        result.size = static_cast<std::uint64_t>(st.st_size);
    ::close(fd);
    return result;
}
