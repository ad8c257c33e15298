/*
 * Builds a simulated analyzer's starting state from a JSON scenario. A scenario is always built on
 * the default state for its generation, and each key then overrides one part of it. Memory areas
 * come before the images placed in them, and the readings come last. ScenarioReader walks the keys
 * in that order and reports the first failure into the shared SimParseStatus with a path such as
 * "areas[2]". parseScenario and loadScenarioFile wrap the reader, turning text or a file into an
 * optional scenario plus an error message. After every key has been taken, the areas are checked
 * so that no two non-empty ones overlap.
 */
#include "analyzer_sim/sim_scenario.h"

#include "analyzer_sim/json.h"
#include "analyzer_sim/sim_images.h"
#include "analyzer_sim/sim_json_reader.h"
#include "analyzer_sim/sim_readings.h"
#include "analyzer_sim/sim_responder.h"
#include "common/byte_writer.h"
#include "common/text.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

namespace {

// Size of the area at kFirmwareTagAddress. setFirmwareTag uses only its first 8 bytes: a 4-byte
// tag, then a 4-byte version.
constexpr std::uint32_t kFirmwareTagAreaSize = 16;
// Upper bound on an area's size from the scenario. It is also the byte limit for each
// calibration-table entry, so no single input can ask for more than 16 MiB.
constexpr std::uint32_t kMaxAreaSize = 16u * 1024 * 1024;
// The reading list must fit one reply: 14 bytes an entry beside 336 bytes of blocks.
constexpr std::size_t kMaxReadings = 5000;
// The serial number field is 32 bytes at the start of analyzerInfo. Text is capped at 31
// characters, so at least one zero byte always follows it.
constexpr std::size_t kSerialNumberMax = 31;
// Byte offset in analyzerInfo where the 32-bit detector bits start, just past the serial number
// field.
constexpr std::size_t kDetectorBitsOffset = 32;

// Returns an area whose bytes are all 0xFF, standing for erased memory. `used` is left at its
// default, so nothing counts as programmed until content or an image is placed.
SimMemoryArea makeArea(std::string name, std::uint8_t type, std::uint32_t address, std::uint32_t size,
                       std::vector<std::string> tags)
{
    // Fields not set here, such as present, reportAddress and used, keep their SimMemoryArea
    // defaults.
    SimMemoryArea area;
    area.name = std::move(name);
    area.type = type;
    area.address = address;
    area.eraseTags = std::move(tags);
    area.bytes.assign(size, 0xFF);
    return area;
}

// Writes text as a fixed-width, zero-padded field. Text longer than the field is cut to fit, and
// in that case no terminating zero is left.
void putText(std::span<std::uint8_t> field, std::string_view text)
{
    std::fill(field.begin(), field.end(), 0);
    std::copy_n(text.begin(), std::min(text.size(), field.size()), field.begin());
}

// Looks the area up by name, so it relies on the "firmware tag" area that defaultScenario always
// creates first. Bytes 0–3 hold the tag and bytes 4–7 the version, each zero-padded and cut to 4
// characters.
void setFirmwareTag(SimState &state, std::string_view tag, std::string_view version)
{
    SimMemoryArea *area = state.findAreaByName("firmware tag");
    std::fill(area->bytes.begin(), area->bytes.begin() + 8, 0);
    std::copy_n(tag.begin(), std::min<std::size_t>(tag.size(), 4), area->bytes.begin());
    std::copy_n(version.begin(), std::min<std::size_t>(version.size(), 4), area->bytes.begin() + 4);
    // Marks the 8 written bytes as the programmed part of the area, so the rest stays reported as
    // erased.
    area->used = 8;
}

// Up to three texts go into 5-byte slots at offsets 0, 5 and 10. Each is cut to 4 characters, so
// every slot keeps a trailing zero. Slots with no text stay zero because of the fill.
void setVersionText(SimState &state, const std::vector<std::string> &parts)
{
    state.versionText.fill(0);
    for (std::size_t i = 0; i < parts.size() && i < 3; ++i)
        putText(std::span(state.versionText).subspan(i * 5, 5), parts[i].substr(0, 4));
}

// Serialises the four values as 32-bit floats through ByteWriter, in the byte order it uses, and
// copies the 16 bytes to the start of stateBlock.
void setStateBlock(SimState &state, const double (&values)[4])
{
    ByteWriter w;
    for (double v : values)
        w.f32(float(v));
    std::copy(w.bytes().begin(), w.bytes().end(), state.stateBlock.begin());
}

// Version text written for each generation. V5_0 and any value not listed get "5.00".
const char *versionOf(AnalyzerGeneration generation)
{
    switch (generation) {
    case AnalyzerGeneration::V3_5:
        return "3.50";
    case AnalyzerGeneration::V4_0:
        return "4.00";
    case AnalyzerGeneration::V5_0:
        break;
    }
    return "5.00";
}

// Packed BCD: second, minute, hour, day, month, unused, year in century, century.
bool parseStamp(const std::string &text, std::array<std::uint8_t, kReadingStampSize> &out)
{
    // The trailing %c makes any text after the seconds count as a seventh match, so "…05x" returns
    // 7 and is rejected. Only an exact 6-field match passes.
    int y, mo, d, h, mi, s;
    char tail;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6)
        return false;
    // Only ranges are checked, not the calendar: month 99 or day 0 pass, as long as each field
    // fits two BCD digits and the year fits four.
    if (y < 0 || y > 9999 || mo < 0 || mo > 99 || d < 0 || d > 99 || h < 0 || h > 99 || mi < 0 || mi > 99 || s < 0 || s > 99)
        return false;
    // Splits a value of 0–99 into two BCD digits. For example, 24 becomes (2 << 4) | 4 = 0x24.
    auto bcd = [](int v) { return std::uint8_t((v / 10) << 4 | (v % 10)); };
    // A timestamp of 03:04:05 on day 2, month 1 of year 2024 gives
    // {0x05,0x04,0x03,0x02,0x01,0x00,0x24,0x20}. Byte 5 is always 0.
    out = {bcd(s), bcd(mi), bcd(h), bcd(d), bcd(mo), 0, bcd(y % 100), bcd(y / 100)};
    return true;
}

// Reads one scenario object into a SimScenario. Each read* helper takes its own keys and returns
// false on the first error, after recording it in m_status. Callers then just propagate the false.
class ScenarioReader {
public:
    explicit ScenarioReader(SimParseStatus &status) : m_status(status) {}

    // The steps must run in this order. readGeneration replaces the whole scenario with the
    // defaults, so every other key must be read after it. Areas must exist before images are
    // placed into them. Readings need the final generation.
    bool read(const JsonValue &root, SimScenario &out)
    {
        JsonObjectReader r(root, "", m_status);
        if (!r.ok())
            return false;
        if (!readGeneration(r, out))
            return false;
        SimState &state = out.state;
        if (!r.readText("description", out.description, 1000))
            return false;

        // Default tag and version follow the generation. The scenario's firmwareTag or
        // firmwareVersion then replace them, each at most 4 characters.
        std::string tag = state.generation == AnalyzerGeneration::V5_0 ? "VNXT" : "VLAC";
        std::string version = versionOf(state.generation);
        if (!r.readText("firmwareTag", tag, 4) || !r.readText("firmwareVersion", version, 4))
            return false;
        // The tag must be exactly 4 characters. A shorter version is allowed; setFirmwareTag pads
        // it with zeros.
        if (tag.size() != 4)
            return r.failKey("firmwareTag", "expected exactly 4 characters");
        setFirmwareTag(state, tag, version);

        if (!r.readU32("deviceStatus", state.deviceStatus) || !r.readU32("deviceStatus2", state.deviceStatus2))
            return false;
        if (!readInfo(r, state))
            return false;
        if (!r.readSmall("listWord", state.listWord, 0, 0xFFFF) ||
            !r.readBool("structListCarriesInfo", state.structListCarriesInfo))
            return false;

        if (!readAreas(r, state) || !readFirmwareParts(r, state) || !readRemote(r, state))
            return false;
        if (!readDataFields(r, state) || !readUsers(r, state) || !readUserModes(r, state) ||
            !readCalibrationTables(r, state) || !readLibraries(r, state))
            return false;
        if (!readReadings(r, state))
            return false;
        // finish() comes only after every key has been taken. The overlap check runs last because
        // areas may have been added, moved or resized.
        return r.finish() && checkOverlaps(state);
    }

private:
    // With no "generation" key, the scenario is for V5_0. A JSON number is formatted with one
    // decimal, so 5 becomes "5.0" and 3.5 becomes "3.5", which parseGeneration accepts. A value
    // that is neither string nor number becomes "" and is rejected.
    bool readGeneration(JsonObjectReader &r, SimScenario &out)
    {
        AnalyzerGeneration generation = AnalyzerGeneration::V5_0;
        if (const JsonValue *g = r.take("generation")) {
            const std::string text = g->is_string() ? jsonText(*g) : g->is_number() ? formatText("%.1f", g->get<double>()) : "";
            const auto parsed = parseGeneration(text);
            if (!parsed)
                return r.failKey("generation", "expected \"3.5\", \"4.0\" or \"5.0\"");
            generation = *parsed;
        }
        // Overwrites all of `out`, so this must stay the first thing read.
        out = defaultScenario(generation);
        return true;
    }

    // analyzerInfo is applied first. serialNumber and detectorBits then overwrite their parts of
    // it, so the more specific keys win over raw bytes.
    bool readInfo(JsonObjectReader &r, SimState &state)
    {
        if (const JsonValue *info = r.take("analyzerInfo")) {
            std::vector<std::uint8_t> bytes;
            if (!readBytesSpec(*info, "analyzerInfo", kAnalyzerInfoSize, bytes, m_status))
                return false;
            // Clears the whole block, so raw bytes shorter than kAnalyzerInfoSize leave the rest
            // zero instead of keeping default values.
            state.analyzerInfo.fill(0);
            std::copy(bytes.begin(), bytes.end(), state.analyzerInfo.begin());
        }
        if (r.take("serialNumber")) {
            std::string serial;
            if (!r.readText("serialNumber", serial, kSerialNumberMax))
                return false;
            // Covers all 32 bytes of the serial field, so an earlier serial number is wiped
            // entirely, not just overwritten at the front.
            putText(std::span(state.analyzerInfo).first(kSerialNumberMax + 1), serial);
        }
        if (r.take("detectorBits")) {
            std::uint32_t bits = 0;
            if (!r.readU32("detectorBits", bits))
                return false;
            ByteWriter w;
            w.u32(bits);
            // The 4 bytes go at offsets 32–35, in ByteWriter's byte order.
            std::copy(w.bytes().begin(), w.bytes().end(), state.analyzerInfo.begin() + kDetectorBitsOffset);
        }
        std::vector<std::string> parts;
        if (r.take("versionText")) {
            if (!r.readTextList("versionText", parts, 4))
                return false;
            // More than three texts are rejected here, since setVersionText has only three slots.
            if (parts.size() > 3)
                return r.failKey("versionText", "at most three texts (CPU, GLIB, FPGA)");
            setVersionText(state, parts);
        }
        if (const JsonValue *block = r.take("stateBlock")) {
            // The four numbers are stored in this order as floats by setStateBlock. Any other
            // length or type is an error at the entry's own path.
            if (!block->is_array() || block->size() != 4)
                return r.failKey("stateBlock", "expected four numbers (instrument and detector temperature, X-ray voltage and current)");
            double values[4];
            for (std::size_t i = 0; i < 4; ++i) {
                if (!(*block)[i].is_number())
                    return m_status.fail(indexPath("stateBlock", i), "expected a number");
                values[i] = (*block)[i].get<double>();
            }
            setStateBlock(state, values);
        }
        return true;
    }

    // Each entry edits, removes or adds one area. A nonzero type selects the area by type,
    // otherwise the name is used. Entries apply in order, so a later entry sees earlier changes.
    bool readAreas(JsonObjectReader &r, SimState &state)
    {
        const JsonValue *areas = r.take("areas");
        if (!areas)
            return true;
        if (!areas->is_array())
            return r.failKey("areas", "expected an array");
        for (std::size_t i = 0; i < areas->size(); ++i) {
            JsonObjectReader a((*areas)[i], indexPath("areas", i), m_status);
            std::string name;
            std::uint8_t type = 0;
            if (!a.readText("name", name, 64) || !a.readSmall("type", type, 0, 255))
                return false;
            if (name.empty() && type == 0)
                return a.fail("an area needs a name or a type");
            // When a type is given the name is not used for lookup, so a name can rename an
            // existing area instead.
            SimMemoryArea *area = type ? state.findAreaByType(type) : state.findAreaByName(name);
            bool remove = false;
            if (!a.readBool("remove", remove))
                return false;
            if (remove) {
                if (!area)
                    return a.fail("no such area to remove");
                // Converts the pointer to an index in state.areas. The area pointer is not used
                // after the erase.
                state.areas.erase(state.areas.begin() + (area - state.areas.data()));
                if (!a.finish())
                    return false;
                continue;
            }
            if (!area) {
                // A new area starts empty and unnamed areas are called "area <type>". The address
                // is then required, because the default of 0 would silently sit on low memory.
                state.areas.push_back(makeArea(name.empty() ? formatText("area %u", type) : name, type, 0, 0, {}));
                // Taken from back() after push_back, because push_back may move every area in the
                // vector.
                area = &state.areas.back();
                if (!a.take("address"))
                    return a.fail("a new area needs an address");
            }
            if (!name.empty())
                area->name = name;
            // Type 0 in the entry means the area keeps its current type.
            area->type = type ? type : area->type;
            // Starts from the current size, so an entry that leaves out "size" keeps it. A new
            // area then stays at 0 bytes.
            std::uint32_t size = std::uint32_t(area->bytes.size());
            if (!a.readU32("address", area->address) || !a.readU32("size", size) ||
                !a.readBool("present", area->present) || !a.readBool("reportAddress", area->reportAddress) ||
                !a.readTextList("eraseTags", area->eraseTags, 4))
                return false;
            for (const auto &t : area->eraseTags) {
                if (t.size() != 4)
                    return a.failKey("eraseTags", "each tag has exactly 4 characters");
            }
            if (size > kMaxAreaSize)
                return a.failKey("size", "larger than " + std::to_string(kMaxAreaSize) + " bytes");
            // The sum is done in 64 bits so it cannot wrap. Address 0xFFFF0000 with size 0x10000
            // ends exactly at 2^32 and passes; one more byte fails.
            if (std::uint64_t(area->address) + size > 0x100000000ull)
                return a.fail("reaches past the top of the address space");
            // Growing pads with 0xFF like erased memory; shrinking cuts the tail.
            area->bytes.resize(size, 0xFF);
            if (const JsonValue *content = a.take("content")) {
                std::vector<std::uint8_t> bytes;
                if (!readBytesSpec(*content, a.pathOf("content"), size, bytes, m_status))
                    return false;
                // Content replaces the area whole: bytes past the content go back to 0xFF, and
                // `used` becomes the content length.
                std::fill(area->bytes.begin(), area->bytes.end(), 0xFF);
                std::copy(bytes.begin(), bytes.end(), area->bytes.begin());
                area->used = std::uint32_t(bytes.size());
            }
            if (!a.finish())
                return false;
        }
        return true;
    }

    // Only adjusts parts that already exist; the defaults create TIX, SH4 and FPGA. Any other name
    // is rejected, and each entry sets the lowest and highest limits of one part.
    bool readFirmwareParts(JsonObjectReader &r, SimState &state)
    {
        const JsonValue *parts = r.take("firmwareParts");
        if (!parts)
            return true;
        if (!parts->is_array())
            return r.failKey("firmwareParts", "expected an array");
        for (std::size_t i = 0; i < parts->size(); ++i) {
            JsonObjectReader p((*parts)[i], indexPath("firmwareParts", i), m_status);
            std::string name;
            if (!p.readText("name", name, 8, true))
                return false;
            auto it = std::find_if(state.firmware.begin(), state.firmware.end(),
                                   [&](const SimFirmwarePart &f) { return f.name == name; });
            if (it == state.firmware.end())
                return p.failKey("name", "expected \"TIX\", \"SH4\" or \"FPGA\"");
            if (!p.readU32("lowest", it->lowest) || !p.readU32("highest", it->highest) || !p.finish())
                return false;
            // Both limits are already stored at this point, but the whole parse fails, so the
            // half-updated part is never returned.
            if (it->lowest > it->highest)
                return p.fail("lowest above highest");
        }
        return true;
    }

    // Every key under "remote" is optional, and a missing key leaves the default value in place.
    bool readRemote(JsonObjectReader &r, SimState &state)
    {
        const JsonValue *remote = r.take("remote");
        if (!remote)
            return true;
        JsonObjectReader p(*remote, "remote", m_status);
        if (!p.readBool("acceptRemote", state.remote.acceptRemote) ||
            !p.readBool("refuseOutsideRemote", state.remote.refuseOutsideRemote) ||
            !p.readSmall("screenStatus", state.remote.screenStatus, 0, 0xFFFF) ||
            !p.readSmall("displayFlags", state.remote.displayFlags, 0, 255) ||
            !p.readBool("plainScreens", state.remote.plainScreens) ||
            !p.readSmall("refreshMs", state.remote.refreshMs, 0, 60000))
            return false;
        if (const JsonValue *script = p.take("statusScript")) {
            const std::string path = p.pathOf("statusScript");
            if (!script->is_array() || script->size() > 1000)
                return m_status.fail(path, "expected a list of up to 1000 status words");
            // Each word must be an integer from 0 to 65535. Words are appended in scenario order.
            for (std::size_t i = 0; i < script->size(); ++i) {
                const auto word = jsonInteger((*script)[i]);
                if (!word || *word < 0 || *word > 0xFFFF)
                    return m_status.fail(indexPath(path, i), "expected a number from 0 to 65535");
                state.remote.statusScript.push_back(std::uint16_t(*word));
            }
        }
        if (const JsonValue *screen = p.take("screen")) {
            // The screen is limited to kScreenImageSize bytes. Padding of a shorter image happens
            // later, when a screen frame is built.
            if (!readBytesSpec(*screen, p.pathOf("screen"), kScreenImageSize, state.remote.screen, m_status))
                return false;
        }
        return p.finish();
    }

    // Puts an image at the start of the area of `type`.
    bool placeImage(JsonObjectReader &r, const std::string &key, SimState &state, std::uint8_t type,
                    const std::vector<std::uint8_t> &image)
    {
        // The area is checked separately so the error can tell "no such area" from "image too
        // large". state.placeImage failing is reported as the second case.
        SimMemoryArea *area = state.findAreaByType(type);
        if (!area)
            return r.failKey(key, formatText("this analyzer has no area of type %u for it", type));
        if (!state.placeImage(type, image))
            return r.failKey(key, formatText("image of %zu bytes larger than the area (%zu)", image.size(), area->bytes.size()));
        return true;
    }

    // Builds one data-field image from up to 25 modes and places it in the area of type 5. The
    // image build is given that area's address.
    bool readDataFields(JsonObjectReader &r, SimState &state)
    {
        const JsonValue *v = r.take("dataFields");
        if (!v)
            return true;
        JsonObjectReader d(*v, "dataFields", m_status);
        SimDataFieldSpec spec;
        if (!d.readText("name", spec.name, 32))
            return false;
        if (const JsonValue *modes = d.take("modes")) {
            if (!modes->is_array())
                return d.failKey("modes", "expected an array");
            if (modes->size() > 25)
                return d.failKey("modes", "more than 25 modes");
            for (std::size_t i = 0; i < modes->size(); ++i) {
                JsonObjectReader m((*modes)[i], indexPath(d.pathOf("modes"), i), m_status);
                SimDataFieldSpec::Mode mode;
                if (!m.readText("name", mode.name, 31, true) || !m.readSmall("word", mode.word, 0, 0xFFFF))
                    return false;
                if (const JsonValue *fields = m.take("fields")) {
                    if (!fields->is_array())
                        return m.failKey("fields", "expected an array");
                    for (std::size_t j = 0; j < fields->size(); ++j) {
                        JsonObjectReader f((*fields)[j], indexPath(m.pathOf("fields"), j), m_status);
                        SimDataFieldSpec::Field field;
                        if (!f.readText("name", field.name, 31, true) ||
                            !f.readBool("clearEveryReading", field.clearEveryReading) ||
                            !f.readBool("required", field.required) || !f.readBool("incremental", field.incremental) ||
                            !f.readTextList("entries", field.entries, 1000) || !f.finish())
                            return false;
                        // The text list itself allows up to 1000 entries, but a field holds at
                        // most 311, so larger lists are rejected here.
                        if (field.entries.size() > 311)
                            return f.failKey("entries", "more than 311 entries");
                        mode.fields.push_back(std::move(field));
                    }
                }
                if (!m.finish())
                    return false;
                spec.modes.push_back(std::move(mode));
            }
        }
        if (!d.finish())
            return false;
        const SimMemoryArea *area = state.findAreaByType(5);
        // The 0 address only lets the image be built when there is no type-5 area. placeImage then
        // reports that the area is missing.
        return placeImage(r, "dataFields", state, 5, buildDataFieldImage(spec, area ? area->address : 0));
    }

    // Builds the users image for the area of type 10. Only the V5_0 defaults have such an area, so
    // older generations need an added area or this fails.
    bool readUsers(JsonObjectReader &r, SimState &state)
    {
        const JsonValue *v = r.take("users");
        if (!v)
            return true;
        JsonObjectReader u(*v, "users", m_status);
        SimUsersSpec spec;
        if (!u.readText("name", spec.name, 32) || !u.readText("key", spec.key, 31) ||
            !u.readSmall("security", spec.security, 0, 255))
            return false;
        for (const char *key : {"created", "saved"}) {
            if (const JsonValue *stamp = u.take(key)) {
                // Picks which 12-byte stamp the current key fills, so one loop serves both
                // "created" and "saved".
                auto &bytes = std::string(key) == "created" ? spec.created : spec.saved;
                if (!readBytesSpec(*stamp, u.pathOf(key), 12, bytes, m_status))
                    return false;
            }
        }
        if (const JsonValue *users = u.take("users")) {
            if (!users->is_array())
                return u.failKey("users", "expected an array");
            if (users->size() > 100)
                return u.failKey("users", "more than 100 users");
            for (std::size_t i = 0; i < users->size(); ++i) {
                JsonObjectReader p((*users)[i], indexPath(u.pathOf("users"), i), m_status);
                SimUsersSpec::User user;
                if (!p.readText("name", user.name, 31, true) || !p.readText("password", user.password, 31) ||
                    !p.readU32("rights", user.rights) || !p.finish())
                    return false;
                spec.users.push_back(std::move(user));
            }
        }
        return u.finish() && placeImage(r, "users", state, 10, buildUsersImage(spec));
    }

    // Each entry is one user mode with an id from 39 to 42, and it becomes its own image.
    bool readUserModes(JsonObjectReader &r, SimState &state)
    {
        const JsonValue *v = r.take("userModes");
        if (!v)
            return true;
        if (!v->is_array())
            return r.failKey("userModes", "expected an array");
        for (std::size_t i = 0; i < v->size(); ++i) {
            const std::string path = indexPath("userModes", i);
            JsonObjectReader m((*v)[i], path, m_status);
            SimUserModeSpec spec;
            if (!m.readSmall("mode", spec.modeId, 39, 42, true) || !m.readText("version", spec.version, 4) ||
                !m.readSmall("baseMode", spec.baseMode, 0, 255) || !m.readText("name", spec.name, 19) ||
                !m.readSmall("source", spec.source, 0, 255))
                return false;
            if (const JsonValue *eqs = m.take("equations")) {
                if (!eqs->is_array())
                    return m.failKey("equations", "expected an array");
                if (eqs->size() > 31)
                    return m.failKey("equations", "more than 31 equations");
                for (std::size_t j = 0; j < eqs->size(); ++j) {
                    JsonObjectReader e((*eqs)[j], indexPath(m.pathOf("equations"), j), m_status);
                    SimUserModeSpec::Equation eq;
                    if (!e.readSmall("source", eq.source, 0, 255) || !e.readSmall("element", eq.element, 0, 255) ||
                        !e.readText("symbol", eq.symbol, 3, true) || !e.readText("postfix", eq.postfix, 499, true) ||
                        !e.finish())
                        return false;
                    spec.equations.push_back(std::move(eq));
                }
            }
            if (!m.finish())
                return false;
            // Mode ids 39–42 map to area types 6–9. For example, mode 41 gives 41 − 33 = 8, which
            // is "user mode 3" in the defaults.
            const std::uint8_t type = std::uint8_t(spec.modeId - 33);
            const SimMemoryArea *area = state.findAreaByType(type);
            if (!placeImage(r, path, state, type, buildUserModeImage(spec, area ? area->address : 0)))
                return false;
        }
        return true;
    }

    // "entries" is required. Each entry is a byte content of up to kMaxAreaSize, and the tables
    // built from them go into the area of type 4. The pre-V5_0 defaults have no type-4 area, so
    // this fails there unless one was added.
    bool readCalibrationTables(JsonObjectReader &r, SimState &state)
    {
        const JsonValue *v = r.take("calibrationTables");
        if (!v)
            return true;
        JsonObjectReader c(*v, "calibrationTables", m_status);
        std::vector<std::vector<std::uint8_t>> entries;
        const JsonValue *list = c.take("entries");
        if (!list || !list->is_array())
            return c.failKey("entries", "expected an array of byte contents");
        for (std::size_t i = 0; i < list->size(); ++i) {
            std::vector<std::uint8_t> bytes;
            if (!readBytesSpec((*list)[i], indexPath(c.pathOf("entries"), i), kMaxAreaSize, bytes, m_status))
                return false;
            entries.push_back(std::move(bytes));
        }
        if (!c.finish())
            return false;
        const SimMemoryArea *area = state.findAreaByType(4);
        return placeImage(r, "calibrationTables", state, 4, buildCalibrationTables(entries, area ? area->address : 0));
    }

    // The kind picks both the target area type and the default tag, which depends on whether the
    // analyzer is V5_0. "old" writes a VDRG image into the normal library area (type 1). A "tag"
    // key can still replace the default.
    bool readLibraries(JsonObjectReader &r, SimState &state)
    {
        const JsonValue *v = r.take("libraries");
        if (!v)
            return true;
        if (!v->is_array())
            return r.failKey("libraries", "expected an array");
        const bool newer = state.generation == AnalyzerGeneration::V5_0;
        for (std::size_t i = 0; i < v->size(); ++i) {
            const std::string path = indexPath("libraries", i);
            JsonObjectReader l((*v)[i], path, m_status);
            SimLibrarySpec spec;
            std::string kind = "normal";
            if (!l.readText("kind", kind, 16))
                return false;
            using Kind = SimLibrarySpec::Kind;
            std::uint8_t type = 1;
            if (kind == "normal") {
                spec.kind = Kind::Normal;
                spec.tag = newer ? "XDRG" : "WDRG";
            } else if (kind == "additional") {
                spec.kind = Kind::Additional;
                spec.tag = newer ? "XDRC" : "VDRC";
                type = 2;
            } else if (kind == "super") {
                spec.kind = Kind::Super;
                spec.tag = newer ? "XDRS" : "VDRS";
                type = 3;
            } else if (kind == "old") {
                spec.kind = Kind::OldNormal;
                spec.tag = "VDRG";
            } else {
                return l.failKey("kind", "expected \"normal\", \"additional\", \"super\" or \"old\"");
            }
            if (!l.readText("tag", spec.tag, 4) || !l.readText("version", spec.version, 4) ||
                !l.readText("name", spec.name, 31))
                return false;
            // Old-format libraries have a different number of element slots, and that number
            // limits the ranges of each alloy. The element list itself is limited by
            // kLibraryElementSlots for every kind.
            const std::size_t slots = spec.kind == Kind::OldNormal ? kOldLibraryElementSlots : kLibraryElementSlots;
            if (const JsonValue *elements = l.take("elements")) {
                if (!elements->is_array() || elements->size() > kLibraryElementSlots)
                    return l.failKey("elements", "expected up to 32 pairs [symbol, atomic number]");
                for (std::size_t j = 0; j < elements->size(); ++j) {
                    const JsonValue &e = (*elements)[j];
                    // An element must be a [symbol, number] pair: the symbol at most 3 characters
                    // and the number from 0 to 255. Anything else fails at the entry's own index.
                    const auto z = e.is_array() && e.size() == 2 ? jsonInteger(e[1]) : std::nullopt;
                    if (!z || !e[0].is_string() || jsonText(e[0]).size() > 3 || *z < 0 || *z > 255)
                        return m_status.fail(indexPath(l.pathOf("elements"), j), "expected [symbol, atomic number]");
                    spec.elements.emplace_back(jsonText(e[0]), std::uint8_t(*z));
                }
            }
            if (const JsonValue *alloys = l.take("alloys")) {
                if (!alloys->is_array() || alloys->size() > 0xFFFF)
                    return l.failKey("alloys", "expected an array");
                for (std::size_t j = 0; j < alloys->size(); ++j) {
                    const std::string apath = indexPath(l.pathOf("alloys"), j);
                    JsonObjectReader a((*alloys)[j], apath, m_status);
                    SimLibrarySpec::Alloy alloy;
                    if (!a.readText("name", alloy.name, 19, true) || !a.readSmall("sources", alloy.sources, 0, 255))
                        return false;
                    if (const JsonValue *ranges = a.take("ranges")) {
                        // Ranges are for non-super libraries only, and values are for super
                        // libraries only. Using either in the wrong library kind is an error.
                        if (spec.kind == Kind::Super || !ranges->is_array() || ranges->size() > slots)
                            return a.failKey("ranges", formatText("expected up to %zu pairs [minimum, maximum] in percent (not for super-alloy libraries)", slots));
                        for (std::size_t k = 0; k < ranges->size(); ++k) {
                            const JsonValue &p = (*ranges)[k];
                            if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number())
                                return m_status.fail(indexPath(a.pathOf("ranges"), k), "expected [minimum, maximum]");
                            // Percentages are stored as int16 hundredths, rounded to nearest. For
                            // example, 5.5 gives 550 and 12.34 gives 1234.
                            alloy.minimum.push_back(std::int16_t(std::lround(p[0].get<double>() * 100)));
                            alloy.maximum.push_back(std::int16_t(std::lround(p[1].get<double>() * 100)));
                        }
                    }
                    if (const JsonValue *values = a.take("values")) {
                        if (spec.kind != Kind::Super || !values->is_array() || values->size() > slots)
                            return a.failKey("values", "expected up to 32 numbers in percent (super-alloy libraries only)");
                        for (const auto &value : (*values)) {
                            if (!value.is_number())
                                return a.failKey("values", "expected numbers");
                            alloy.values.push_back(float(value.get<double>()));
                        }
                    }
                    if (!a.finish())
                        return false;
                    spec.alloys.push_back(std::move(alloy));
                }
            }
            if (!l.finish() || !placeImage(r, path, state, type, buildLibraryImage(spec)))
                return false;
        }
        return true;
    }

    // Readings keep the order of the array. Each one's id defaults to its position plus one, and
    // its number defaults to its id.
    bool readReadings(JsonObjectReader &r, SimState &state)
    {
        const JsonValue *v = r.take("readings");
        if (!v)
            return true;
        if (!v->is_array())
            return r.failKey("readings", "expected an array");
        if (v->size() > kMaxReadings)
            return r.failKey("readings", formatText("more than %zu readings", kMaxReadings));
        std::set<std::uint16_t> ids;
        for (std::size_t i = 0; i < v->size(); ++i) {
            JsonObjectReader p((*v)[i], indexPath("readings", i), m_status);
            SimReading reading;
            reading.identifier = std::uint16_t(i + 1);
            if (!p.readSmall("id", reading.identifier, 0, 0xFFFF))
                return false;
            reading.number = reading.identifier;
            if (!p.readSmall("number", reading.number, 0, 0xFFFF) || !p.readSmall("mode", reading.modeId, 0, 0xFFFF, true))
                return false;
            // Ids must be unique. Defaults can clash too: an explicit id 2 on the first reading
            // collides with the second reading's default id of 2.
            if (!ids.insert(reading.identifier).second)
                return p.failKey("id", formatText("identifier %u used twice", reading.identifier));
            // Every reading starts with a fixed stamp, so a reading without "stamp" still has
            // valid BCD.
            parseStamp("2024-01-02 03:04:05", reading.stamp);
            if (const JsonValue *stamp = p.take("stamp")) {
                // A string that is not a date and time is tried next as hex bytes. A separate
                // quiet status keeps that attempt's error out of m_status, so only the combined
                // message below is reported.
                if (!stamp->is_string() || !parseStamp(jsonText(*stamp), reading.stamp)) {
                    std::vector<std::uint8_t> bytes;
                    SimParseStatus quiet;
                    // The hex form must give exactly kReadingStampSize bytes. Non-strings fail
                    // both forms.
                    if (!stamp->is_string() || !readBytesSpec(*stamp, "", kReadingStampSize, bytes, quiet) ||
                        bytes.size() != kReadingStampSize)
                        return p.failKey("stamp", "expected \"YYYY-MM-DD hh:mm:ss\" or 8 hexadecimal bytes");
                    std::copy(bytes.begin(), bytes.end(), reading.stamp.begin());
                }
            }
            // The body is read with the generation already fixed, so its layout can depend on it.
            if (!readSimReadingBody(p, state.generation, reading, m_status) || !p.finish())
                return false;
            state.readings.push_back(std::move(reading));
        }
        return true;
    }

    // Areas are compared pairwise as half-open ranges [address, address + size). An area at
    // 0x400000 of 0x20000 bytes ends at 0x420000, so an area starting at 0x420000 does not overlap
    // it. Empty areas never count as overlapping.
    bool checkOverlaps(const SimState &state)
    {
        for (std::size_t i = 0; i < state.areas.size(); ++i) {
            for (std::size_t j = i + 1; j < state.areas.size(); ++j) {
                const auto &a = state.areas[i];
                const auto &b = state.areas[j];
                // The ends are computed in 64 bits so an area reaching 2^32 does not wrap to 0.
                const std::uint64_t aEnd = std::uint64_t(a.address) + a.bytes.size();
                const std::uint64_t bEnd = std::uint64_t(b.address) + b.bytes.size();
                if (a.address < bEnd && b.address < aEnd && !a.bytes.empty() && !b.bytes.empty())
                    return m_status.fail("areas", "\"" + a.name + "\" and \"" + b.name + "\" overlap");
            }
        }
        return true;
    }

    // Points at the caller's status, which must outlive the reader. Only the first failure is
    // recorded through it, since every read stops there.
    SimParseStatus &m_status;
};

} // namespace

// Accepts each generation with one or two decimals. Anything else, including "5", gives nullopt.
std::optional<AnalyzerGeneration> parseGeneration(std::string_view text)
{
    if (text == "3.5" || text == "3.50")
        return AnalyzerGeneration::V3_5;
    if (text == "4.0" || text == "4.00")
        return AnalyzerGeneration::V4_0;
    if (text == "5.0" || text == "5.00")
        return AnalyzerGeneration::V5_0;
    return std::nullopt;
}

// The defaults every scenario starts from. The firmware tag area is first and has type 0. Library,
// data-field and user-mode areas (types 1–3 and 5–9) have addresses that depend on the generation.
// V5_0 also has calibration tables (type 4) and users (type 10).
SimScenario defaultScenario(AnalyzerGeneration generation)
{
    SimScenario scenario;
    SimState &state = scenario.state;
    state.generation = generation;
    // This must be the first area created, since setFirmwareTag finds it by name just below.
    state.areas.push_back(makeArea("firmware tag", 0, kFirmwareTagAddress, kFirmwareTagAreaSize, {}));

    if (generation == AnalyzerGeneration::V5_0) {
        setFirmwareTag(state, "VNXT", "5.00");
        // V5_0 areas are laid out between 0x400000 and 0x580000 with no overlap. Library areas are
        // 0x20000 bytes and user-mode areas 0x10000.
        state.areas.push_back(makeArea("normal library", 1, 0x400000, 0x20000, {"XDRG"}));
        state.areas.push_back(makeArea("additional library", 2, 0x420000, 0x20000, {"XDRC"}));
        state.areas.push_back(makeArea("super-alloy library", 3, 0x440000, 0x20000, {"XDRS"}));
        state.areas.push_back(makeArea("calibration tables", 4, 0x500000, 0x80000, {}));
        state.areas.push_back(makeArea("data fields", 5, 0x460000, 0x20000, {"CRAB"}));
        state.areas.push_back(makeArea("user mode 1", 6, 0x480000, 0x10000, {"V1MU"}));
        state.areas.push_back(makeArea("user mode 2", 7, 0x490000, 0x10000, {"V2MU"}));
        state.areas.push_back(makeArea("user mode 3", 8, 0x4A0000, 0x10000, {"V3MU"}));
        state.areas.push_back(makeArea("user mode 4", 9, 0x4B0000, 0x10000, {"V4MU"}));
        state.areas.push_back(makeArea("users", 10, 0x4C0000, 0x10000, {"VDWP"}));
    } else {
        // The older memory layout: everything at fixed addresses, no users image.
        setFirmwareTag(state, "VLAC", versionOf(generation));
        state.areas.push_back(makeArea("normal library", 1, 0x100000, 0x20000, {"WDRG"}));
        state.areas.push_back(makeArea("additional library", 2, 0xE00000, 0x20000, {"VDRC"}));
        state.areas.push_back(makeArea("super-alloy library", 3, 0xE80000, 0x20000, {"VDRS"}));
        state.areas.push_back(makeArea("data fields", 5, 0xE60000, 0x20000, {"CRAB"}));
        state.areas.push_back(makeArea("user mode 1", 6, 0xEA0000, 0x10000, {"V1MU"}));
        state.areas.push_back(makeArea("user mode 2", 7, 0xEC0000, 0x10000, {"V2MU"}));
        state.areas.push_back(makeArea("user mode 3", 8, 0xEE0000, 0x10000, {"V3MU"}));
        state.areas.push_back(makeArea("user mode 4", 9, 0xE20000, 0x10000, {"V4MU"}));
    }

    // analyzerInfo starts zeroed. Only the serial field and the first detector-bits byte are set
    // here.
    putText(std::span(state.analyzerInfo).first(kSerialNumberMax + 1), "SIM-0001");
    // Sets only byte 32, the first of the four detector-bits bytes; the rest stay zero.
    state.analyzerInfo[kDetectorBitsOffset] = 1;
    // The CPU text follows the generation, while the other two texts are fixed.
    setVersionText(state, {versionOf(generation), "1.20", "2.01"});
    // Instrument and detector temperature, X-ray voltage and current, in the order readInfo's
    // "stateBlock" message gives them.
    const double block[4] = {35.0, -30.0, 40.0, 5.0};
    setStateBlock(state, block);
    state.listWord = 1;   // spectra come delta-compressed

    // Each part accepts the whole range from 0 to 0x00FFFFFF until a scenario narrows it in
    // "firmwareParts".
    const std::uint32_t partTop = 0x00FFFFFF;
    // Each part is named in the erase frame by its image tag in reverse byte order.
    const char *const parts[][2] = {{"TIX", "VXIT"}, {"SH4", "V4HS"}, {"FPGA", "VGPF"}};
    for (const auto &[name, tag] : parts) {
        SimFirmwarePart part;
        part.name = name;
        std::copy_n(tag, 4, part.eraseTag.begin());
        part.lowest = 0;
        part.highest = partTop;
        state.firmware.push_back(std::move(part));
    }
    return scenario;
}

// Two failure sources: bad JSON gets a "scenario: " prefix. A reader failure uses the status
// message, which already holds the failing key's path. The generic text is only for a failure that
// recorded nothing.
std::optional<SimScenario> parseScenario(std::string_view text, std::string *error)
{
    std::string jsonError;
    const auto root = parseJson(text, &jsonError);
    if (!root) {
        if (error)
            *error = "scenario: " + jsonError;
        return std::nullopt;
    }
    SimParseStatus status;
    SimScenario scenario;
    ScenarioReader reader(status);
    if (!reader.read(*root, scenario)) {
        if (error)
            *error = status.failed() ? status.error : "scenario: invalid";
        return std::nullopt;
    }
    return scenario;
}

// Reads the whole file in binary mode so the JSON text reaches the parser unchanged. Every message
// is prefixed with the path, so callers can show it as it is.
std::optional<SimScenario> loadScenarioFile(const std::string &path, std::string *error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error)
            *error = "cannot open the scenario " + path;
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // Checks bad() rather than fail(), so an empty file is not a read error and is left to the
    // JSON parser to reject.
    if (in.bad()) {
        if (error)
            *error = "cannot read the scenario " + path;
        return std::nullopt;
    }
    std::string message;
    auto scenario = parseScenario(text.str(), &message);
    if (!scenario && error)
        *error = path + ": " + message;
    return scenario;
}
