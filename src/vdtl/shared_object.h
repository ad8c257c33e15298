#pragma once
// A shared object loaded for one operation and unloaded when the object goes, on every
// path. A path without a folder is taken from the current folder, never searched for
// along the system's library path.

#include <string>

class SharedObject {
public:
    SharedObject() = default;
    ~SharedObject() { close(); }
    SharedObject(const SharedObject &) = delete;
    SharedObject &operator=(const SharedObject &) = delete;

    // False when it cannot be loaded; notFound tells a missing file from one that is no
    // loadable shared object.
    bool open(const std::string &path, bool &notFound);
    void close();
    bool isOpen() const { return m_handle != nullptr; }
    // The address of an exported symbol, or null.
    void *symbol(const char *name) const;

private:
    void *m_handle = nullptr;
};
