#pragma once
// Writes a whole file in one go through AtomicFile: the old contents stay until the new
// ones are complete.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

// False with the system's text for the failure in error.
bool writeWholeFile(const std::filesystem::path &path, std::span<const std::uint8_t> bytes, std::string &error);
