#pragma once
// Small libraries made in code for the editor's tests, and the stand-in shared objects the
// build makes.

#include "common/scripted_prompter.h"
#include "support/temp_dir.h"
#include "vdtl/alloy_library.h"
#include "vdtl/library_file.h"

#include <string>
#include <vector>

#ifndef VDTL_STANDIN_DIR
#define VDTL_STANDIN_DIR ""
#endif

inline std::string standin(const std::string &name)
{
    return std::string(VDTL_STANDIN_DIR) + "/" + name;
}

// An alloy with Cr (slot 2) and Ni (slot 6) ranges in hundredths of a percent.
inline ALLOY_RECORD alloyNamed(const std::string &name, int crMin = 0, int crMax = 0, int niMin = 0, int niMax = 0,
                               std::uint8_t sources = 0)
{
    ALLOY_RECORD a = makeAlloy(name);
    a.elements[2] = {static_cast<std::int16_t>(crMin), static_cast<std::int16_t>(crMax), 0};
    a.elements[6] = {static_cast<std::int16_t>(niMin), static_cast<std::int16_t>(niMax), 0};
    a.sources = sources;
    return a;
}

inline SUPER_ALLOY_RECORD superNamed(const std::string &name, float cr = 0.0f, float ni = 0.0f,
                                     std::uint8_t sources = 0)
{
    SUPER_ALLOY_RECORD a = makeSuperAlloy(name);
    a.values[2] = cr;
    a.values[6] = ni;
    a.sources = sources;
    return a;
}

// A new library of the kind in the set, holding these alloys.
inline void addLibrary(CVDTlAlloyLibrary &set, LibraryKind kind, const std::string &name,
                       const std::vector<ALLOY_RECORD> &alloys = {},
                       const std::vector<SUPER_ALLOY_RECORD> &supers = {})
{
    set.SetKind(kind);
    set.NewLibrary(name);
    for (const auto &a : alloys)
        set.AddAlloy(a);
    for (const auto &a : supers)
        set.AddSuperAlloy(a);
}

inline std::string textOf(const std::vector<std::uint8_t> &bytes)
{
    return std::string(bytes.begin(), bytes.end());
}
