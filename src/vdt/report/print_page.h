#pragma once
// One printed page as the printers lay it out: texts in boxes, lines, filled boxes and
// the logo, in page units (about one screen pixel each; see PageGeometry). The report
// and certificate printers compute every position here, so their layout is tested
// without a printer; the GUI only paints the items. Fonts are named by their role, and
// the printout's PrintFonts say what each role is. Text stays 8-bit (Windows-1252).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class PrintFontRole : std::uint8_t { Title, Company, Header, Body, Certificate, Heading };
inline constexpr std::size_t kPrintFontRoleCount = 6;

struct PrintFont {
    std::string family;
    int height = 0;           // page units
    bool cellHeight = false;  // true: the character cell (ascent and descent); false: the characters
    int weight = 400;         // 400 normal, 600 semi-bold, 700 bold
    bool operator==(const PrintFont &) const = default;
};
using PrintFonts = std::array<PrintFont, kPrintFontRoleCount>;

inline const PrintFont &fontOf(const PrintFonts &fonts, PrintFontRole role)
{
    return fonts[static_cast<std::size_t>(role)];
}

struct PrintExtent {
    int width = 0;
    int height = 0;
    bool operator==(const PrintExtent &) const = default;
};

// COLORREF values: 0x00BBGGRR.
inline constexpr std::uint32_t kPrintBlack = 0x000000;
inline constexpr std::uint32_t kPrintWhite = 0xFFFFFF;

// Alignment of a text in its box (flags).
enum PrintAlign : std::uint8_t {
    kAlignLeft = 0,
    kAlignRight = 1,
    kAlignHCenter = 2,
    kAlignTop = 0,
    kAlignVCenter = 4,
};

struct PrintText {
    int left = 0, top = 0, right = 0, bottom = 0;
    PrintFontRole font = PrintFontRole::Body;
    std::uint8_t align = kAlignLeft | kAlignTop;
    // True: nothing of the text shows outside its box. False: the box only anchors it
    // (a text placed at a point has an empty box).
    bool clip = false;
    std::uint32_t color = kPrintBlack;
    std::string text;
};

struct PrintLine {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::uint32_t color = kPrintBlack;
    int width = 0; // page units; 0 is the thinnest line the device draws
};

struct PrintFill {
    int left = 0, top = 0, right = 0, bottom = 0;
    std::uint32_t color = kPrintBlack;
};

// The printout's logo, unscaled (one logo pixel per page unit), top-left at (x, y).
struct PrintLogo {
    int x = 0, y = 0;
};

// Painted in this order: fills, logo, lines, texts.
struct PrintPage {
    int number = 0; // from 1
    std::vector<PrintFill> fills;
    std::optional<PrintLogo> logo;
    std::vector<PrintLine> lines;
    std::vector<PrintText> texts;
};

// What the printers need of the device they print on: text measured in the device's
// fonts and the logo loaded for it.
class PrintDevice {
public:
    virtual ~PrintDevice() = default;
    // The extent of text in page units.
    virtual PrintExtent textExtent(const PrintFont &font, std::string_view text) = 0;
    // Loads the printout's logo from a bitmap file, or the built-in logo for an empty
    // path; its size in pixels, nothing when it cannot be loaded.
    virtual std::optional<PrintExtent> loadLogo(const std::string &path) = 0;
};

// The printer as the printout sees it.
struct PrinterMetrics {
    int deviceWidth = 0;   // the printable area, printer pixels
    int deviceHeight = 0;
    int printerDpiX = 0;   // printer pixels per inch, horizontally
    int screenDpiX = 0;    // screen pixels per inch of the window that prints
};

// Page units: about one screen pixel, so that the report's on-screen column widths and
// row heights can be used as they are. ratio is the larger over the smaller of the two
// resolutions; width = device width / ratio rounded up; height keeps the page's aspect.
struct PageGeometry {
    double ratio = 1.0;
    int width = 0;   // W
    int height = 0;  // H
};

PageGeometry computePageGeometry(const PrinterMetrics &metrics);

// Average character width and line height of a font, from the extent of the 52 letters
// a to z and A to Z (width / 52, integer division).
struct CharMeasure {
    int width = 0;
    int height = 0;
};
CharMeasure measureFont(PrintDevice &device, const PrintFont &font);
