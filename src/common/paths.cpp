/*
 * Gathers path helpers that fall back rather than fail: the home and temporary folders have
 * last-resort defaults, and the current folder and resolved paths are still found when system
 * calls refuse.
 */
#include "common/paths.h"

#include "common/text.h"

#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <unistd.h>

std::string homeFolder()
{
    if (const char *home = std::getenv("HOME"); home && *home)
        return home;
    // Used only when HOME is unset or empty; the password entry of the real user id names the home
    // folder.
    if (const passwd *pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return "/";
}

std::string folderOfPath(const std::string &path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    // A path with no slash gives an empty folder; "/a" also gives "", and "/a/b" gives "/a".
    return path.substr(0, slash);
}

std::string pathForMessage(const std::string &path)
{
    return utf8ToCp1252(path);
}

std::string currentFolder()
{
    if (char *cwd = ::getcwd(nullptr, 0)) {
        std::string folder = cwd;
        std::free(cwd);
        return folder;
    }
    // getcwd refuses a removed folder; the link of the process names it, marked.
    std::error_code error;
    std::string folder = std::filesystem::read_symlink("/proc/self/cwd", error).string();
    constexpr std::string_view removedMark = " (deleted)";
    if (folder.ends_with(removedMark))
        folder.resize(folder.size() - removedMark.size());
    return folder;
}

std::string resolvedPath(const std::string &path)
{
    if (path.empty())
        return path;
    std::error_code error;
    const auto resolved = std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error);
    // On any error the path is only tidied lexically, so "a/./b/.." becomes "a/".
    if (error || resolved.empty())
        return std::filesystem::path(path).lexically_normal().string();
    return resolved.string();
}

std::string temporaryFolder()
{
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    return error ? std::string("/tmp") : folder.string();
}
