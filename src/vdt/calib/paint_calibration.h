#pragma once
// Paint calibration: the constant set of the analyzer's paint analysis (STRUCT_PAINT_PARAM)
// from a reading file that holds one reading of each of eleven reference standards, each
// named by its user field "Component". The values of every standard but AIR are taken
// less AIR's; the members follow from them by fixed formulas and a 4 x 4 inversion.
//
// A member is put out (shown, copied, printed) only when the whole set was computed: a
// missing standard, a zero divisor or a zero pivot stops the computation and names the
// standard at fault.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

class Prompter;

// Values a standard keeps: result k of its reading is value k.
inline constexpr int kPaintValues = 32;

struct PAINT_STANDARD {
    std::string component;  // the standard's name, trailing blanks removed
    int count = 0;          // results of the reading
    std::array<float, kPaintValues> v{}; // values beyond count stay 0
};

class CPaintStandardList {
public:
    enum class LoadResult { Loaded, Stopped };

    // Empties the list and adds one record per reading that names a component. Stopped
    // (after a message) when the file cannot be opened or holds a reading that cannot be
    // used; the calibration must not go on then. A file older than 4.0 loads nothing.
    LoadResult Load(const std::string &path, Prompter &prompter);
    // One record of the file: false (after a message) when the body's sections do not lie
    // inside it or its results are more than a standard keeps.
    bool AddReading(std::span<const std::uint8_t> body, Prompter &prompter);
    // Takes AIR's values from every other standard's; false (after a message) without AIR.
    bool SubtractAir(Prompter &prompter);
    // The index of the first standard with the name, or -1.
    int Find(const std::string &component) const;
    void RemoveAll() { m_Standards.clear(); }

    const std::vector<PAINT_STANDARD> &standards() const { return m_Standards; }
    const PAINT_STANDARD &operator[](int index) const { return m_Standards[std::size_t(index)]; }

private:
    std::vector<PAINT_STANDARD> m_Standards;
};

struct STRUCT_PAINT_PARAM {
    float fCorPow = 0, fSaturation = 0, fNLBpS = 0, fRation = 0;
    float fZNpCOMP = 0, fSRpCOMP = 0, fBRpCOMP = 0, fLApCOMP = 0, fLBpCOMP = 0;
    float fLApZN = 0, fLBpZn = 0, fLApSR = 0, fLBpSR = 0, fLApBR = 0, fLBpBR = 0, fLApFE = 0, fLBpFE = 0;
    float fBA0 = 0, fZNA = 0, fZNB = 0;
    std::array<float, 4> fKCoef{};
    std::array<float, 4> fKBack{};
    float fCompAl = 0, fCompAir = 0;
    std::uint16_t uiReserved = 0;
    std::uint16_t uiChecksum = 0;
};

// The 24 lines of the dialog, in member order.
inline constexpr int kPaintLines = 24;
struct PaintLine {
    const char *label;          // as the dialog shows it
    const char *printLabel;     // as the printout shows it
    const char *placeholder;    // the value field before a computation
};
extern const PaintLine kPaintLineNames[kPaintLines];

class CPaintCalibration {
public:
    // Loads the standards of the file and computes the set: 0, or 201 when it stopped
    // (the user has been told; nothing is put out then).
    int Compute(const std::string &path, Prompter &prompter);
    bool computed() const { return m_bComputed; }
    const STRUCT_PAINT_PARAM &param() const { return m_Param; }
    const CPaintStandardList &standards() const { return m_Standards; }

    // The value fields of the 24 lines: the computed members, or the placeholders.
    std::vector<std::string> LineValues() const;
    // The members as initialiser source text, every line ending in CR LF.
    std::string CopyText() const;

private:
    bool ComputeMembers(Prompter &prompter);
    bool InvertK(Prompter &prompter);

    CPaintStandardList m_Standards;
    STRUCT_PAINT_PARAM m_Param;
    bool m_bComputed = false;
};
