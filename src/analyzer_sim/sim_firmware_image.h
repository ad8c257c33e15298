#pragma once
// Firmware images (.tvl) as the analyzer's maker ships them, so that the programmer can be
// tried on the simulated analyzer with images made here rather than taken from anywhere:
// the 34-byte text header (tag, four characters, start, end and finish value in hex, check
// byte) followed by the image bytes.

#include <cstdint>
#include <string>
#include <vector>

struct SimFirmwareImageSpec {
    std::string tag = "TIXV";    // "TIXV", "SH4V" or "FPGV" (any four characters)
    std::string field = "5.01";  // four characters the analyzer reads
    std::uint32_t start = 0;
    std::uint32_t size = 0;      // image bytes: end = start + size - 1
    std::uint32_t finish = 0;
    std::uint8_t seed = 0;       // varies the image bytes
};

// The header text for the fields as given (tag and field cut or padded to four characters).
std::vector<std::uint8_t> buildFirmwareHeader(const SimFirmwareImageSpec &spec);
// Header and image: size bytes of a pattern that differs from block to block.
std::vector<std::uint8_t> buildFirmwareImage(const SimFirmwareImageSpec &spec);
// The image bytes alone, as buildFirmwareImage lays them after the header.
std::vector<std::uint8_t> firmwareImageBytes(const SimFirmwareImageSpec &spec);

// One demonstration image for each part the simulated analyzer has (TIX, SH4, FPGA), with
// the file names they are written under.
struct SimDemoFirmware {
    std::string fileName;        // "demo-tix.tvl"
    SimFirmwareImageSpec spec;
};
std::vector<SimDemoFirmware> demoFirmwareImages();
// Writes them into `folder` (made when missing); false with *error set on failure.
bool writeDemoFirmwareImages(const std::string &folder, std::vector<std::string> *written, std::string *error);
