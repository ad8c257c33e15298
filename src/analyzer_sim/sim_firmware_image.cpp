/*
 * Builds simulated firmware files and writes the demonstration set into a folder.
 * buildFirmwareImage joins the 34-byte text header and a seeded pseudo-random body, so the
 * header's start and end always cover exactly size body bytes.
 */
#include "analyzer_sim/sim_firmware_image.h"

#include "common/atomic_file.h"
#include "common/text.h"

#include <filesystem>

namespace {

constexpr std::size_t kSignedBytes = 32;

// Writes exactly width bytes, cutting longer text and padding shorter text with spaces, so "5.1"
// becomes "5.1 ".
void putFixed(std::vector<std::uint8_t> &out, const std::string &text, std::size_t width)
{
    for (std::size_t i = 0; i < width; ++i)
        out.push_back(i < text.size() ? static_cast<std::uint8_t>(text[i]) : ' ');
}

void putText(std::vector<std::uint8_t> &out, const std::string &text)
{
    out.insert(out.end(), text.begin(), text.end());
}

} // namespace

std::vector<std::uint8_t> buildFirmwareHeader(const SimFirmwareImageSpec &spec)
{
    std::vector<std::uint8_t> header;
    putFixed(header, spec.tag, 4);
    putFixed(header, spec.field, 4);
    // Last address the body covers: start 0x00010000 with 6000 bytes ends at 0x0001176F. With size
    // 0 the unsigned sum wraps to start - 1.
    const std::uint32_t end = spec.start + spec.size - 1;
    putText(header, formatText("%08X%08X%08X", spec.start, end, spec.finish));
    // The check byte covers the 32 bytes written so far (two 4-byte fields and 24 hex digits) and
    // keeps the low byte of the sum's complement, so a sum of 0x1234 gives "CB".
    unsigned sum = 0;
    for (std::size_t i = 0; i < kSignedBytes; ++i)
        sum += header[i];
    putText(header, formatText("%02X", static_cast<unsigned>(static_cast<std::uint8_t>(~sum))));
    return header;
}

std::vector<std::uint8_t> firmwareImageBytes(const SimFirmwareImageSpec &spec)
{
    std::vector<std::uint8_t> bytes(spec.size);
    // A pattern with no period that matches a block size, so that a block sent to the
    // wrong address or twice shows.
    std::uint32_t state = 0x9E3779B9u ^ spec.seed;
    for (auto &b : bytes) {
        // A 32-bit linear congruential step; each byte is the state's top eight bits, so one seed
        // always gives the same body.
        state = state * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(state >> 24);
    }
    return bytes;
}

std::vector<std::uint8_t> buildFirmwareImage(const SimFirmwareImageSpec &spec)
{
    auto file = buildFirmwareHeader(spec);
    const auto bytes = firmwareImageBytes(spec);
    file.insert(file.end(), bytes.begin(), bytes.end());
    return file;
}

std::vector<SimDemoFirmware> demoFirmwareImages()
{
    return {
        {"demo-tix.tvl", {"TIXV", "5.01", 0x00010000, 6000, 0x00010000, 1}},
        {"demo-sh4.tvl", {"SH4V", "5.01", 0x00100000, 200000, 0x00100000, 2}},
        {"demo-fpga.tvl", {"FPGV", "2.01", 0x00200000, 50000, 0x00000001, 3}},
    };
}

bool writeDemoFirmwareImages(const std::string &folder, std::vector<std::string> *written, std::string *error)
{
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    if (code) {
        if (error)
            *error = "cannot make " + folder + ": " + code.message();
        return false;
    }
    // Images are written one by one; on a failure the loop stops, and files already written stay
    // on disk and stay listed in written.
    for (const auto &demo : demoFirmwareImages()) {
        const auto path = (std::filesystem::path(folder) / demo.fileName).string();
        const auto bytes = buildFirmwareImage(demo.spec);
        AtomicFile out(path);
        if (!out.open() || !out.write(bytes) || !out.commit()) {
            if (error)
                *error = "cannot write " + path + ": " + out.error();
            return false;
        }
        if (written)
            written->push_back(path);
    }
    return true;
}
