#pragma once
// Names the programs give files of their own beside a user's file ("run (being saved
// 2).vdt", "run (downloaded).vdt", ".run.vdt.XXXXXX"): each fitted to the longest name its
// folder takes, so that a file whose own name is near that limit still gets them.

#include <cstddef>
#include <filesystem>
#include <string>

// The longest name (in bytes) the folder takes.
std::size_t longestNameIn(const std::filesystem::path &folder);

// prefix + name + suffix in the folder, `name` shortened (never inside a UTF-8 character)
// so that the whole is a name the folder takes.
std::filesystem::path nameThatFits(const std::filesystem::path &folder, const std::string &prefix,
                                   const std::string &name, const std::string &suffix);

// The file's name with the mark " (WORD)", for the N-th from the second on " (WORD N)", put
// before its extension ("run.vdt", "downloaded", 2 is "run (downloaded 2).vdt"), in the
// folder, fitted as above; where the extension leaves no room for the mark, the mark goes
// after the whole name, which is shortened instead.
std::filesystem::path markedName(const std::filesystem::path &folder, const std::filesystem::path &file,
                                 const std::string &word, int n);
