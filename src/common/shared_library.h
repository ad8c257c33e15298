#pragma once
// A shared object loaded at run time (dlopen) and the symbols it exports. Loading runs the
// object's code, so callers load only files the user chose; a path is always taken as a
// path, never looked up in the loader's search folders.

#include <string>
#include <utility>

class SharedLibrary {
public:
    SharedLibrary() = default;
    ~SharedLibrary() { unload(); }
    SharedLibrary(const SharedLibrary &) = delete;
    SharedLibrary &operator=(const SharedLibrary &) = delete;

    // False with the loader's own text in error. A path without a '/' is taken as one in
    // the current folder.
    bool load(const std::string &path, std::string &error);
    bool loaded() const { return m_handle != nullptr; }
    // The address of an exported symbol, null when the object has none (or none is loaded).
    void *symbol(const char *name) const;
    // True when nothing is loaded any more; false when the loader refused to unload.
    bool unload();
    // Trades loaded objects with other, so that one can be loaded before the other goes.
    void swap(SharedLibrary &other) noexcept { std::swap(m_handle, other.m_handle); }

private:
    void *m_handle = nullptr;
};
