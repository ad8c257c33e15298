/*
 * Draws the simulated analyzer's remote-control screen and applies the keys, touches and typed
 * codes that move through its menu pages. remoteScreenLines turns the page held in SimRemoteState
 * into text lines. renderRemoteCanvas draws them with the bitmap font, the first line in a solid
 * title bar and a line starting with "> " as the inverted selection; remoteScreenImage then packs
 * the canvas into one bit per dot. The apply functions change page, selection, entry text and
 * orientation and report whether the screen changed. nextScreenFrame and remoteRefresh turn the
 * state into the next screen frame and count the screens and measuring time.
 */
#include "analyzer_sim/sim_remote_screen.h"

#include "analyzer_sim/sim_font.h"
#include "analyzer_sim/sim_responder.h"
#include "common/text.h"

#include <algorithm>

namespace {

constexpr int kScale = 2;                  // each dot of the font is 2 x 2
constexpr int kCell = (kGlyphWidth + 1) * kScale;
constexpr int kTitleHeight = 26;
// The first body line starts 10 dots below the title bar, and lines follow every 28 dots.
constexpr int kFirstLine = kTitleHeight + 10;
constexpr int kLineHeight = 28;
constexpr int kMargin = 10;
constexpr std::size_t kMaxEntry = 28;
constexpr std::uint16_t kKeyEnter = 0x01;
constexpr std::uint16_t kKeyEscape = 0x02;
constexpr std::uint16_t kKeyUp = 0x04;
constexpr std::uint16_t kKeyDown = 0x08;
constexpr std::uint8_t kTurnFlag = 0x40;
// A line that starts with this is the selected entry, drawn light on dark.
constexpr std::string_view kSelected = "> ";

const char *const kMainEntries[] = {"MEASURE", "TEXT ENTRY", "DATA FIELDS", "ROTATE SCREEN", "ABOUT"};
constexpr int kMainCount = int(std::size(kMainEntries));

// Clamped so a page number below range shows as Main and one above it as About.
SimRemotePage pageOf(const SimRemoteState &remote)
{
    return SimRemotePage(std::clamp(remote.page, 0, int(SimRemotePage::About)));
}

void setPage(SimRemoteState &remote, SimRemotePage page)
{
    remote.page = int(page);
}

void fill(SimCanvas &canvas, int x, int y, int width, int height, std::uint8_t value)
{
    // Clipped to the canvas, so a rectangle reaching past any edge draws only its visible part.
    for (int row = std::max(y, 0); row < std::min(y + height, canvas.height); ++row) {
        for (int col = std::max(x, 0); col < std::min(x + width, canvas.width); ++col)
            canvas.dots[std::size_t(row * canvas.width + col)] = value;
    }
}

void drawText(SimCanvas &canvas, int x, int y, std::string_view text, std::uint8_t value)
{
    for (const char c : text) {
        const auto &glyph = glyphOf(c);
        for (int row = 0; row < kGlyphHeight; ++row) {
            for (int col = 0; col < kGlyphWidth; ++col) {
                // Glyph rows keep the leftmost column in bit 0x10, so at most five columns of a
                // row are read.
                if (glyph[std::size_t(row)] & (0x10 >> col))
                    fill(canvas, x + col * kScale, y + row * kScale, kScale, kScale, value);
            }
        }
        x += kCell;
    }
}

std::string textOf(std::span<const std::uint8_t> field)
{
    // Stops at the first zero byte and shows any byte outside printable ASCII as '?'.
    std::string text;
    for (const std::uint8_t c : field) {
        if (c == 0)
            break;
        text += (c >= 0x20 && c < 0x7F) ? char(c) : '?';
    }
    return text;
}

bool openEntry(SimRemoteState &remote, int entry)
{
    // Indexes follow kMainEntries; ROTATE SCREEN only flips orientation and stays on Main, and any
    // index past 3 opens About. The result is always true.
    remote.selected = entry;
    switch (entry) {
    case 0:
        setPage(remote, SimRemotePage::Measure);
        break;
    case 1:
        remote.entry.clear();
        remote.shift = false;
        setPage(remote, SimRemotePage::TextEntry);
        break;
    case 2:
        setPage(remote, SimRemotePage::DataFields);
        break;
    case 3:
        remote.landscape = !remote.landscape;
        break;
    default:
        setPage(remote, SimRemotePage::About);
        break;
    }
    return true;
}

} // namespace

std::vector<std::string> remoteScreenLines(const SimState &state)
{
    const SimRemoteState &remote = state.remote;
    switch (pageOf(remote)) {
    case SimRemotePage::Main: {
        std::vector<std::string> lines{"MAIN MENU"};
        for (int i = 0; i < kMainCount; ++i)
            lines.push_back((i == remote.selected ? std::string(kSelected) : std::string()) + kMainEntries[i]);
        return lines;
    }
    case SimRemotePage::Measure:
        return {"MEASURE", remote.measuring ? "MEASURING" : "PRESS START",
                formatText("TIME %u S", remote.measureTicks), formatText("READINGS %u", remote.readingsSent),
                "ESC: BACK"};
    case SimRemotePage::TextEntry: {
        // Only the last 14 characters are shown: a 20-character entry shows characters 6 to 19.
        const std::string shown = remote.entry.size() > 14 ? remote.entry.substr(remote.entry.size() - 14) : remote.entry;
        return {"TEXT ENTRY", "[" + shown + "_]", remote.shift ? "SHIFT ON" : "", "ENTER: OK", "LAST: " + remote.lastEntry};
    }
    case SimRemotePage::DataFields:
        return {"DATA FIELDS", "BARCODE READY", "ESC: BACK"};
    case SimRemotePage::About:
        // Serial from the first 31 bytes of analyzerInfo and firmware from the first 4 of
        // versionText, each up to its first zero byte.
        return {"ABOUT", "SERIAL " + textOf(std::span(state.analyzerInfo).first(31)),
                "FIRMWARE " + textOf(std::span(state.versionText).first(4)), "ESC: BACK"};
    }
    return {};
}

SimCanvas renderRemoteCanvas(const SimState &state)
{
    SimCanvas canvas;
    // Portrait is 240 dots wide by 320 high; landscape swaps the two.
    canvas.width = state.remote.landscape ? 320 : 240;
    canvas.height = state.remote.landscape ? 240 : 320;
    canvas.dots.assign(std::size_t(canvas.width * canvas.height), 0);
    const auto lines = remoteScreenLines(state);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i == 0) {
            fill(canvas, 0, 0, canvas.width, kTitleHeight, 1);
            // The title is drawn with 0 dots on a bar of 1 dots, centred vertically in the 26-dot
            // bar.
            drawText(canvas, kMargin, (kTitleHeight - kGlyphHeight * kScale) / 2, lines[0], 0);
            continue;
        }
        const int y = kFirstLine + int(i - 1) * kLineHeight;
        std::string_view text = lines[i];
        if (text.starts_with(kSelected)) {
            text.remove_prefix(kSelected.size());
            // The selection bar reaches 5 dots above and below the text, which applyRemoteTouch
            // matches.
            fill(canvas, 0, y - 5, canvas.width, kGlyphHeight * kScale + 10, 1);
            drawText(canvas, kMargin, y, text, 0);
        } else {
            drawText(canvas, kMargin, y, text, 1);
        }
    }
    return canvas;
}

std::vector<std::uint8_t> remoteScreenImage(const SimState &state)
{
    const SimCanvas canvas = renderRemoteCanvas(state);
    // Portrait rows of the image are 32 bytes (240 dots and padding), landscape rows 40.
    const int rowBytes = state.remote.landscape ? 40 : 32;
    // Unless display flag 0x40 is set, the picture is turned by 180 degrees by reading the canvas
    // from its opposite corner.
    const bool turnHere = (state.remote.displayFlags & kTurnFlag) == 0;
    std::vector<std::uint8_t> image(kScreenImageSize, 0);
    for (int y = 0; y < canvas.height; ++y) {
        for (int x = 0; x < canvas.width; ++x) {
            const bool dark = turnHere ? canvas.dark(canvas.width - 1 - x, canvas.height - 1 - y) : canvas.dark(x, y);
            // The leftmost dot of a byte is its top bit: x 10 sets bit 0x20 in byte 1 of its row.
            if (dark)
                image[std::size_t(y * rowBytes + x / 8)] |= std::uint8_t(0x80 >> (x % 8));
        }
    }
    return image;
}

std::uint16_t remoteScreenStatus(const SimRemoteState &remote)
{
    std::uint16_t status = 0;
    if (remote.landscape)
        status |= kSimStatusLandscape;
    if (pageOf(remote) == SimRemotePage::TextEntry)
        status |= kSimStatusTextEntry;
    if (pageOf(remote) == SimRemotePage::DataFields)
        status |= kSimStatusBarcode;
    // The blink bit is set for as long as a measurement runs.
    if (remote.measuring)
        status |= kSimStatusBlink;
    return status;
}

bool applyRemoteKeys(SimRemoteState &remote, std::uint16_t keys)
{
    // No keys means no change.
    if (keys == 0)
        return false;
    // Off the main menu only Escape, and Enter on text entry, do anything; Escape is checked
    // first, so both together discard the entry.
    if (pageOf(remote) != SimRemotePage::Main) {
        if (keys & kKeyEscape) {
            setPage(remote, SimRemotePage::Main);
            return true;
        }
        if ((keys & kKeyEnter) && pageOf(remote) == SimRemotePage::TextEntry) {
            remote.lastEntry = remote.entry;
            setPage(remote, SimRemotePage::Main);
            return true;
        }
        return false;
    }
    bool changed = false;
    if (keys & kKeyUp) {
        // Up and Down wrap around, so Up from 0 reaches 4; both pressed at once cancel out, and
        // Enter then opens whatever ends up selected.
        remote.selected = (remote.selected + kMainCount - 1) % kMainCount;
        changed = true;
    }
    if (keys & kKeyDown) {
        remote.selected = (remote.selected + 1) % kMainCount;
        changed = true;
    }
    if (keys & kKeyEnter)
        changed = openEntry(remote, remote.selected);
    return changed;
}

bool applyRemoteTouch(SimRemoteState &remote, std::uint16_t x, std::uint16_t y)
{
    // The panel is 240 x 320; a landscape screen lies on it turned.
    const int cy = remote.landscape ? 240 - int(x) : int(y);
    if (pageOf(remote) != SimRemotePage::Main) {
        // Off the main menu, only a touch within the title bar acts, and it returns to Main.
        if (cy >= kTitleHeight)
            return false;
        setPage(remote, SimRemotePage::Main);
        return true;
    }
    // Each row starts 5 dots above its line, as the selection bar does: cy 100 gives offset 69 and
    // entry 2, DATA FIELDS.
    const int offset = cy - (kFirstLine - 5);
    if (offset < 0 || offset / kLineHeight >= kMainCount)
        return false;
    return openEntry(remote, offset / kLineHeight);
}

bool applyRemoteTyped(SimRemoteState &remote, std::string_view codes)
{
    // Once on the text page, any codes count as a change even if they alter nothing visible.
    if (pageOf(remote) != SimRemotePage::TextEntry || codes.empty())
        return false;
    for (const char code : codes) {
        switch (std::uint8_t(code)) {
        // Carriage return keeps the entry and Escape discards it; both go back to Main and ignore
        // any codes after them.
        case 13:
            remote.lastEntry = remote.entry;
            setPage(remote, SimRemotePage::Main);
            return true;
        case 27:
            setPage(remote, SimRemotePage::Main);
            return true;
        case 8:
            if (!remote.entry.empty())
                remote.entry.pop_back();
            break;
        case 16:
            remote.shift = !remote.shift;
            break;
        default:
            // Other codes of 0x20 and above are added up to 28 characters; with shift off,
            // capitals become lower case and everything else is kept as typed.
            if (std::uint8_t(code) >= 0x20 && remote.entry.size() < kMaxEntry) {
                char c = code;
                if (c >= 'A' && c <= 'Z' && !remote.shift)
                    c = char(c - 'A' + 'a');
                remote.entry += c;
            }
            break;
        }
    }
    return true;
}

std::vector<std::uint8_t> nextScreenFrame(SimState &state)
{
    SimRemoteState &remote = state.remote;
    std::uint16_t status = std::uint16_t(remoteScreenStatus(remote) | remote.screenStatus);
    if (!remote.statusScript.empty())
        status |= remote.statusScript[std::min<std::size_t>(remote.screensSent, remote.statusScript.size() - 1)];
    const std::vector<std::uint8_t> image = remote.screen.empty() ? remoteScreenImage(state) : remote.screen;
    ++remote.screensSent;
    // A plain frame goes out only when plain screens are on, a compressed one was already sent and
    // the status has not changed since then; any change forces a compressed frame, which records
    // the new status.
    if (remote.plainScreens && remote.compressedSent && status == remote.lastCompressedStatus)
        return buildPlainScreenFrame(image);
    remote.compressedSent = true;
    remote.lastCompressedStatus = status;
    return buildScreenFrame(image, status, remote.displayFlags);
}

std::vector<std::vector<std::uint8_t>> remoteRefresh(SimState &state)
{
    // No frame while remote operation is off or refreshMs is not positive; measureTicks counts the
    // refreshes made while measuring and is shown as the TIME line.
    if (!state.remote.remoteOn || state.remote.refreshMs <= 0)
        return {};
    if (state.remote.measuring)
        ++state.remote.measureTicks;
    return {nextScreenFrame(state)};
}
