#include "analyzer_sim/sim_readings.h"

#include "common/byte_writer.h"
#include "vdt/app/reading_layout.h"

namespace {

// Until the reading synthesis is in place, a reading without a "body" gets the smallest
// body of its layout: header, information block with the stamp, and empty sections.
std::vector<std::uint8_t> placeholderBody(const SimReading &reading, AnalyzerGeneration generation)
{
    ByteWriter w;
    if (generation == AnalyzerGeneration::V3_5) {
        constexpr std::uint32_t kInfo = 28, kResults = kInfo + 68, kSpectrum = kResults + 8, kUser = kSpectrum + 16;
        w.u32(kUser + 4);
        w.u32(reading.number);
        w.u32(reading.modeId);
        w.u32(kInfo);
        w.u32(kResults);
        w.u32(kSpectrum);
        w.u32(kUser);
        w.bytes(reading.stamp);
        w.zeros(68 - reading.stamp.size());
        w.zeros(8);
        w.zeros(16);
        w.u32(0);
        return w.take();
    }
    const std::uint8_t layout = generation == AnalyzerGeneration::V5_0 ? 5 : 4;
    const std::uint32_t info = 44;
    const std::uint32_t data = info + (layout > 4 ? 128 : 68);
    const std::uint32_t spectra = data + 288;
    const std::uint32_t results = spectra + 4;
    const std::uint32_t user = results + (layout == 5 ? 68 : 8);
    w.u32(user + 4);
    w.u32(reading.number);
    w.u32(reading.modeId);
    w.u32(info);
    w.u32(data);
    w.u32(spectra);
    w.u32(results);
    w.u32(user);
    w.zeros(9);
    w.u8(layout);
    w.zeros(2);
    w.bytes(reading.stamp);
    w.zeros(data - info - reading.stamp.size());
    w.zeros(288);
    w.u32(0);
    w.zeros(user - results);
    w.u32(0);
    return w.take();
}

} // namespace

bool readSimReadingBody(JsonObjectReader &spec, AnalyzerGeneration generation, SimReading &reading, SimParseStatus &status)
{
    if (const JsonValue *body = spec.take("body"))
        return readBytesSpec(*body, spec.pathOf("body"), kMaxReadingBodyLength, reading.body, status);
    reading.body = placeholderBody(reading, generation);
    return true;
}
