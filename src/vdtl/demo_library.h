#pragma once
// The demo libraries `make run-vdtl` opens: a normal, an additional and a super-alloy
// library of common grades, and a pre-4.0 library that converts when it opens.

#include <filesystem>
#include <string>
#include <vector>

// Writes the demo files into folder (made when missing); their paths, or nothing when a
// file could not be written. A demo file already there is written only while it holds
// nothing but what the demo writes: one the user changed (or could not be read) is left as
// it is, and its path goes to kept when given.
std::vector<std::filesystem::path> writeDemoLibraries(const std::filesystem::path &folder, std::string &error,
                                                      std::vector<std::filesystem::path> *kept = nullptr);
