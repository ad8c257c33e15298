/*
 * Builds the body bytes of one simulated reading from its JSON description in a scenario.
 * readSimReadingBody either takes the bytes under "body" as given, or fills a SyntheticReading
 * from the reading's number, mode and stamp plus optional keys for timing, results, data and user
 * fields and spectra. It then hands that to the version-1.0 builder for 3.5 analyzers and to the
 * newer builder for the others. Each spectrum is either a list of channel counts or Gaussian peaks
 * drawn on a flat background. All readers share one SimParseStatus, so the first error and its key
 * path are the ones kept, and every nested object must use all of its keys.
 */
#include "analyzer_sim/sim_readings.h"

#include "analyzer_sim/reading_synthesis.h"
#include "common/text.h"
#include "readings/mode_names.h"
#include "readings/reading_layout.h"
#include "readings/reading_records.h"
#include "readings/spectrum_format.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::size_t kMaxSpectra = 255;
// Plot X units are thousandths of a keV.
constexpr double kPlotUnitsPerKeV = 1000.0;

// Layout number used when the reading has no "layout" key: 5 for the 5.0 generation, 4 for every
// other one.
std::uint8_t defaultLayout(AnalyzerGeneration generation)
{
    return generation == AnalyzerGeneration::V5_0 ? 5 : 4;
}

// A source by its name ("XRTUBE") or its bit.
bool readSource(JsonObjectReader &r, const std::string &key, std::uint8_t &out)
{
    // A text is looked up by CModeNames, where a negative code means the name is unknown; a number
    // is taken as the raw source byte from 0 to 255.
    const JsonValue *v = r.take(key);
    if (!v)
        return true;
    if (v->is_string()) {
        const std::int32_t code = CModeNames().GetSourceCode(jsonText(*v));
        if (code < 0)
            return r.failKey(key, "unknown source \"" + jsonText(*v) + "\" (FE55, CD109, AM241, XRTUBE, AMONLY, XRTUBE2, UNKNOWN, NOSOURCE)");
        out = std::uint8_t(code);
        return true;
    }
    return r.readSmall(key, out, 0, 255);
}

bool readFloat(JsonObjectReader &r, const std::string &key, float &out)
{
    // Read through a double seeded with the current value, so an absent key leaves out unchanged.
    double v = out;
    if (!r.readDouble(key, v))
        return false;
    out = float(v);
    return true;
}

// Channel counts of a spectrum drawn as Gaussian peaks on a flat background, so that a
// scenario describes a spectrum in a few numbers.
bool readSpectrum(const JsonValue &value, const std::string &path, SyntheticSpectrum &spectrum, SimParseStatus &status)
{
    JsonObjectReader s(value, path, status);
    // Default of 1600 channels unless "channels" gives a value from 1 to kSpectrumChannels; it
    // sets the energy scale even when "counts" is given later.
    std::int64_t channels = 1600;
    double background = 0;
    if (!readSource(s, "source", spectrum.sourceCode) || !s.readInt("channels", channels, 1, kSpectrumChannels) ||
        !readFloat(s, "startKeV", spectrum.startEnergyKeV) || !readFloat(s, "endKeV", spectrum.endEnergyKeV) ||
        !readFloat(s, "countingTime", spectrum.countingTime) || !s.readDouble("background", background) ||
        !s.readBool("modeB", spectrum.modeB))
        return false;
    // Written as a negated comparison so that NaN bounds are refused as well as reversed or equal
    // ones.
    if (!(spectrum.endEnergyKeV > spectrum.startEnergyKeV))
        return s.fail("endKeV must lie above startKeV");
    // Example: startKeV 0, endKeV 40 over 1600 channels gives 0.025 keV a channel, channelWidth 25
    // plot units, channelDensity 4 and channelOffset 0; a startKeV of 1 would give an offset of
    // -40.
    const double keVPerChannel = (double(spectrum.endEnergyKeV) - spectrum.startEnergyKeV) / double(channels);
    spectrum.channelWidth = float(keVPerChannel * kPlotUnitsPerKeV);
    spectrum.channelDensity = float(0.1 / keVPerChannel);
    spectrum.channelOffset = float(-spectrum.startEnergyKeV / keVPerChannel);
    // Read after the derived value, so an explicit "channelWidth" overrides the computed one.
    if (!readFloat(s, "channelWidth", spectrum.channelWidth))
        return false;

    struct Peak {
        double keV = 0;
        double height = 0;
        // The width is the Gaussian's standard deviation in keV, as the z computed below shows.
        double width = 0.08;
    };
    std::vector<Peak> peaks;
    if (const JsonValue *list = s.take("peaks")) {
        if (!list->is_array())
            return s.failKey("peaks", "expected an array of {keV, height, width}");
        for (std::size_t i = 0; i < list->size(); ++i) {
            JsonObjectReader p((*list)[i], indexPath(s.pathOf("peaks"), i), status);
            Peak peak;
            if (!p.readDouble("keV", peak.keV, true) || !p.readDouble("height", peak.height, true) ||
                !p.readDouble("width", peak.width) || !p.finish())
                return false;
            if (!(peak.width > 0))
                return p.failKey("width", "must be above 0");
            peaks.push_back(peak);
        }
    }
    if (const JsonValue *counts = s.take("counts")) {
        // Peaks are read first so this check can refuse a list of counts given together with peaks
        // or a non-zero background.
        if (!peaks.empty() || background != 0)
            return s.failKey("counts", "give either counts or background and peaks");
        if (!counts->is_array() || counts->size() > kSpectrumChannels)
            return s.failKey("counts", "expected up to 4000 whole numbers");
        for (std::size_t i = 0; i < counts->size(); ++i) {
            const auto v = jsonInteger((*counts)[i]);
            // Each entry must be a whole number within the signed 32-bit range.
            if (!v || *v < 0 || *v > 0x7FFFFFFF)
                return status.fail(indexPath(s.pathOf("counts"), i), "expected a count from 0 to 2147483647");
            spectrum.channels.push_back(std::int32_t(*v));
        }
        // Literal counts skip synthesis, so the spectrum has as many channels as entries, not the
        // "channels" value.
        return s.finish();
    }
    // Unknown keys are refused before any channels are computed.
    if (!s.finish())
        return false;
    spectrum.channels.resize(std::size_t(channels));
    for (std::size_t ch = 0; ch < spectrum.channels.size(); ++ch) {
        // Energy at the centre of the channel: with 0.025 keV a channel and startKeV 0, channel 0
        // sits at 0.0125 keV.
        const double energy = spectrum.startEnergyKeV + (double(ch) + 0.5) * keVPerChannel;
        double counts = background;
        for (const auto &peak : peaks) {
            const double z = (energy - peak.keV) / peak.width;
            // A peak adds its full height at its own energy and about 0.61 of it one width away.
            counts += peak.height * std::exp(-0.5 * z * z);
        }
        // Clamped to 0 through 2e9 before rounding, so a negative background gives 0 and a huge
        // peak cannot overflow the 32-bit count.
        spectrum.channels[ch] = std::int32_t(std::lround(std::clamp(counts, 0.0, 2.0e9)));
    }
    return true;
}

bool readResults(JsonObjectReader &r, SyntheticReading &reading, SimParseStatus &status)
{
    const JsonValue *list = r.take("results");
    if (!list)
        return true;
    // At most 127 results; each needs a name, while value, error and lod are optional.
    if (!list->is_array() || list->size() > 127)
        return r.failKey("results", "expected an array of up to 127 {name, value, error, lod}");
    for (std::size_t i = 0; i < list->size(); ++i) {
        JsonObjectReader e((*list)[i], indexPath(r.pathOf("results"), i), status);
        SyntheticResult result;
        if (!e.readText("name", result.name, kResultNameSize, true) || !readFloat(e, "value", result.value) ||
            !readFloat(e, "error", result.error) || !readFloat(e, "lod", result.lodFactor) || !e.finish())
            return false;
        reading.results.push_back(std::move(result));
    }
    return true;
}

bool readFields(JsonObjectReader &r, SyntheticReading &reading, SimParseStatus &status)
{
    if (const JsonValue *list = r.take("dataFields")) {
        // The limit is the size of reading.dataFields; entry i fills slot i, and slots past the
        // list's end keep their values.
        if (!list->is_array() || list->size() > reading.dataFields.size())
            return r.failKey("dataFields", "expected an array of up to 3 {name, text, value}");
        for (std::size_t i = 0; i < list->size(); ++i) {
            JsonObjectReader f((*list)[i], indexPath(r.pathOf("dataFields"), i), status);
            SyntheticDataField &field = reading.dataFields[i];
            if (!f.readText("name", field.name, kDataFieldTextSize) || !f.readText("text", field.text, kDataFieldTextSize) ||
                !readFloat(f, "value", field.value) || !f.finish())
                return false;
        }
    }
    if (const JsonValue *list = r.take("userFields")) {
        if (!list->is_array() || list->size() > 127)
            return r.failKey("userFields", "expected an array of up to 127 {name, value}");
        for (std::size_t i = 0; i < list->size(); ++i) {
            JsonObjectReader f((*list)[i], indexPath(r.pathOf("userFields"), i), status);
            SyntheticUserField field;
            if (!f.readText("name", field.name, kUserFieldTextSize) || !f.readText("value", field.value, kUserFieldTextSize) ||
                !f.finish())
                return false;
            reading.userFields.push_back(std::move(field));
        }
    }
    return true;
}

} // namespace

bool readSimReadingBody(JsonObjectReader &spec, AnalyzerGeneration generation, SimReading &reading, SimParseStatus &status)
{
    // Given bytes go straight into the body; none of the other body keys is taken here.
    if (const JsonValue *body = spec.take("body"))
        return readBytesSpec(*body, spec.pathOf("body"), kMaxReadingBodyLength, reading.body, status);

    SyntheticReading synthetic;
    // Number, mode and stamp were already read into reading by the caller and are copied over.
    synthetic.number = reading.number;
    synthetic.modeId = reading.modeId;
    std::copy(reading.stamp.begin(), reading.stamp.end(), synthetic.stamp.begin());
    synthetic.layout = defaultLayout(generation);
    if (!readFloat(spec, "duration", synthetic.duration) || !readFloat(spec, "countingTime", synthetic.countingTime) ||
        !spec.readSmall("unit", synthetic.unitCode, -128, 127) ||
        !spec.readSmall("sequenceCount", synthetic.sequenceCount, -128, 127) ||
        !spec.readSmall("sequencePosition", synthetic.sequencePosition, -128, 127) ||
        !spec.readBool("hidden", synthetic.hidden) || !spec.readSmall("layout", synthetic.layout, 0, 255) ||
        !readResults(spec, synthetic, status) || !readFields(spec, synthetic, status))
        return false;
    if (const JsonValue *list = spec.take("spectra")) {
        if (!list->is_array() || list->size() > kMaxSpectra)
            return spec.failKey("spectra", "expected an array of up to 255 spectra");
        for (std::size_t i = 0; i < list->size(); ++i) {
            SyntheticSpectrum spectrum;
            // Each spectrum's counting time defaults to the reading's, which is why "countingTime"
            // is read before "spectra".
            spectrum.countingTime = synthetic.countingTime;
            if (!readSpectrum((*list)[i], indexPath(spec.pathOf("spectra"), i), spectrum, status))
                return false;
            synthetic.spectra.push_back(std::move(spectrum));
        }
    }
    // Analyzers before 4.0 send the version-1.0 body with its single spectrum.
    if (generation == AnalyzerGeneration::V3_5 && synthetic.spectra.size() > 1)
        return spec.failKey("spectra", "a 3.5 analyzer sends one spectrum a reading");
    // 3.5 analyzers get the version-1.0 body; every other generation gets the newer one.
    reading.body = generation == AnalyzerGeneration::V3_5 ? buildReadingBodyV1(synthetic) : buildReadingBody(synthetic);
    // The size can only be checked after building, since it grows with the spectra, results and
    // fields.
    if (reading.body.size() > kMaxReadingBodyLength)
        return spec.fail(formatText("the body takes %zu bytes, more than %u", reading.body.size(), kMaxReadingBodyLength));
    return true;
}
