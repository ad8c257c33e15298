/*
 * Answers each request frame from the host the way the simulated analyzer would, reading and
 * changing the shared SimState. answerRequest checks the frame's length, checksum, the analyzer
 * generation, the parameter size and the remote-operation gate, then passes the request to one
 * handler. Each handler returns a SimAnswer: the reply frame, a note on what happened, and any
 * unsolicited frames that go out after it, such as screens, readings or the information frame.
 * Reprogramming spans several requests: an erase selects a firmware part or memory area, writes
 * then fill it, and a finish ends the selection. Key, touch and measurement frames change the
 * screen only after R_REMOTE_CONTROL '%' turns remote operation on.
 */
#include "analyzer_sim/sim_responder.h"

#include "analyzer_sim/sim_frame.h"
#include "analyzer_sim/sim_remote_screen.h"
#include "common/byte_reader.h"
#include "common/byte_writer.h"
#include "common/text.h"

#include <algorithm>
#include <cstring>

namespace {

// The version code of the information frame: 0x2211 announces the 100-byte block of
// analyzers before 5.0; any other code a 300-byte block.
constexpr std::uint16_t kInfoCodeShortBlock = 0x2211;
// Sent for V5_0 analyzers, which carry the full kAnalyzerInfoSize block; every other generation
// gets kInfoCodeShortBlock.
constexpr std::uint16_t kInfoCodeLongBlock = 0x2500;

// The whole R_REMOTE_STATE frame length; fixedParamSize takes kMinFrameLength off it to get the
// parameter bytes (frame bytes 6 .. 71).
constexpr std::size_t kRemoteStateFrame = 75;
// Bit of the flags word at frame byte 26 that says the touch coordinates hold a new touch.
constexpr std::uint16_t kTouchWaiting = 0x0800;
// Frame offset of the typed-character field; remoteState reads kTypedTextSize bytes from here.
constexpr std::size_t kTypedArea = 38;
// Largest count byte read as a ring; a count of 28 reads typed[1..28], which stays inside the
// 30-byte field.
constexpr std::size_t kTypedRingSize = 28;
constexpr std::size_t kTypedTextSize = 30;
// Remote operation: the screen sent when it starts, and the most readings one batch sends.
constexpr std::uint16_t kRunMarker = 0xAA;
// A run length is written as two bytes, high first, so runs are split at 0x7FFF.
constexpr std::size_t kMaxRun = 0x7FFF;
// Caps how many readings one R_START_BATCH sends, whatever count the host asks for.
constexpr std::uint32_t kMaxBatchReadings = 1000;

// Firmware parts are programmed from an image held whole here; the analyzer's largest
// part is far below this.
constexpr std::uint32_t kMaxFirmwareImage = 64u * 1024 * 1024;

// A request parsed from a frame whose length field already matched its size.
struct Request {
    std::uint8_t command = 0;
    std::uint32_t length = 0;
    std::uint8_t sequence = 0;
    std::span<const std::uint8_t> params;   // bytes 6 .. length-4
};

// Formats addresses for notes, e.g. 0x1000 -> "0x1000".
std::string hex32(std::uint32_t v) { return formatText("0x%X", v); }

// Builds a reply frame that echoes the request's command and sequence, so the host can pair it
// with the request.
std::vector<std::uint8_t> reply(const Request &req, std::uint8_t status, std::span<const std::uint8_t> payload = {})
{
    return encodeReply(req.command, req.sequence, status, payload);
}

// A failure carries no payload and no unsolicited frames; the note is prefixed so logs show the
// status.
SimAnswer fail(const Request &req, std::string note)
{
    return {buildStatusReply(req.command, req.sequence, R_FAIL), "R_FAIL: " + note, {}};
}

SimAnswer success(const Request &req, std::string note, std::span<const std::uint8_t> payload = {})
{
    return {reply(req, R_SUCCESS, payload), std::move(note), {}};
}

// Commands this returns false for are answered with R_FAIL before any parameter check.
// R_READING_LIST is unknown only to 3.5 analyzers.
bool knows(const SimState &state, std::uint8_t command)
{
    switch (command) {
    case R_READING_LIST:
        return state.generation != AnalyzerGeneration::V3_5;
    case R_GET_LIBRARY_ADDRESS:
        // A 4.0 analyzer keeps its areas at fixed addresses and answers this with the
        // 10-byte failure frame, which is how the library editor tells it apart.
        return state.generation == AnalyzerGeneration::V5_0;
    default:
        return true;
    }
}

// Parameter bytes each request carries, or -1 when they vary (checked by the command).
int fixedParamSize(std::uint8_t command)
{
    switch (command) {
    case R_READ_MEMORY:
        return 8;
    case R_ERASE_BLOCK:
    case R_READ_USERMODE:
    case R_GET_LIBRARY_ADDRESS:
    case R_REMOTE_CONTROL:
    case R_START_MEASUREMENT:
        return 1;
    case R_READ_STRUCTURE:
        return 4;
    case R_STRUCT_MEMORY:
    case R_READING_LIST:
    case R_CONNECTION_STATUS:
    case R_COMMAND_A5:
    case R_STOP_MEASUREMENT:
    case R_ANALYZER_INFO:
        return 0;
    case R_START_BATCH:
        return 10;
    case R_REMOTE_STATE:
        // 75 bytes less the head and tail of every frame, which matches the bytes 6 .. 71 that
        // remoteState reads.
        return int(kRemoteStateFrame - kMinFrameLength);
    // -1 covers R_WRITE_MEMORY, R_REPROGRAM and any other command; their handlers check their own
    // lengths.
    default:
        return -1;
    }
}

// The frames that act as the analyzer's user would: keys, touches and text, measurements.
bool takesRemoteInput(std::uint8_t command)
{
    // These are refused by answerRequest when remote operation is off and refuseOutsideRemote is
    // set.
    return command == R_REMOTE_STATE || command == R_START_MEASUREMENT || command == R_STOP_MEASUREMENT ||
           command == R_START_BATCH;
}

// The three blocks go out whole and in this order. The full reading list always ends with them,
// and the short list ends with them only when structListCarriesInfo is set.
void appendListBlocks(ByteWriter &w, const SimState &state)
{
    w.bytes(state.analyzerInfo);
    w.bytes(state.versionText);
    w.bytes(state.stateBlock);
}

// Replies with the two 32-bit status words, first then second; only the first goes into the note.
SimAnswer connectionStatus(const SimState &state, const Request &req)
{
    ByteWriter w;
    w.u32(state.deviceStatus);
    w.u32(state.deviceStatus2);
    return success(req, formatText("device status %u", state.deviceStatus), w.bytes());
}

// Takes a 32-bit address and count (exactly 8 parameter bytes) and echoes both ahead of the data.
// A count of 0 gives just the 8-byte echo, and counts above kMaxDataSize fail before any memory is
// read.
SimAnswer readMemory(const SimState &state, const Request &req)
{
    ByteReader r(req.params);
    const std::uint32_t address = r.u32();
    const std::uint32_t count = r.u32();
    if (count > kMaxDataSize)
        return fail(req, formatText("%u bytes asked, more than %zu", count, kMaxDataSize));
    ByteWriter w(count + 8);
    w.u32(address);
    w.u32(count);
    w.bytes(state.readMemory(address, count));
    std::string note = formatText("%u bytes at %s", count, hex32(address).c_str());
    // Only the note changes here; the bytes still come from state.readMemory, and a zero count
    // skips the area check.
    if (count > 0 && !state.findAreaAt(address, count))
        note += " (not inside one area; unmapped bytes read 0xFF)";
    return success(req, note, w.bytes());
}

// Takes an address, a count and exactly count data bytes, and writes them only if the whole range
// lies inside one area. The destination offset is the address less the area's start: for an area
// at 0x1000, a write at 0x1010 lands at byte 0x10.
SimAnswer writeMemory(SimState &state, const Request &req)
{
    ByteReader r(req.params);
    const std::uint32_t address = r.u32();
    const std::uint32_t count = r.u32();
    // r.ok() is false when fewer than 8 parameter bytes came, so a short frame fails here too.
    if (!r.ok() || count != r.remaining())
        return fail(req, formatText("count field %u but %zu data bytes", count, r.remaining()));
    SimMemoryArea *area = state.findAreaAt(address, count);
    if (!area)
        return fail(req, formatText("%u bytes at %s are not inside one area", count, hex32(address).c_str()));
    auto data = r.bytes(count);
    std::copy(data.begin(), data.end(), area->bytes.begin() + (address - area->address));
    return success(req, formatText("wrote %u bytes at %s (%s)", count, hex32(address).c_str(), area->name.c_str()));
}

// Short form: a 16-bit count, the list word, then 6 bytes per reading (identifier, number, mode).
// The count is cut to 16 bits, so more than 65535 readings would give a wrong count.
SimAnswer structMemory(const SimState &state, const Request &req)
{
    ByteWriter w;
    w.u16(std::uint16_t(state.readings.size()));
    w.u16(state.listWord);
    for (const auto &reading : state.readings) {
        w.u16(reading.identifier);
        w.u16(reading.number);
        w.u16(reading.modeId);
    }
    if (state.structListCarriesInfo)
        appendListBlocks(w, state);
    return success(req, formatText("list of %zu readings (short form)", state.readings.size()), w.bytes());
}

// Long form: the short form's fields plus one zero byte after the list word and each reading's
// stamp after its 6 bytes. The three information blocks always follow.
SimAnswer readingList(const SimState &state, const Request &req)
{
    ByteWriter w;
    w.u16(std::uint16_t(state.readings.size()));
    w.u16(state.listWord);
    w.u8(0);
    for (const auto &reading : state.readings) {
        w.u16(reading.identifier);
        w.u16(reading.number);
        w.u16(reading.modeId);
        w.bytes(reading.stamp);
    }
    appendListBlocks(w, state);
    return success(req, formatText("list of %zu readings", state.readings.size()), w.bytes());
}

// The identifier arrives as 32 bits, but readings hold 16-bit identifiers, so values above 0xFFFF
// fail without a lookup.
SimAnswer readStructure(const SimState &state, const Request &req)
{
    ByteReader r(req.params);
    const std::uint32_t id = r.u32();
    const SimReading *reading = id <= 0xFFFF ? state.findReading(std::uint16_t(id)) : nullptr;
    if (!reading)
        return fail(req, formatText("no reading with identifier %u", id));
    if (reading->body.size() > kMaxDataSize)
        return fail(req, formatText("reading %u has a body of %zu bytes", id, reading->body.size()));
    return success(req, formatText("reading %u, body of %zu bytes", id, reading->body.size()), reading->body);
}

// Matches heads of 'V', a digit 1 to 4, 'M', 'U'; anything shorter than 4 bytes never matches.
bool isUserModeTag(std::span<const std::uint8_t> head)
{
    return head.size() >= 4 && head[0] == 'V' && head[1] >= '1' && head[1] <= '4' && head[2] == 'M' && head[3] == 'U';
}

// Mode ids 39..42 map to area types 6..9; for example 41 - 33 gives type 8. An area whose head
// lacks the user-mode tag is answered with a count of 0 and no bytes. Otherwise the count is the
// smallest of the area's used size, its byte size and kMaxDataSize.
SimAnswer readUserMode(SimState &state, const Request &req)
{
    const std::uint8_t modeId = req.params[0];
    if (modeId < 39 || modeId > 42)
        return fail(req, formatText("user-mode id %u outside 39..42", modeId));
    const std::uint8_t type = std::uint8_t(modeId - 33);
    SimMemoryArea *area = state.findAreaByType(type);
    if (!area)
        return fail(req, formatText("no user-mode area of type %u", type));
    std::uint32_t count = 0;
    if (isUserModeTag(area->bytes))
        count = std::min<std::uint32_t>(std::min<std::uint32_t>(area->used, std::uint32_t(area->bytes.size())), kMaxDataSize);
    ByteWriter w;
    w.u8(modeId);
    w.u32(area->address);
    w.u32(count);
    w.bytes(std::span(area->bytes).first(count));
    return success(req, formatText("user mode %u: %u bytes at %s", modeId, count, hex32(area->address).c_str()), w.bytes());
}

// This always replies with success: status byte 0 and the address for a present area, else status
// 1. The address after status 1 is the area's own address only when reportAddress is set,
// otherwise 0. A zero 32-bit word ends both forms.
SimAnswer libraryAddress(SimState &state, const Request &req)
{
    const std::uint8_t type = req.params[0];
    const SimMemoryArea *area = state.findAreaByType(type);
    ByteWriter w;
    std::string note;
    if (area && area->present) {
        w.u8(0);
        w.u32(area->address);
        note = formatText("area %u (%s) at %s", type, area->name.c_str(), hex32(area->address).c_str());
    } else {
        const std::uint32_t address = area && area->reportAddress ? area->address : 0;
        w.u8(1);
        w.u32(address);
        note = formatText("area %u absent (status 1, address %s)", type, hex32(address).c_str());
    }
    w.u32(0);
    return success(req, note, w.bytes());
}

// Both selections are cleared first, so an erase that fails leaves later writes and finishes with
// no target. The first 4 data bytes are a tag. Firmware parts are matched before memory areas.
SimAnswer reprogramErase(SimState &state, const Request &req, std::uint32_t address, std::span<const std::uint8_t> data)
{
    state.programmingArea = -1;
    state.programmingPart = -1;
    if (data.size() < 4)
        return fail(req, "erase without a head tag");
    const std::string tag(data.begin(), data.begin() + 4);

    for (std::size_t i = 0; i < state.firmware.size(); ++i) {
        SimFirmwarePart &part = state.firmware[i];
        if (std::memcmp(part.eraseTag.data(), data.data(), 4) != 0)
            continue;
        ByteReader r(data);
        r.skip(4);
        auto field = r.bytes(4);
        const std::uint32_t start = r.u32();
        const std::uint32_t end = r.u32();
        // A firmware erase is exactly 16 bytes: tag, 4-byte field, start and end.
        if (!r.ok() || data.size() != 16)
            return fail(req, formatText("firmware erase for %s with %zu bytes of data, not 16", part.name.c_str(), data.size()));
        if (start > end || start < part.lowest || end > part.highest)
            return fail(req, formatText("range %s..%s outside %s (%s..%s)", hex32(start).c_str(), hex32(end).c_str(),
                                        part.name.c_str(), hex32(part.lowest).c_str(), hex32(part.highest).c_str()));
        // Worked in 64 bits so that start 0, end 0xFFFFFFFF gives 0x100000000 instead of wrapping
        // to 0.
        if (std::uint64_t(end) - start + 1 > kMaxFirmwareImage)
            return fail(req, formatText("range %s..%s too large to hold", hex32(start).c_str(), hex32(end).c_str()));
        part.erased = true;
        part.finished = false;
        std::copy(field.begin(), field.end(), part.field.begin());
        part.start = start;
        part.end = end;
        part.finishValue = 0;
        // Inclusive range: start 0x1000, end 0x1FFF gives a 4096-byte image, all 0xFF until
        // written.
        part.image.assign(std::size_t(end - start) + 1, 0xFF);
        part.bytesWritten = 0;
        state.programmingPart = int(i);
        return success(req, formatText("erased %s %s..%s", part.name.c_str(), hex32(start).c_str(), hex32(end).c_str()));
    }

    for (std::size_t i = 0; i < state.areas.size(); ++i) {
        SimMemoryArea &area = state.areas[i];
        if (std::find(area.eraseTags.begin(), area.eraseTags.end(), tag) == area.eraseTags.end())
            continue;
        // An address of 0 is taken as the tag's own area; any other address must be that area's
        // start.
        if (address != 0 && address != area.address)
            return fail(req, formatText("erase at %s, but \"%s\" belongs to %s at %s", hex32(address).c_str(), tag.c_str(),
                                        area.name.c_str(), hex32(area.address).c_str()));
        if (data.size() > area.bytes.size())
            return fail(req, formatText("head of %zu bytes larger than %s", data.size(), area.name.c_str()));
        // The area is blanked to 0xFF and the whole erase data becomes its head, so used starts at
        // the head's size.
        std::fill(area.bytes.begin(), area.bytes.end(), 0xFF);
        std::copy(data.begin(), data.end(), area.bytes.begin());
        area.used = std::uint32_t(data.size());
        state.programmingArea = int(i);
        return success(req, formatText("erased %s at %s, head \"%s\" of %zu bytes", area.name.c_str(),
                                       hex32(area.address).c_str(), tag.c_str(), data.size()));
    }
    // Non-printable tag bytes show as '.' so the note stays readable.
    std::string printable;
    for (char c : tag)
        printable += (c >= 0x20 && c < 0x7F) ? c : '.';
    return fail(req, "erase head \"" + printable + "\" names no area of this analyzer");
}

// A selected firmware part takes precedence over a selected area. bytesWritten adds every count,
// so a range written twice counts twice.
SimAnswer reprogramWrite(SimState &state, const Request &req, std::uint32_t address, std::span<const std::uint8_t> data)
{
    const auto count = std::uint32_t(data.size());
    if (state.programmingPart >= 0) {
        SimFirmwarePart &part = state.firmware[std::size_t(state.programmingPart)];
        // The end test is done in 64 bits so that address + count cannot wrap past part.end.
        if (address < part.start || std::uint64_t(address) + count > std::uint64_t(part.end) + 1)
            return fail(req, formatText("write of %u bytes at %s outside %s %s..%s", count, hex32(address).c_str(),
                                        part.name.c_str(), hex32(part.start).c_str(), hex32(part.end).c_str()));
        std::copy(data.begin(), data.end(), part.image.begin() + (address - part.start));
        part.bytesWritten += count;
        return success(req, formatText("wrote %u bytes of %s at %s", count, part.name.c_str(), hex32(address).c_str()));
    }
    if (state.programmingArea >= 0) {
        SimMemoryArea &area = state.areas[std::size_t(state.programmingArea)];
        if (!area.contains(address, count))
            return fail(req, formatText("write of %u bytes at %s outside %s", count, hex32(address).c_str(), area.name.c_str()));
        const std::uint32_t offset = address - area.address;
        std::copy(data.begin(), data.end(), area.bytes.begin() + offset);
        // used only grows, to the furthest byte written: with used at 16, 32 bytes at offset 100
        // make it 132.
        area.used = std::max(area.used, offset + count);
        return success(req, formatText("wrote %u bytes into %s at %s", count, area.name.c_str(), hex32(address).c_str()));
    }
    return fail(req, "write without an erase before it");
}

// A finish carries no data, and its address field has a different use for each target. For a
// firmware part it is the finish value. For an area it must be 0 or the area's start.
SimAnswer reprogramFinish(SimState &state, const Request &req, std::uint32_t address, std::span<const std::uint8_t> data)
{
    if (!data.empty())
        return fail(req, formatText("finish carries %zu data bytes", data.size()));
    if (state.programmingPart >= 0) {
        SimFirmwarePart &part = state.firmware[std::size_t(state.programmingPart)];
        part.finishValue = address;
        part.finished = true;
        state.programmingPart = -1;
        SimAnswer answer = success(req, formatText("finished %s (%u of %zu bytes written, finish value %s)", part.name.c_str(),
                                                   part.bytesWritten, part.image.size(), hex32(address).c_str()));
        // Sums the whole image, 0xFF fill included, wrapping modulo 2^32, so unwritten bytes
        // change the sum.
        std::uint32_t sum = 0;
        for (std::uint8_t b : part.image)
            sum += b;
        answer.announcement = formatText("%s programmed: %u of %zu bytes written at %s..%s, field \"%.4s\", finish value %s, "
                                         "byte sum %s",
                                         part.name.c_str(), part.bytesWritten, part.image.size(), hex32(part.start).c_str(),
                                         hex32(part.end).c_str(), part.field.data(), hex32(address).c_str(),
                                         hex32(sum).c_str());
        return answer;
    }
    if (state.programmingArea >= 0) {
        SimMemoryArea &area = state.areas[std::size_t(state.programmingArea)];
        if (address != 0 && address != area.address)
            return fail(req, formatText("finish at %s, but %s starts at %s", hex32(address).c_str(), area.name.c_str(),
                                        hex32(area.address).c_str()));
        // Cleared only after the address check passes, so a finish at the wrong address leaves the
        // area selected.
        state.programmingArea = -1;
        return success(req, formatText("finished %s (%u bytes of image)", area.name.c_str(), area.used));
    }
    return fail(req, "finish without an erase before it");
}

// Parameters are a sub-command byte and a 32-bit address, and everything after them is data. The
// five bytes plus the frame's head and tail make the 14 the note names.
SimAnswer reprogram(SimState &state, const Request &req)
{
    ByteReader r(req.params);
    const std::uint8_t sub = r.u8();
    const std::uint32_t address = r.u32();
    if (!r.ok())
        return fail(req, "R_REPROGRAM shorter than its 14 bytes");
    auto data = r.bytes(r.remaining());
    switch (sub) {
    case R_REPROGRAM_ERASE:
        return reprogramErase(state, req, address, data);
    case R_REPROGRAM_WRITE:
        return reprogramWrite(state, req, address, data);
    case R_REPROGRAM_FINISH:
        return reprogramFinish(state, req, address, data);
    default:
        return fail(req, formatText("unknown R_REPROGRAM sub-command 0x%02X", sub));
    }
}

// The next stored readings, in turn, as a measurement in remote operation finishes them.
void sendReadings(SimState &state, std::uint32_t count, SimAnswer &answer)
{
    if (state.readings.empty())
        return;
    for (std::uint32_t i = 0; i < count; ++i) {
        const SimReading &reading = state.readings[state.remote.nextReading % state.readings.size()];
        state.remote.nextReading = (state.remote.nextReading + 1) % state.readings.size();
        answer.unsolicited.push_back(buildReadingFrame(reading, 0));
        ++state.remote.readingsSent;
    }
    answer.note += formatText("; sends %u reading(s)", count);
}

// '%' turns remote operation on and '0' turns it off; any other byte fails. Only the first
// switch-on sends the information frame with the request's sequence, then a screen, so a repeated
// '%' sends neither. Switching off also ends a measurement.
SimAnswer remoteControl(SimState &state, const Request &req)
{
    const std::uint8_t what = req.params[0];
    if (what == '%') {
        if (!state.remote.acceptRemote)
            return fail(req, "remote operation refused");
        if (state.generation == AnalyzerGeneration::V3_5)
            return fail(req, "a 3.5 analyzer offers no remote operation");
        const bool wasOn = state.remote.remoteOn;
        state.remote.remoteOn = true;
        SimAnswer answer = success(req, wasOn ? "remote operation already on" : "remote operation on");
        if (!wasOn) {
            answer.unsolicited.push_back(buildAnalyzerInfoFrame(state, req.sequence));
            answer.unsolicited.push_back(nextScreenFrame(state));
        }
        return answer;
    }
    if (what == '0') {
        state.remote.remoteOn = false;
        state.remote.measuring = false;
        return success(req, "remote operation off");
    }
    return fail(req, formatText("remote-control byte 0x%02X is neither '%%' nor '0'", what));
}

// Reads fixed frame offsets, less the 6 head bytes: keys at 10, touch x and y at 18 and 20, flags
// at 26, typed characters at 38. Keys are ORed into keysPressed, so a key pressed in any frame
// stays set. The reply's payload is all zeros.
SimAnswer remoteState(SimState &state, const Request &req)
{
    ByteReader r(req.params);   // frame bytes 6 .. 71
    r.seek(10 - 6);
    const std::uint16_t keys = r.u16();
    r.seek(18 - 6);
    const std::uint16_t x = r.u16();
    const std::uint16_t y = r.u16();
    r.seek(26 - 6);
    const std::uint16_t flags = r.u16();
    r.seek(kTypedArea - 6);
    auto typed = r.bytes(kTypedTextSize);
    if (!r.ok())
        return fail(req, "remote state shorter than its layout");

    SimRemoteState &remote = state.remote;
    ++remote.stateFrames;
    remote.keysPressed |= keys;
    const bool touched = (flags & kTouchWaiting) != 0;
    if (touched) {
        remote.touchX = x;
        remote.touchY = y;
        ++remote.touches;
    }
    // Byte 38 is a count of ring entries (1..28) or the first character of a text.
    std::string chars;
    const std::uint8_t first = typed[0];
    // Count form: 3, 'a', 'b', 'c' gives "abc". A first byte above 28, e.g. 'H', starts a text of
    // up to 30 bytes ended by a zero. A first byte of 0 means nothing was typed.
    if (first >= 1 && first <= kTypedRingSize) {
        for (std::size_t i = 0; i < first; ++i)
            chars += char(typed[1 + i]);
    } else if (first != 0) {
        for (std::size_t i = 0; i < kTypedTextSize && typed[i] != 0; ++i)
            chars += char(typed[i]);
    }
    remote.typed += chars;
    std::vector<std::uint8_t> data(kRemoteStateReply - kMinFrameLength - 1, 0);
    SimAnswer answer = success(req, formatText("remote state: keys 0x%04X, flags 0x%04X", keys, flags), data);
    if (remote.remoteOn) {
        // Typed characters first: Enter typed on the text-entry page leaves it.
        bool changed = applyRemoteTyped(remote, chars);
        // The call comes before || changed so that it runs even when typing already changed the
        // screen; the other order would skip the keys.
        changed = applyRemoteKeys(remote, keys) || changed;
        // A touch is applied only when the waiting flag is set; the coordinates alone do nothing.
        changed = (touched && applyRemoteTouch(remote, x, y)) || changed;
        if (changed)
            answer.unsolicited.push_back(nextScreenFrame(state));
    }
    return answer;
}

} // namespace

std::vector<std::uint8_t> buildStatusReply(std::uint8_t command, std::uint8_t sequence, std::uint8_t status)
{
    return encodeReply(command, sequence, status, {});
}

// Payload: R_SUCCESS, a zero word, the version code, the first 100 or kAnalyzerInfoSize bytes of
// analyzerInfo, the version text and the state block. analyzerInfo must hold at least that many
// bytes for first() to be valid.
std::vector<std::uint8_t> buildAnalyzerInfoFrame(const SimState &state, std::uint8_t sequence)
{
    const bool longBlock = state.generation == AnalyzerGeneration::V5_0;
    ByteWriter w;
    w.u8(R_SUCCESS);
    w.u16(0);
    w.u16(longBlock ? kInfoCodeLongBlock : kInfoCodeShortBlock);
    w.bytes(std::span(state.analyzerInfo).first(longBlock ? kAnalyzerInfoSize : 100));
    w.bytes(state.versionText);
    w.bytes(state.stateBlock);
    return encodeFrame(R_ANALYZER_INFO, sequence, w.bytes());
}

// Run-length coding: a run of 4 or more bytes, or any run of the marker value 0xAA, becomes
// marker, run high byte, run low byte, value. Shorter runs are copied as they are. Five zeros then
// 0x12 give AA 00 05 00 12. A single 0xAA becomes AA 00 01 AA, so the coded stream never holds a
// bare 0xAA that is not a marker.
std::vector<std::uint8_t> encodeScreenImage(std::span<const std::uint8_t> image)
{
    std::vector<std::uint8_t> out;
    std::size_t i = 0;
    while (i < image.size()) {
        const std::uint8_t value = image[i];
        std::size_t run = 1;
        while (i + run < image.size() && image[i + run] == value && run < kMaxRun)
            ++run;
        if (run >= 4 || value == kRunMarker) {
            out.push_back(std::uint8_t(kRunMarker));
            out.push_back(std::uint8_t(run >> 8));
            out.push_back(std::uint8_t(run & 0xFF));
            out.push_back(value);
        } else {
            out.insert(out.end(), run, value);
        }
        i += run;
    }
    return out;
}

std::vector<std::uint8_t> buildScreenFrame(std::span<const std::uint8_t> image, std::uint16_t status,
                                           std::uint8_t displayFlags)
{
    // The image is zero-padded or cut to exactly kScreenImageSize before coding.
    std::vector<std::uint8_t> full(kScreenImageSize, 0);
    std::copy_n(image.begin(), std::min(image.size(), kScreenImageSize), full.begin());
    // Byte 5 of a screen carries the display flags where other frames carry the sequence.
    ByteWriter w;
    // The payload is the screen address, a zero word, the status word, then the coded image.
    w.u32(kScreenAddress);
    w.u16(0);
    w.u16(status);
    w.bytes(encodeScreenImage(full));
    return encodeFrame(kScreenCompressed, displayFlags, w.bytes());
}

std::vector<std::uint8_t> buildPlainScreenFrame(std::span<const std::uint8_t> image)
{
    // [6] a status byte the remote control ignores, [7..10] address, [11..14] not used.
    ByteWriter w(1 + 8 + kScreenImageSize);
    w.u8(R_SUCCESS);
    w.u32(kScreenAddress);
    w.u32(0);
    std::vector<std::uint8_t> full(kScreenImageSize, 0);
    std::copy_n(image.begin(), std::min(image.size(), kScreenImageSize), full.begin());
    w.bytes(full);
    return encodeFrame(kScreenPlain, 0, w.bytes());
}

// Wraps a stored reading's body in an R_READ_STRUCTURE frame with a leading success byte.
std::vector<std::uint8_t> buildReadingFrame(const SimReading &reading, std::uint8_t sequence)
{
    // [6] a status byte the remote control ignores, then the body as the analyzer stores
    // it; the remote control puts the record's head in front of it itself.
    ByteWriter w(reading.body.size() + 1);
    w.u8(R_SUCCESS);
    w.bytes(reading.body);
    return encodeFrame(R_READ_STRUCTURE, sequence, w.bytes());
}

// Frames that are too short, or whose length field disagrees with their size, get no reply at all
// (empty bytes). From the checksum test on, every failure gets an R_FAIL reply. The checks run in
// order: checksum, generation, parameter size, remote gate, then dispatch.
SimAnswer answerRequest(SimState &state, std::span<const std::uint8_t> frame)
{
    Request req;
    if (frame.size() < kMinFrameLength)
        return {{}, "frame shorter than 9 bytes ignored", {}};
    req.command = frame[0];
    // The length field is 4 bytes, little-endian, at frame bytes 1..4.
    req.length = std::uint32_t(frame[1]) | std::uint32_t(frame[2]) << 8 | std::uint32_t(frame[3]) << 16 |
                 std::uint32_t(frame[4]) << 24;
    req.sequence = frame[5];
    if (req.length != frame.size())
        return {{}, "frame length field disagrees with the frame; ignored", {}};
    req.params = frame.subspan(6, frame.size() - kMinFrameLength);

    const std::uint16_t sum = frameChecksum(frame);
    // The received checksum is little-endian in the third- and second-last bytes.
    const std::uint16_t received = std::uint16_t(frame[frame.size() - 3] | frame[frame.size() - 2] << 8);
    if (sum != received)
        return fail(req, formatText("checksum 0x%04X received, frame sums to 0x%04X", received, sum));

    if (!knows(state, req.command))
        return fail(req, formatText("command 0x%02X unknown to this analyzer generation", req.command));
    const int params = fixedParamSize(req.command);
    if (params >= 0 && req.params.size() != std::size_t(params))
        return fail(req, formatText("command 0x%02X with %zu parameter bytes, expected %d", req.command,
                                    req.params.size(), params));
    if (takesRemoteInput(req.command) && !state.remote.remoteOn && state.remote.refuseOutsideRemote)
        return fail(req, "not in remote operation");

    switch (req.command) {
    case R_CONNECTION_STATUS:
        return connectionStatus(state, req);
    case R_READ_MEMORY:
        return readMemory(state, req);
    case R_WRITE_MEMORY:
        return writeMemory(state, req);
    case R_ERASE_BLOCK:
        // The block number is only reported in the note; no memory changes.
        return success(req, formatText("erase of block %u accepted (no effect)", req.params[0]));
    case R_STRUCT_MEMORY:
        return structMemory(state, req);
    case R_READING_LIST:
        return readingList(state, req);
    case R_READ_STRUCTURE:
        return readStructure(state, req);
    case R_REPROGRAM:
        return reprogram(state, req);
    case R_READ_USERMODE:
        return readUserMode(state, req);
    case R_GET_LIBRARY_ADDRESS:
        return libraryAddress(state, req);
    case R_COMMAND_A5:
        return success(req, "0xA5 accepted");
    case R_STOP_MEASUREMENT: {
        state.remote.measuring = false;
        SimAnswer answer = success(req, "measurement stopped");
        if (state.remote.remoteOn)
            answer.unsolicited.push_back(nextScreenFrame(state));
        return answer;
    }
    // Each start resets the tick count and records its parameter. In remote operation it sends one
    // reading and then a screen.
    case R_START_MEASUREMENT: {
        state.remote.measuring = true;
        state.remote.measureTicks = 0;
        state.remote.lastStartParameter = req.params[0];
        SimAnswer answer = success(req, formatText("measurement started (parameter %u)", req.params[0]));
        if (state.remote.remoteOn) {
            sendReadings(state, 1, answer);
            answer.unsolicited.push_back(nextScreenFrame(state));
        }
        return answer;
    }
    // Only the first three 16-bit words of the 10 parameter bytes are read. Readings are sent only
    // in remote operation, capped at kMaxBatchReadings: a count of 5000 sends 1000.
    case R_START_BATCH: {
        ByteReader r(req.params);
        state.remote.batchCount = r.u16();
        state.remote.batchDuration = r.u16();
        state.remote.batchDelay = r.u16();
        SimAnswer answer = success(req, formatText("batch of %u readings, %u s, delay %u", state.remote.batchCount,
                                                   state.remote.batchDuration, state.remote.batchDelay));
        if (state.remote.remoteOn) {
            sendReadings(state, std::min<std::uint32_t>(state.remote.batchCount, kMaxBatchReadings), answer);
            answer.unsolicited.push_back(nextScreenFrame(state));
        }
        return answer;
    }
    case R_REMOTE_CONTROL:
        return remoteControl(state, req);
    case R_REMOTE_STATE:
        return remoteState(state, req);
    case R_ANALYZER_INFO:
        // The information frame is itself the reply and echoes the request's sequence.
        return {buildAnalyzerInfoFrame(state, req.sequence), "information block", {}};
    default:
        return fail(req, formatText("command 0x%02X not handled by the analyzer", req.command));
    }
}
