/*
 * Wraps one dlopen handle: open replaces whatever was loaded, symbol looks up exports, and close
 * or the destructor unloads it.
 */
#include "vdtl/shared_object.h"

#include <dlfcn.h>
#include <filesystem>

bool SharedObject::open(const std::string &path, bool &notFound)
{
    close();
    std::error_code ec;
    notFound = !std::filesystem::is_regular_file(path, ec);
    if (notFound)
        return false;
    // dlopen searches the library path only for a name without a slash.
    const std::string loadPath = path.find('/') == std::string::npos ? "./" + path : path;
    m_handle = ::dlopen(loadPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    return m_handle != nullptr;
}

void SharedObject::close()
{
    if (m_handle) {
        ::dlclose(m_handle);
        m_handle = nullptr;
    }
}

void *SharedObject::symbol(const char *name) const
{
    return m_handle ? ::dlsym(m_handle, name) : nullptr;
}
