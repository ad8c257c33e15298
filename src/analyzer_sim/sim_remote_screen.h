#pragma once
// The analyzer's screen in remote operation: a small menu that the remote control's keys,
// touches and typed characters move through, drawn at 1 bit a pixel in portrait (240 x 320)
// or, after "Rotate Screen", landscape (320 x 240), and the screen frames that carry it.
//
//   Main menu: Measure, Text Entry, Data Fields, Rotate Screen, About (Up and Down move,
//   Enter or a touch opens; Escape comes back). Text Entry shows the text-entry status bit
//   and takes typed characters (13 accepts, 27 leaves, 8 erases, 16 toggles Shift); Data
//   Fields shows the data-field editor's bit; a measurement blinks the indicators.
//
// The remote control shows the screen turned by 180 degrees (unless the frame asks it to
// turn the image itself), so the image goes out turned: what the user sees is upright.

#include "analyzer_sim/sim_state.h"
#include "link/command_codes.h"

#include <cstdint>
#include <string_view>
#include <vector>

enum class SimRemotePage { Main, Measure, TextEntry, DataFields, About };

inline constexpr std::uint16_t kSimStatusLandscape = 0x8000;
inline constexpr std::uint16_t kSimStatusTextEntry = 0x0200;
inline constexpr std::uint16_t kSimStatusBarcode = 0x1000;
inline constexpr std::uint16_t kSimStatusBlink = 0x2000;

// Rows of text on the screen, top first (what renderRemoteCanvas draws), for tests.
std::vector<std::string> remoteScreenLines(const SimState &state);
// The upright picture: width x height dots, one byte a dot (1 = dark).
struct SimCanvas {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> dots;
    bool dark(int x, int y) const { return dots[std::size_t(y * width + x)] != 0; }
};
SimCanvas renderRemoteCanvas(const SimState &state);
// The screen image as it goes out: 10240 bytes, 1 bit a dot, turned for the remote control.
std::vector<std::uint8_t> remoteScreenImage(const SimState &state);
// The status word of the screen as it stands (without the script).
std::uint16_t remoteScreenStatus(const SimRemoteState &remote);

// Input from a state frame. Each returns true when the screen changed.
bool applyRemoteKeys(SimRemoteState &remote, std::uint16_t keys);
bool applyRemoteTouch(SimRemoteState &remote, std::uint16_t x, std::uint16_t y);
bool applyRemoteTyped(SimRemoteState &remote, std::string_view codes);

// The next screen frame: compressed, or plain when the options allow; counts it.
std::vector<std::uint8_t> nextScreenFrame(SimState &state);
// What a refresh sends: the screen again (a measurement's time goes on). Empty when remote
// operation is off or no refresh is set.
std::vector<std::vector<std::uint8_t>> remoteRefresh(SimState &state);
