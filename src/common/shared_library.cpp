#include "common/shared_library.h"

#include <dlfcn.h>

bool SharedLibrary::load(const std::string &path, std::string &error)
{
    unload();
    // dlopen searches the library path for a name without a slash; a file the user chose
    // must never be swapped for another of the same name.
    const std::string name = path.find('/') == std::string::npos ? "./" + path : path;
    ::dlerror();
    m_handle = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        const char *text = ::dlerror();
        error = text ? text : "the object could not be loaded";
        return false;
    }
    error.clear();
    return true;
}

void *SharedLibrary::symbol(const char *name) const
{
    if (!m_handle)
        return nullptr;
    return ::dlsym(m_handle, name);
}

bool SharedLibrary::unload()
{
    if (!m_handle)
        return true;
    if (::dlclose(m_handle) != 0)
        return false;
    m_handle = nullptr;
    return true;
}
